// The main window with the framework's main page: its set-up, the wiring of its events into the
// application's state and the framework's event bus, and the throttled report of user activity.
#include <chrono>

#include "app_host/AlertDialogs.h"
#include "app_host/ServicesShutdown.h"
#include "app_host/ShutdownCoordinator.h"
#include "framework/services/EventBus.h"
#include "framework/services/HostContext.h"
#include "framework/services/MainPageViewModel.h"
#include "framework/ui/IWindow.h"
#include "framework/ui/LocalizationService.h"
#include "framework/ui/MainPage.h"
#include "korvo/App.h"
#include "platform/process/ProcessExit.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FailureLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"

namespace Korvo {
namespace {

namespace VxControls = Vexa::UI::Controls;
using Vexa::Services::EventBusFactory;

// Where the error for a framework without a host context is reported.
constexpr char kNoHostContextFile[] = "App.xaml";
constexpr std::uint32_t kNoHostContextLine = 148;

constexpr std::int32_t kProgramIconResource = 101;
constexpr pal::Size kMainWindowMinimumSize{890, 420};
constexpr std::int64_t kUserActivityIntervalNs = 5'000'000'000;

std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(pal::GetClock().SteadyNow().time_since_epoch()).count();
}

}  // namespace

pal::IAsyncAction App::ShowMainWindow(std::wstring link) {
  const auto self = Self();
  const auto hostContext = serviceProvider->GetHostContext();
  if (!hostContext) {
    constexpr wchar_t kMessage[] = L"the framework has no host context for the main window";
    pal::LogFailureAt(pal::E_UNEXPECTED, kMessage, kNoHostContextFile, kNoHostContextLine);
    throw pal::HResultError(pal::E_UNEXPECTED, kMessage);
  }
  const auto performanceEvent =
      Vexa::Services::CustomPerformanceEvent::Create(L"ShowMainWindow", hostContext->GetPerformanceContext());
  const auto viewModel = co_await Vexa::Services::CommonModels::MainPageViewModel::CreateAsync(serviceProvider);
  // A close asked for while the main page was made: there is no window to take it, and none is shown.
  if (pal::Application::IsEnding()) co_return;
  if (!viewModel) {
    co_await AppCommon::ShowApplicationLoadErrorAsync();
    pal::TerminateProcess(pal::GetCurrentProcess(), 0);
    co_return;  // not reached: nothing is saved and the services shutdown does not run
  }

  const auto page = Vexa::UI::Views::MainPage::Create();
  pal::As<pal::FrameworkElement>(page)->FlowDirection(Vexa::UI::LocalizationService::GetFlowDirection());
  page->SetViewModel(viewModel);
  mainWindow->ResetWindowMode();
  const auto platformWindow = pal::As<pal::Window>(mainWindow);
  platformWindow->Content(pal::As<pal::UIElement>(page));
  platformWindow->SystemBackdrop(std::make_shared<pal::MicaBackdrop>());
  mainWindow->SetIcon(kProgramIconResource);
  const auto element = page->GetWindowElement();
  mainWindow->SetWindowElement(element ? pal::As<VxControls::IWindowElement>(element) : nullptr);
  mainWindow->SetMinimumSize(kMainWindowMinimumSize);

  // The geometry: position, size and state, followed into the saved placement.
  const auto positionToken = mainWindow->WindowPositionChanged(
      [this](pal::ObjectPtr sender, std::shared_ptr<VxControls::WindowPositionChangedEventArgs> args) {
        OnMainWindowPositionChanged(sender, args);
      });
  const auto sizeToken =
      platformWindow->SizeChanged([this](pal::ObjectPtr sender, std::shared_ptr<pal::WindowSizeChangedEventArgs> args) {
        OnMainWindowSizeChanged(sender, args);
      });
  const auto stateToken = mainWindow->WindowStateChanged(
      [this](pal::ObjectPtr sender, std::shared_ptr<VxControls::WindowStateChangedEventArgs> args) {
        OnMainWindowStateChanged(sender, args);
      });

  ReportUserActivity();

  // Activation (user activity and the host context), the quit guard, and the end of the window.
  const std::weak_ptr<App> weakApp = self;
  const auto windowActivatedToken = platformWindow->Activated(
      [weakApp, hostContext](pal::ObjectPtr, std::shared_ptr<pal::WindowActivatedEventArgs> args) {
        if (const auto app = weakApp.lock()) app->OnMainWindowActivated(hostContext, args);
      });
  mainWindow->WindowClosing([this](pal::ObjectPtr sender, std::shared_ptr<VxControls::WindowClosingEventArgs> args) {
    OnMainWindowClosing(sender, args);
  });
  const auto closedToken = pal::MakeSharedEventToken();
  *closedToken = platformWindow->Closed(
      [weakApp, hostContext, closedToken](pal::ObjectPtr sender, std::shared_ptr<pal::WindowEventArgs>) {
        if (const auto app = weakApp.lock()) app->OnMainWindowClosed(sender, hostContext, closedToken);
      });

  AppCommon::RegisterServicesShutdown(self);

  // Visibility, power and session: what the event bus hears of the window and the system.
  const auto visibilityToken = platformWindow->VisibilityChanged(&App::OnMainWindowVisibilityChanged);
  const auto powerToken = mainWindow->PowerSettingChanged(&App::OnPowerSettingChanged);
  const auto sessionToken = mainWindow->SessionChanged(&App::OnSessionChanged);

  // The first closing attempt, cancelled or not, ends the geometry tracking and the forwarding above.
  const auto firstClosingToken = pal::MakeSharedEventToken();
  *firstClosingToken = mainWindow->WindowClosing(
      [firstClosingToken, positionToken, sizeToken, stateToken, windowActivatedToken, visibilityToken, powerToken,
       sessionToken](pal::ObjectPtr sender, std::shared_ptr<VxControls::WindowClosingEventArgs>) {
        const auto window = pal::As<VxControls::IWindow>(sender);
        const auto platform = pal::As<pal::Window>(sender);
        window->WindowClosing(*firstClosingToken);
        window->WindowPositionChanged(positionToken);
        platform->SizeChanged(sizeToken);
        window->WindowStateChanged(stateToken);
        platform->Activated(windowActivatedToken);
        platform->VisibilityChanged(visibilityToken);
        window->PowerSettingChanged(powerToken);
        window->SessionChanged(sessionToken);
      });

  mainWindow->SetSecondWindowFlag(false);
  ApplyInitialWindowPlacement();
  platformWindow->Activate();
  mainWindowShown = true;
  co_await NavigateToDeepLinkAsync(link, true);
}

