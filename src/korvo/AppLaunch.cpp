// The first launch of the main program: the start-up checks, the saved geometry and the splash screen,
// the framework's start in its fixed order, the dispatch of this process's activation and the main
// window.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "app_host/ActivationData.h"
#include "app_host/AlertDialogs.h"
#include "app_host/CommandLineOptions.h"
#include "app_host/JumpListReset.h"
#include "app_host/LocalSettings.h"
#include "app_host/OperationLog.h"
#include "app_host/ShutdownCoordinator.h"
#include "app_host/StartupChecks.h"
#include "framework/Modules.h"
#include "framework/controls/KorvoControls.h"
#include "framework/services/AppContext.h"
#include "framework/services/HostContext.h"
#include "framework/services/ServiceBridge.h"
#include "framework/ui/UIBroker.h"
#include "framework/ui/ViewModels.h"
#include "korvo/App.h"
#include "korvo/MainWindow.h"
#include "korvo/VideoPlaybackClient.h"
#include "platform/instance/AppInstance.h"
#include "platform/ui/Application.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"
#include "platform/win32/CommonControls.h"
#include "shared_utils/AppResources.h"

namespace Korvo {
namespace {

constexpr wchar_t kSplashScreenType[] = L"Korvo.Controls.SplashScreen";
constexpr std::int32_t kSplashWindowMode = 4;
constexpr std::int32_t kPageViewModelFactoryKind = 0;

// GDI+ lives as long as the process: its token and the structures of its start are never freed.
struct GdiplusSession {
  pal::ULONG_PTR token = 0;
  pal::GdiplusStartupInput input{1, nullptr, 0, 0};
  pal::GdiplusStartupOutput output;
};

void InitCommonControlsAndGdiplus() {
  pal::InitCommonControls();
  const pal::INITCOMMONCONTROLSEX init{sizeof(pal::INITCOMMONCONTROLSEX), pal::ICC_STANDARD_CLASSES};
  pal::InitCommonControlsEx(&init);
  // Never shut down: the one block lives, reachable, for the life of the process.
  static GdiplusSession* const session = new GdiplusSession();
  pal::GdiplusStartup(&session->token, &session->input, &session->output);
}

// The launch's start-up gates, in order; false ends the launch. A close that the person asked for while
// the checks run (there is no window yet to take it) ends them as a check that fails: nothing more is
// asked.
pal::IAsyncOperation<bool> PassStartupChecksAsync() {
  // Each answer is bound before it is tested: g++ 12 miscompiles a co_await inside an if condition.
  const bool webView2 = co_await AppCommon::CheckWebView2RuntimeAsync();
  if (!webView2 || pal::Application::IsEnding()) co_return false;
  const bool mediaFeaturePack = co_await AppCommon::CheckMediaFeaturePackAsync();
  if (!mediaFeaturePack || pal::Application::IsEnding()) co_return false;
  const bool grellow = co_await AppCommon::CheckGrellowCompatibilityAsync();
  if (!grellow || pal::Application::IsEnding()) co_return false;
  const bool licence = co_await AppCommon::EnsureLicenseAgreementAcceptedAsync();
  if (!licence || pal::Application::IsEnding()) co_return false;
  co_await AppCommon::ShowOsVersionWarningAsync();
  co_return !pal::Application::IsEnding();
}

}  // namespace

void App::OnLaunched(const std::shared_ptr<pal::LaunchActivatedEventArgs>&) { LaunchAsync(); }

pal::fire_and_forget App::LaunchAsync() {
  const auto self = Self();
  AddThemeResources();
  mainWindow = pal::As<Vexa::UI::Controls::IWindow>(MainWindow::Create());
  AppCommon::ClearJumpList();
  const bool passed = co_await PassStartupChecksAsync();
  if (!passed) {
    Exit();
    co_return;
  }

  std::tie(windowX, windowY) = AppCommon::GetInitialWindowPosition(0, 0);
  std::tie(windowWidth, windowHeight) = AppCommon::GetInitialWindowSize(0, 0);
  windowState = AppCommon::GetInitialWindowState();

  if (IsSplashScreenEnabled()) {
    if (const auto type = GetXamlType(std::wstring_view(kSplashScreenType))) {
      mainWindow->SetWindowMode(kSplashWindowMode);
      const auto platformWindow = pal::As<pal::Window>(mainWindow);
      platformWindow->Content(pal::TryAs<pal::UIElement>(type->ActivateInstance()));
      mainWindow->SetFirstWindowFlag(true);
      mainWindow->SetSecondWindowFlag(true);
      ApplyInitialWindowPlacement();
      platformWindow->Activate();
    }
  }

  Vexa::Services::AppContext::GetAppContext()->Initialize();
  InitCommonControlsAndGdiplus();

  {
    const std::weak_ptr<App> weakApp = self;
    propertyChangedRevoker = pal::PropertyChangedAutoRevoker(
        serviceProvider, [weakApp](pal::ObjectPtr sender, std::shared_ptr<pal::PropertyChangedEventArgs> args) {
          OnServiceProviderPropertyChanged(weakApp, std::move(sender), std::move(args));
        });
  }
  serviceProvider->RegisterFactory(kPageViewModelFactoryKind,
                                   pal::TryAs<Vexa::Services::IPageViewModelFactory>(
                                       Vexa::UI::ViewModels::CustomPageViewModelFactory::Create(serviceProvider)));

  bool recognised = false;
  if (!commandLine.empty()) {
    try {
      recognised = AppCommon::ParseCommandLineForPrefs(commandLine);
    } catch (...) {
      AppCommon::LogOperationException(L"ParseCommandLineForPrefs");
      recognised = false;
    }
  }

  Vexa::Services::TVServices::Initialize();
  Vexa::UI::ViewModels::TVModels::Initialize();
  Vexa::UI::Views::TVControls::Initialize();
  Korvo::Controls::Module::Startup();
  pal::As<Vexa::UI::Views::IUIBroker>(SharedUtils::FindAppResource(L"UIBroker"))->Start();
  shutdownCoordinator = std::make_shared<AppCommon::ShutdownCoordinator>(mainWindow, serviceProvider);
  StartServicesAsync();

  pal::As<Vexa::Services::IServiceBridge>(serviceProvider->GetServiceBridge())
      ->SetHostContext(pal::TryAs<Vexa::Services::IHostContext>(serviceProvider->GetHostContext()));
  CreateAndRegisterPlaybackClient(serviceProvider);

  {
    const std::weak_ptr<App> weakApp = self;
    activatedToken = pal::AppInstance::GetCurrent()->Activated(
        [weakApp](pal::ObjectPtr sender, std::shared_ptr<pal::AppActivationArguments> args) {
          if (const auto app = weakApp.lock()) app->OnNewAppInstanceActivated(std::move(sender), std::move(args));
        });
  }

  std::wstring link;
  if (activationArguments) {
    // What another program or a person handed over may be unusable (a path that no URI can be made
    // from): that is logged and the main window still opens. A failing platform or framework call is
    // not caught: it ends the process like any other error of the launch.
    // A recognised option of the process's own command line takes the place of a link. The launch writes
    // a toast's line before it reads the toast's argument. (Declared apart from the await: g++ warns about
    // a lambda held in a coroutine frame, and frees a temporary of the await's expression twice.)
    ActivationRoad road{
        L"OnLaunch",
        [recognised](const auto& launch, std::wstring& launchLink) {
          if (recognised) return;
          launchLink = AppCommon::GetLaunchUrl(launch);
          AppCommon::LogInformation(fmt::format(L"OnLaunch activation args (Launch): '{}'", launchLink));
        },
        false};
    try {
      co_await DispatchActivationAsync(activationArguments, std::move(road), link);
    } catch (const AppCommon::OutsideInputError&) {
      AppCommon::LogOperationException(L"OnLaunched");
    }
  }

  // A close asked for while the activation was handled: the launch ends before its window.
  if (pal::Application::IsEnding()) {
    Exit();
    co_return;
  }
  try {
    co_await ShowMainWindow(link);
  } catch (...) {
    // Once the window shows the main page, only the hand-over of the link can fail here, and the link
    // came from outside: the program goes on with its window. Earlier failures are the framework's own.
    if (!mainWindowShown) throw;
    AppCommon::LogOperationException(L"ShowMainWindow");
  }
}

pal::fire_and_forget App::StartServicesAsync() {
  const auto self = Self();
  co_await serviceProvider->StartAsync();
}

pal::fire_and_forget App::OnServiceProviderPropertyChanged(std::weak_ptr<App> weakApp, pal::ObjectPtr,
                                                           std::shared_ptr<pal::PropertyChangedEventArgs> args) {
  if (!args || args->PropertyName() != L"AgentStatus") co_return;
  const auto app = weakApp.lock();
  if (!app) co_return;
  const auto provider = app->serviceProvider;
  if (!provider) co_return;
  const std::int32_t status = provider->AgentStatus();
  if (status == 0) co_return;
  co_await AppCommon::ShowAgentAlertAsync();
  provider->HandleAgentStatus(status);
}

}  // namespace Korvo
