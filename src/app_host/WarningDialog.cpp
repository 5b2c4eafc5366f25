/*
 * Builds an AskUserDialog from resource names, each looked up under the controls' resource path.
 * The app's display name is formatted into the message on request, and a button whose name is
 * empty keeps the dialog's own text. The dialog is then shown and its result returned.
 */
#include "app_host/WarningDialog.h"

#include <string>

#include "framework/ui/AskUserDialog.h"
#include "platform/runtime/PropertyValue.h"
#include "shared_utils/DeploymentUtils.h"
#include "shared_utils/ResourceStrings.h"

namespace AppCommon {
namespace {

std::wstring DialogText(std::wstring_view name) {
  return SharedUtils::GetResourceString(std::wstring(L"/Vexa.UI.Controls/Resources/") + std::wstring(name));
}

}  // namespace

pal::IAsyncOperation<pal::ContentDialogResult> ShowWarningDialogAsync(WarningDialogTexts texts) {
  auto dialog = Vexa::UI::Controls::AskUserDialog::Create();
  dialog->Title(pal::Box(DialogText(texts.title)));
  std::wstring message = DialogText(texts.message);
  if (texts.messageNamesTheApp)
    message = SharedUtils::FormatResourceString(std::move(message), SharedUtils::GetAppDisplayName());
  dialog->SetMessage(message);
  if (!texts.primaryButton.empty()) dialog->PrimaryButtonText(DialogText(texts.primaryButton));
  if (!texts.closeButton.empty()) dialog->CloseButtonText(DialogText(texts.closeButton));
  const pal::ContentDialogResult result = co_await dialog->ShowAsync();
  // Releases the dialog as soon as its result is known, rather than when the coroutine frame is
  // destroyed.
  dialog.reset();
  co_return result;
}

}  // namespace AppCommon