void App::ReportUserActivity() {
  const std::int64_t now = SteadyNanoseconds();
  if (now - lastUserActivity > kUserActivityIntervalNs)
    EventBusFactory::GetEventBus()->RaiseUserActivity(nullptr, pal::CurrentDateTime());
  lastUserActivity = now;
}

void App::OnMainWindowActivated(const std::shared_ptr<Vexa::Services::IHostContext>& hostContext,
                                const std::shared_ptr<pal::WindowActivatedEventArgs>& args) {
  const auto state = args->WindowActivationState();
  if (state == pal::WindowActivationState::CodeActivated || state == pal::WindowActivationState::PointerActivated)
    ReportUserActivity();
  else if (state == pal::WindowActivationState::Deactivated)
    hostContext->NotifyDeactivated();
  EventBusFactory::GetEventBus()->RaiseWindowActivated(nullptr, state);
}

void App::OnMainWindowClosing(const pal::ObjectPtr&, const std::shared_ptr<VxControls::WindowClosingEventArgs>& args) {
  if (!shutdownCoordinator->IsQuitBlocked()) {
    // Nothing else cancels a close: the window goes, and no later link may be taken for it.
    StopTakingActivations();
    return;
  }
  args->Cancel(true);
  shutdownCoordinator->RequestQuit();
}

void App::OnMainWindowVisibilityChanged(const pal::ObjectPtr&,
                                        const std::shared_ptr<pal::WindowVisibilityChangedEventArgs>& args) {
  EventBusFactory::GetEventBus()->RaiseWindowVisibilityChanged(nullptr, args->Visible());
}

void App::OnPowerSettingChanged(const pal::ObjectPtr&,
                                const std::shared_ptr<VxControls::PowerSettingChangedEventArgs>& args) {
  EventBusFactory::GetEventBus()->RaisePowerSettingChanged(nullptr, args->Value());
}

void App::OnSessionChanged(const pal::ObjectPtr&, const std::shared_ptr<VxControls::SessionChangedEventArgs>& args) {
  EventBusFactory::GetEventBus()->RaiseSessionChanged(nullptr, args->Value());
}

}  // namespace Korvo
