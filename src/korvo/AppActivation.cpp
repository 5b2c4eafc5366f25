// Activations redirected from later starts of the program, and the hand-over of deep links to the
// framework's main page.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "app_host/ActivationData.h"
#include "app_host/CommandLineOptions.h"
#include "app_host/OperationLog.h"
#include "app_host/ToastActivation.h"
#include "framework/services/LoggingService.h"
#include "framework/ui/MainPage.h"
#include "korvo/App.h"
#include "platform/ui/Window.h"
#include "shared_utils/WindowHelpers.h"

namespace Korvo {
namespace {

using Vexa::Services::kLogLevelError;
using Vexa::Services::kLogLevelInformation;

void ActivationLog(std::int32_t level, const std::wstring& message) {
  Vexa::Services::LoggingService::Log(0, level, message);
}

}  // namespace

pal::fire_and_forget App::OnNewAppInstanceActivated(pal::ObjectPtr, std::shared_ptr<pal::AppActivationArguments> args) {
  const auto self = Self();
  std::wstring link;
  if (args) {
    try {
      switch (args->Kind()) {
        case pal::ExtendedActivationKind::Protocol:
          link = AppCommon::GetProtocolActivationUri(args);
          ActivationLog(kLogLevelInformation, fmt::format(L"OnNewAppInstanceActivated activation args (Protocol): '{}'", link));
          break;
        case pal::ExtendedActivationKind::File: {
          const auto data = pal::As<pal::IFileActivatedEventArgs>(args->Data());
          const std::wstring verb = data->Verb();
          auto files = data->Files();
          if (verb == L"open") {
            ActivationLog(kLogLevelInformation, fmt::format(L"OnNewAppInstanceActivated activation args (File->'{}'): opening {} files",
                                                  verb, files.size()));
            co_await AppCommon::HandleFileOpenActivationAsync(std::move(files));
          } else {
            ActivationLog(kLogLevelError,
                fmt::format(L"OnNewAppInstanceActivated activation args (File->'{}'): Error, not supported!", verb));
          }
          break;
        }
        case pal::ExtendedActivationKind::ToastNotification: {
          auto argument = AppCommon::GetToastActivationArgument(args);
          ActivationLog(kLogLevelInformation, L"OnNewAppInstanceActivated activation args (ToastNotification)");
          co_await AppCommon::HandleToastActivationAsync(std::move(argument), serviceProvider);
          break;
        }
        case pal::ExtendedActivationKind::Launch: {
          const auto arguments = AppCommon::GetLaunchArguments(args);
          ActivationLog(kLogLevelInformation, fmt::format(L"OnNewAppInstanceActivated activation args (Launch): '{}'", arguments));
          if (!AppCommon::ParseCommandLineForPrefs(arguments)) {
            link = AppCommon::ExtractUrlArgument(arguments);
            if (!link.empty())
              ActivationLog(kLogLevelInformation, fmt::format(L"OnNewAppInstanceActivated deep link (Launch): '{}'", link));
          }
          break;
        }
        default:
          ActivationLog(kLogLevelError, fmt::format(L"OnNewAppInstanceActivated unhandled activation kind ({})",
                                          static_cast<std::int32_t>(args->Kind())));
          break;
      }
    } catch (...) {
      AppCommon::LogOperationException(L"OnNewAppInstanceActivated");
    }
  }
  if (link.empty()) co_return;

  // The rest belongs to the UI thread; another program's activation never ends this one.
  try {
    bool onUiThread = false;
    try {
      onUiThread = co_await pal::resume_foreground(dispatcherQueue);
    } catch (const pal::HResultError& e) {
      // The queue took the work and then dropped it unrun: it is shutting down, like a refusal.
      if (e.code() != pal::HRESULT_FROM_WIN32(pal::ERROR_NO_TASK_QUEUE)) throw;
    }
    if (!onUiThread) co_return;
    const auto window = mainWindow ? pal::As<pal::Window>(mainWindow) : nullptr;
    if (!ForceWindowToForeground(window))
      ActivationLog(kLogLevelError, L"Failed to force window to foreground for deeplink");
    NavigateToDeepLinkAsync(link, false);
  } catch (...) {
    AppCommon::LogOperationException(L"OnNewAppInstanceActivated");
  }
}

pal::IAsyncAction App::NavigateToDeepLinkAsync(std::wstring link, bool fromLaunch) {
  const auto self = Self();
  if (!mainWindow) co_return;
  const auto content = pal::As<pal::Window>(mainWindow)->Content();
  if (!content) co_return;
  const auto page = pal::TryAs<Vexa::UI::Views::MainPage>(content);
  if (!page) throw pal::HResultError(pal::E_NOINTERFACE, L"the main window does not show the main page");
  const auto navigator = page->GetLinkNavigator();
  if (!navigator) co_return;
  co_await navigator->NavigateToLinkAsync(link, fromLaunch);
}

}  // namespace Korvo
