/*
 * Shows the dialog as a terminal question and turns the chosen button back into a
 * ContentDialogResult. ShowAsync builds results in step with request.buttons, so the index that
 * the terminal answers picks the matching result.
 */
#include "platform/ui/ContentDialog.h"

#include "platform/runtime/PropertyValue.h"
#include "platform/ui/Terminal.h"

namespace pal {

std::wstring ContentDialog::TextOf(const ObjectPtr& object) {
  if (!object) return {};
  if (auto text = TryUnbox<std::wstring>(object)) return *text;
  return object->GetRuntimeClassName();
}

IAsyncOperation<ContentDialogResult> ContentDialog::ShowAsync() {
  DialogRequest request;
  request.title = TextOf(title_);
  request.message = TextOf(content_);
  // results[i] answers request.buttons[i]; with only primary and close text set, the buttons are
  // [primary, close] and index 1 yields None.
  std::vector<ContentDialogResult> results;
  // A button without text is not offered, as on the platform.
  if (!primary_.empty()) {
    request.buttons.push_back({primary_, L"primary"});
    results.push_back(ContentDialogResult::Primary);
  }
  if (!secondary_.empty()) {
    request.buttons.push_back({secondary_, L"secondary"});
    results.push_back(ContentDialogResult::Secondary);
  }
  if (!close_.empty()) {
    request.buttons.push_back({close_, L"close"});
    results.push_back(ContentDialogResult::None);
  }
  const int index = co_await Terminal::Current()->AskAsync(std::move(request));
  // A negative index, meaning no button was chosen, yields None, as the close button does.
  co_return index >= 0 ? results[static_cast<std::size_t>(index)] : ContentDialogResult::None;
}

}  // namespace pal
