// Files opened with the program: their URIs go to the framework as one open action, dispatched by the UI
// broker on the UI thread whichever thread the activation arrived on.
#include <fmt/xchar.h>

#include "app_host/ActivationData.h"
#include "app_host/OperationLog.h"
#include "framework/services/ActionHelper.h"
#include "framework/services/Dispatcher.h"
#include "framework/ui/UIBroker.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/Uri.h"
#include "shared_utils/AppResources.h"

namespace AppCommon {
namespace {

// The path's URI; a path that no URI can carry is the opener's fault, not the platform's.
std::wstring UriOfOpenedFile(const std::wstring& path) {
  try {
    return pal::Uri::FromFilePath(path).ToString();
  } catch (const pal::HResultError& e) {
    if (e.code() != pal::E_INVALIDARG) throw;
    throw OutsideInputError(e.code(), e.message());
  }
}

}  // namespace

pal::IAsyncAction HandleFileOpenActivationAsync(std::vector<std::shared_ptr<pal::IStorageItem>> files) {
  std::vector<std::wstring> uris;
  const std::size_t count = files.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!files[i]) throw pal::HResultError(pal::E_POINTER, L"a file of the activation is null");
    const std::wstring uri = UriOfOpenedFile(files[i]->Path());
    AppCommon::LogInformation(fmt::format(L"HandleFileOpenActivationAsync: '{}'", uri));
    uris.push_back(uri);
  }
  auto action = Vexa::Services::CommonModels::ActionHelper::CreateOpenUrisAction(pal::MakeVectorView(std::move(uris)),
                                                                                 nullptr, nullptr);
  const auto dispatcher = Vexa::Services::Dispatcher::GetUIDispatcher();
  if (!dispatcher) throw pal::HResultError(pal::E_POINTER, L"the framework has no UI dispatcher");
  // An error in the work item goes back to the dispatcher: nothing is logged or shown.
  dispatcher->TryEnqueue([action = std::move(action)] {
    pal::As<Vexa::UI::Views::IUIBroker>(SharedUtils::FindAppResource(L"UIBroker"))->DispatchAction(action);
  });
  co_return;
}

}  // namespace AppCommon
