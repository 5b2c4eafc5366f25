// The handling of an activation by its kind, which the launch shares; activations redirected from later
// starts of the program, and the hand-over of deep links to the framework's main page.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>

#include "app_host/ActivationData.h"
#include "app_host/CommandLineOptions.h"
#include "app_host/OperationLog.h"
#include "app_host/ToastActivation.h"
#include "framework/ui/MainPage.h"
#include "korvo/App.h"
#include "platform/instance/AppInstance.h"
#include "platform/ui/Window.h"
#include "shared_utils/WindowHelpers.h"

namespace Korvo {
namespace {

// A later start's command line: a preference option is applied, else the link among its arguments.
void LaterLaunchLink(const std::shared_ptr<pal::AppActivationArguments>& launch, std::wstring& link) {
  const auto arguments = AppCommon::GetLaunchArguments(launch);
  AppCommon::LogInformation(fmt::format(L"OnNewAppInstanceActivated activation args (Launch): '{}'", arguments));
  if (AppCommon::ParseCommandLineForPrefs(arguments)) return;
  link = AppCommon::ExtractUrlArgument(arguments);
  if (!link.empty())
    AppCommon::LogInformation(fmt::format(L"OnNewAppInstanceActivated deep link (Launch): '{}'", link));
}

}  // namespace

pal::IAsyncAction App::DispatchActivationAsync(std::shared_ptr<pal::AppActivationArguments> args, ActivationRoad road,
                                               std::wstring& link) {
  const auto self = Self();
  const std::wstring& logPrefix = road.logPrefix;
  switch (args->Kind()) {
    case pal::ExtendedActivationKind::Protocol:
      link = AppCommon::GetProtocolActivationUri(args);
      AppCommon::LogInformation(fmt::format(L"{} activation args (Protocol): '{}'", logPrefix, link));
      break;
    case pal::ExtendedActivationKind::File: {
      const auto data = pal::As<pal::IFileActivatedEventArgs>(args->Data());
      const std::wstring verb = data->Verb();
      auto files = data->Files();
      if (verb == L"open") {
        AppCommon::LogInformation(
            fmt::format(L"{} activation args (File->'{}'): opening {} files", logPrefix, verb, files.size()));
        co_await AppCommon::HandleFileOpenActivationAsync(std::move(files));
      } else {
        AppCommon::LogError(fmt::format(L"{} activation args (File->'{}'): Error, not supported!", logPrefix, verb));
      }
      break;
    }
    case pal::ExtendedActivationKind::Launch: road.launchKind(args, link); break;
    case pal::ExtendedActivationKind::ToastNotification: {
      std::wstring argument;
      if (road.toastArgumentFirst) argument = AppCommon::GetToastActivationArgument(args);
      AppCommon::LogInformation(fmt::format(L"{} activation args (ToastNotification)", logPrefix));
      if (!road.toastArgumentFirst) argument = AppCommon::GetToastActivationArgument(args);
      co_await AppCommon::HandleToastActivationAsync(argument, serviceProvider);
      break;
    }
    default:
      AppCommon::LogError(
          fmt::format(L"{} unhandled activation kind ({})", logPrefix, static_cast<std::int32_t>(args->Kind())));
      break;
  }
}

pal::fire_and_forget App::OnNewAppInstanceActivated(pal::ObjectPtr, std::shared_ptr<pal::AppActivationArguments> args) {
  const auto self = Self();
  std::wstring link;
  if (args) {
    // A later activation reads a toast's argument before it writes the toast's line. (Not a temporary of
    // the await's expression: g++ frees one of those twice.)
    ActivationRoad road{L"OnNewAppInstanceActivated", LaterLaunchLink, true};
    try {
      co_await DispatchActivationAsync(args, std::move(road), link);
    } catch (...) {
      // A link found before the failure still reaches the window.
      AppCommon::LogOperationException(L"OnNewAppInstanceActivated");
    }
  }
  if (link.empty()) co_return;
  const auto onItsWay = std::make_shared<const std::wstring>(std::move(link));
  {
    std::lock_guard lock(linksOnTheirWayMutex);
    linksOnTheirWay.push_back(onItsWay);
  }

  // The rest belongs to the UI thread; another program's activation never ends this one.
  try {
    bool onUiThread = false;
    try {
      onUiThread = co_await pal::resume_foreground(dispatcherQueue);
    } catch (const pal::HResultError& e) {
      // The queue took the work and then dropped it unrun: it is shutting down, like a refusal.
      if (e.code() != pal::HRESULT_FROM_WIN32(pal::ERROR_NO_TASK_QUEUE)) throw;
    }
    // Gone from the list: the window's close has handed it over already.
    bool mine = false;
    {
      std::lock_guard lock(linksOnTheirWayMutex);
      if (const auto it = std::find(linksOnTheirWay.begin(), linksOnTheirWay.end(), onItsWay);
          it != linksOnTheirWay.end()) {
        linksOnTheirWay.erase(it);
        mine = true;
      }
    }
    if (!onUiThread || !mine) co_return;
    const auto window = mainWindow ? pal::As<pal::Window>(mainWindow) : nullptr;
    if (!SharedUtils::ForceWindowToForeground(window))
      AppCommon::LogError(L"Failed to force window to foreground for deeplink");
    NavigateToDeepLinkAsync(*onItsWay, false);
  } catch (...) {
    AppCommon::LogOperationException(L"OnNewAppInstanceActivated");
  }
}

void App::StopTakingActivations() {
  pal::AppInstance::GetCurrent()->Activated(activatedToken);
  // The removal has waited for the handler calls of activations already taken: every link that they
  // yielded is in the list now, and none is added later.
  std::vector<std::shared_ptr<const std::wstring>> links;
  {
    std::lock_guard lock(linksOnTheirWayMutex);
    links.swap(linksOnTheirWay);
  }
  // Not brought forward: the window is on its way out. As for any later link, the outcome goes unseen.
  for (const auto& link : links) NavigateToDeepLinkAsync(*link, false);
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
