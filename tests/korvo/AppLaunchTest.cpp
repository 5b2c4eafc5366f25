// The launch in-process on the stand-in framework, with the UI thread on a queue of its own and the
// clock in the test's hands: the first activation of each kind with its lines and the link it hands to
// the main page, a failing logging manager call among the options, the splash screen, and the failing
// platform or framework calls that end the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "AppFixture.h"
#include "AppLaunchFixture.h"
#include "app_host/LocalSettings.h"
#include "framework/services/ActionHelper.h"
#include "framework/services/AppContext.h"
#include "framework/services/NotificationService.h"
#include "framework/services/TVLoggingManager.h"
#include "framework/ui/Window.h"
#include "korvo/App.h"
#include "korvo/LoggingOption.h"
#include "platform/async/PropertyChanged.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/Text.h"
#include "platform/storage/ApplicationData.h"
#include "platform/ui/UIElement.h"
#include "support/FrameworkMocks.h"
#include "support/TestSupport.h"

using Korvo::App;

namespace app_launch_test {

struct FirstLaunch {
  const char* name;
  std::function<std::shared_ptr<pal::AppActivationArguments>()> activation;
  std::wstring commandLine;           // the process's own, which the preference options are read from
  std::vector<std::wstring> logged;   // every line through the framework's logging, in order
  std::vector<std::wstring> awaited;  // calls that precede the main page's creation, in this order
  std::wstring link;                  // what the main page receives, with the flag true
};
void PrintTo(const FirstLaunch& c, std::ostream* os) { *os << c.name; }

std::vector<FirstLaunch> FirstLaunches() {
  const auto uri = [](const wchar_t* text) { return std::make_shared<pal::Uri>(text); };
  const std::wstring dict = LR"({"toastIdentifier":"t1","toastKind":2})";
  return {
      {"Protocol",
       [=] { return pal::MakeProtocolActivation(uri(L"korvo://title/1")); },
       L"korvo",
       {LoggedInfo(L"OnLaunch activation args (Protocol): 'korvo://title/1'")},
       {},
       L"korvo://title/1"},
      {"FileOpen",
       [] {
         return pal::MakeFileActivation(L"open", {L"/media/a.mkv", L"/media/b c.mp4"});
       },
       L"korvo",
       {LoggedInfo(L"OnLaunch activation args (File->'open'): opening 2 files"),
        LoggedInfo(L"HandleFileOpenActivationAsync: 'file:///media/a.mkv'"),
        LoggedInfo(L"HandleFileOpenActivationAsync: 'file:///media/b%20c.mp4'")},
       {L"ActionHelper.CreateOpenUrisAction([\"file:///media/a.mkv\", \"file:///media/b%20c.mp4\"])"},
       L""},
      {"FileOfAnotherVerb",
       [] { return pal::MakeFileActivation(L"edit", {L"/media/a.mkv"}); },
       L"korvo",
       {LoggedError(L"OnLaunch activation args (File->'edit'): Error, not supported!")},
       {},
       L""},
      {"FileOpenInAnotherCase",
       [] { return pal::MakeFileActivation(L"Open", {L"/media/a.mkv"}); },
       L"korvo",
       {LoggedError(L"OnLaunch activation args (File->'Open'): Error, not supported!")},
       {},
       L""},
      // A toast never reads the command line for options: an empty argument there is never seen.
      {"Toast",
       [=] { return pal::MakeToastActivation(L"action=play;dict=" + dict); },
       L"korvo \"\"",
       {LoggedInfo(L"OnLaunch activation args (ToastNotification)"),
        LoggedInfo(L"HandleToastActivationAsync: Kind='2', Action='play', Dict='" + dict + L"'")},
       {L"NotificationService.HandleNotificationAsync(kind 2, "},
       L""},
      {"MalformedToast",
       [] { return pal::MakeToastActivation(L"garbage"); },
       L"korvo \"\"",
       {LoggedInfo(L"OnLaunch activation args (ToastNotification)"),
        LoggedError(L"HandleToastActivationAsync: Invalid argument")},
       {},
       L""},
      {"UnhandledKind",
       [] { return pal::MakeOtherActivation(static_cast<pal::ExtendedActivationKind>(5)); },
       L"korvo",
       {LoggedError(L"OnLaunch unhandled activation kind (5)")},
       {},
       L""},
      {"LaunchWithoutArguments",
       [] { return pal::MakeLaunchActivation(L"korvo"); },
       L"korvo",
       {LoggedInfo(L"OnLaunch activation args (Launch): ''")},
       {},
       L""},
      {"LaunchWithLink",
       [] { return pal::MakeLaunchActivation(L"korvo korvo://title/2"); },
       L"korvo korvo://title/2",
       {LoggedInfo(L"OnLaunch activation args (Launch): 'korvo://title/2'")},
       {},
       L"korvo://title/2"},
      // A recognised option takes the place of a link, also of one that follows it; it is applied before
      // the framework's modules start.
      {"LaunchWithRecognisedOption",
       [] { return pal::MakeLaunchActivation(L"korvo -logging json:disable korvo://title/3"); },
       L"korvo -logging json:disable korvo://title/3",
       {},
       {L"TVLoggingManager.SetVerboseJsonLoggingEnabled(false)", L"TVServices.Initialize()"},
       L""},
      // The parser's error carries no code; the link is then read as if there were no option.
      {"LaunchWithAnEmptyArgument",
       [] { return pal::MakeLaunchActivation(L"korvo \"\" korvo://title/4"); },
       L"korvo \"\" korvo://title/4",
       {LoggedError(L"ParseCommandLineForPrefs -- Exception"),
        LoggedInfo(L"OnLaunch activation args (Launch): 'korvo://title/4'")},
       {},
       L"korvo://title/4"},
      // An opened file whose path makes no URI is the opener's fault: logged, and the window opens.
      {"FileWithAPathThatMakesNoUri",
       [] {
         return pal::MakeFileActivation(L"open", {L"/media/a.mkv", L"relative.mkv"});
       },
       L"korvo",
       {LoggedInfo(L"OnLaunch activation args (File->'open'): opening 2 files"),
        LoggedInfo(L"HandleFileOpenActivationAsync: 'file:///media/a.mkv'"),
        LoggedError(L"OnLaunched -- Exception -2147024809: not an absolute file path")},
       {},
       L""},
  };
}

class AppFirstActivationTest : public AppLaunchTest, public ::testing::WithParamInterface<FirstLaunch> {};

TEST_P(AppFirstActivationTest, LogsItsLinesAndHandsItsLinkToTheMainPageWithTrue) {
  Korvo::RegisterLoggingOption();
  const auto& c = GetParam();
  StartLaunch(c.activation(), c.commandLine);
  EXPECT_EQ(CallsStartingWith(L"MainPage.NavigateToLinkAsync"),
            std::vector<std::wstring>{L"MainPage.NavigateToLinkAsync(\"" + c.link + L"\", true)"});
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log"), c.logged);
  // What the launch awaits for its activation is done before the main window shows the main page.
  std::size_t previous = 0;
  for (const auto& call : c.awaited) {
    const std::size_t at = IndexStartingWith(call);
    EXPECT_LT(at, IndexStartingWith(L"MainPageViewModel.CreateAsync")) << pal::ToUtf8(call);
    EXPECT_GE(at, previous) << pal::ToUtf8(call);
    previous = at;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AppFirstActivationTest, ::testing::ValuesIn(FirstLaunches()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AppLaunchTest, AFailingLoggingManagerCallIsLoggedWithItsCodeAndTheOptionsBeforeItStayApplied) {
  Korvo::RegisterLoggingOption();
  auto manager = std::make_shared<testing::NiceMock<mocks::MockTVLoggingManager>>();
  EXPECT_CALL(*manager, SetVerboseJsonLoggingEnabled(false))
      .WillOnce(testing::Throw(pal::HResultError(pal::E_ACCESSDENIED, L"the log folder is read-only")));
  auto statics = std::make_shared<testing::NiceMock<mocks::MockTVLoggingManagerStatics>>();
  ON_CALL(*statics, GetLoggingManager()).WillByDefault(testing::Return(manager));
  const pal::ScopedActivationFactory loggingManagerClass(Vexa::Services::TVLogging::TVLoggingManager::ClassName,
                                                         statics);

  const std::wstring line = L"korvo -SetPrefBool A 1 -logging json:disable -SetPrefBool B 1";
  StartLaunch(pal::MakeLaunchActivation(line), line);
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log"),
            (std::vector<std::wstring>{
                LoggedError(L"ParseCommandLineForPrefs -- Exception -2147024891: the log folder is read-only"),
                // No option counts as recognised, so the arguments are read for a link: the second one.
                LoggedInfo(L"OnLaunch activation args (Launch): 'A'")}));
  EXPECT_TRUE(AppCommon::GetBoolSetting(L"A"));
  EXPECT_FALSE(pal::ApplicationData::Current()->LocalSettings()->Values()->HasKey(L"B"));
  EXPECT_EQ(CallsStartingWith(L"MainPage.NavigateToLinkAsync"),
            std::vector<std::wstring>{L"MainPage.NavigateToLinkAsync(\"A\", true)"});
}

// A failing platform or framework call in the dispatch of the first activation is no outside input: it
// ends the process through fail-fast with its code, and nothing opens.
TEST_F(AppLaunchTest, AFailingPlatformOrFrameworkCallInTheFirstActivationEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto toast = LR"(action=play;dict={"toastIdentifier":"t1","toastKind":2})";
  const auto bound = testing_support::kHangBound;  // of a wait that the process's end cuts short

  EXPECT_EXIT(
      {
        StartLaunch(pal::MakeProtocolActivation(nullptr), L"korvo");
        testing_support::Eventually([] { return false; }, bound);
      },
      testing::ExitedWithCode(pal::E_POINTER & 0xFF),
      "korvo: fail-fast 0x80004003: the protocol activation carries no URI");
  EXPECT_EXIT(
      {
        auto helper = std::make_shared<testing::NiceMock<mocks::MockActionHelperStatics>>();
        ON_CALL(*helper, CreateOpenUrisAction)
            .WillByDefault(testing::Throw(pal::HResultError(pal::E_OUTOFMEMORY, L"no action")));
        const pal::ScopedActivationFactory helperClass(Vexa::Services::CommonModels::ActionHelper::ClassName, helper);
        StartLaunch(pal::MakeFileActivation(L"open", {L"/media/a.mkv"}), L"korvo");
        testing_support::Eventually([] { return false; }, bound);
      },
      testing::ExitedWithCode(pal::E_OUTOFMEMORY & 0xFF), "korvo: fail-fast 0x8007000E: no action");
  EXPECT_EXIT(
      {
        auto factory = std::make_shared<testing::NiceMock<mocks::MockNotificationArgsFactory>>();
        ON_CALL(*factory, CreateInstance).WillByDefault(testing::Throw(pal::HResultError(pal::RO_E_CLOSED, L"closed")));
        const pal::ScopedActivationFactory argsClass(Vexa::Services::NotificationArgs::ClassName, factory);
        StartLaunch(pal::MakeToastActivation(toast), L"korvo");
        testing_support::Eventually([] { return false; }, bound);
      },
      testing::ExitedWithCode(pal::RO_E_CLOSED & 0xFF), "korvo: fail-fast 0x80000013: closed");
}

// With the splash on, the window already shows it, in the splash's mode and at its saved place, when the
// framework starts; the main page then takes its place and its mode.
TEST_F(AppLaunchTest, WithTheSplashOnTheWindowShowsItAtItsSavedPlaceBeforeTheFrameworkStarts) {
  AppCommon::SetSingleSetting(AppCommon::kInitialWindowPositionXKey, 40);
  AppCommon::SetSingleSetting(AppCommon::kInitialWindowPositionYKey, 30);
  AppCommon::SetSingleSetting(AppCommon::kInitialWindowWidthKey, 1300);
  AppCommon::SetSingleSetting(AppCommon::kInitialWindowHeightKey, 700);
  struct Seen {
    std::wstring content;
    bool visible;
    std::int32_t mode;
    bool firstFlag;
    bool secondFlag;
    pal::Rect bounds;
  };
  std::optional<Seen> seen;  // written on the UI thread, read after the launch ran there
  auto context = std::make_shared<testing::NiceMock<mocks::MockAppContext>>();
  ON_CALL(*context, Initialize).WillByDefault([&] {
    const auto window = std::dynamic_pointer_cast<Vexa::UI::Controls::Window>(pal::Window::OpenWindows().front());
    seen = Seen{window->Content() ? window->Content()->GetRuntimeClassName() : L"",
                window->Visible(),
                window->WindowMode(),
                window->FirstWindowFlag(),
                window->SecondWindowFlag(),
                window->Bounds()};
  });
  auto contextStatics = std::make_shared<testing::NiceMock<mocks::MockAppContextStatics>>();
  ON_CALL(*contextStatics, GetAppContext).WillByDefault(testing::Return(context));
  const pal::ScopedActivationFactory contextClass(Vexa::Services::AppContext::ClassName, contextStatics);

  Vexa::StandIn::FrameworkProfile profile;
  profile.localSettings = {{L"tv-splashscreen-enable", true}};
  ASSERT_NO_FATAL_FAILURE(Launch(profile));
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->content, L"Korvo.Controls.SplashScreen");
  EXPECT_TRUE(seen->visible);
  EXPECT_EQ(seen->mode, 4);
  EXPECT_TRUE(seen->firstFlag);
  EXPECT_TRUE(seen->secondFlag);
  EXPECT_EQ(std::make_tuple(seen->bounds.X, seen->bounds.Y, seen->bounds.Width, seen->bounds.Height),
            std::make_tuple(40.f, 30.f, 1300.f, 700.f));
  ui_.Run([this] {
    EXPECT_EQ(window_->Content()->GetRuntimeClassName(), L"Vexa.UI.Views.MainPage");
    EXPECT_EQ(window_->WindowMode(), 0);
    EXPECT_FALSE(window_->SecondWindowFlag());
  });
}

// A framework failure before the main window shows the main page is the framework's own, not outside
// input: the process ends through fail-fast with its code instead of running on without a window.
TEST_F(AppLaunchTest, AFrameworkFailureBeforeTheMainPageIsShownEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Vexa::StandIn::FrameworkProfile profile;
        profile.hostContext = false;
        StartLaunch(PlainLaunch(), L"korvo", profile);
        testing_support::Eventually([] { return false; }, testing_support::kHangBound);
      },
      testing::ExitedWithCode(pal::E_UNEXPECTED & 0xFF), "korvo: fail-fast 0x8000FFFF: ");
}

// Once the main page is shown, a link that it cannot navigate to came from outside: the failure is logged
// and the program runs on with its window.
TEST_F(AppLaunchTest, ALinkTheShownMainPageCannotNavigateToIsLoggedAndTheWindowStays) {
  auto navigator = std::make_shared<testing::NiceMock<mocks::MockLinkNavigator>>();
  EXPECT_CALL(*navigator, NavigateToLinkAsync(std::wstring(L"korvo://title/9"), true))
      .WillOnce([](const std::wstring&, bool) -> pal::IAsyncAction {
        throw pal::HResultError(pal::E_INVALIDARG, L"no such title");
        co_return;
      });
  auto page = std::make_shared<testing::NiceMock<mocks::MockMainPage>>();
  ON_CALL(*page, GetLinkNavigator).WillByDefault(testing::Return(navigator));
  const pal::ScopedActivationFactory pageClass(Vexa::UI::Views::MainPage::ClassName,
                                               pal::MakeActivationFactory([page] { return pal::ObjectPtr(page); }));
  AppCommon::SetBoolSetting(L"AgreedToEULA", true);
  const pal::ScopedCommandLine commandLine(L"korvo korvo://title/9");
  app_ = ui_.Run([] { return std::make_shared<App>(pal::MakeLaunchActivation(L"korvo korvo://title/9")); });
  ui_.Run([this] { app_->OnLaunched(nullptr); });
  EXPECT_TRUE(testing_support::Eventually(
      [] { return testing_support::Called(LoggedError(L"ShowMainWindow -- Exception -2147024809: no such title")); },
      testing_support::kHangBound));
  EXPECT_TRUE(ui_.Run([] { return pal::Window::OpenWindows().front()->Visible(); }));
}

// The main window set up for the main page: its icon, the page's element and flow direction, the
// backdrop and the minimum size.
TEST_F(AppLaunchTest, TheMainWindowIsSetUpForTheMainPage) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.rightToLeft = true;
  ASSERT_NO_FATAL_FAILURE(Launch(profile));
  ui_.Run([this] {
    EXPECT_EQ(window_->Icon(), 101);
    ASSERT_NE(window_->WindowElement(), nullptr);
    EXPECT_EQ(window_->WindowElement()->GetRuntimeClassName(), L"Vexa.UI.Views.MainPageTitleBar");
    EXPECT_EQ(pal::As<pal::FrameworkElement>(window_->Content())->FlowDirection(), pal::FlowDirection::RightToLeft);
    EXPECT_NE(std::dynamic_pointer_cast<pal::MicaBackdrop>(window_->SystemBackdrop()), nullptr);
    EXPECT_EQ(std::make_pair(window_->MinimumSize().Width, window_->MinimumSize().Height),
              std::make_pair(890.f, 420.f));
  });
}

// The first closing attempt ends the forwarding to the event bus and the geometry tracking, also when the
// quit guard cancels it: a later close saves the place of the first attempt.
TEST_F(AppLaunchTest, WindowEventsReachTheEventBusUntilTheFirstClosingAttemptEvenACancelledOne) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.activities = {{Vexa::Services::BlockingReason::eConverting, true}};
  ASSERT_NO_FATAL_FAILURE(Launch(profile));
  const auto windowEvents = [this](bool value, pal::Rect bounds) {
    ui_.Run([&] {
      window_->UserMoveAndResize(bounds);
      window_->UserSetVisible(value);
      window_->NotifyPowerSettingChanged(value);
      window_->NotifySessionChanged(!value);
      window_->UserActivate(pal::WindowActivationState::PointerActivated);
    });
  };
  Vexa::StandIn::ClearCalls();
  windowEvents(false, {10, 20, 1100, 700});
  EXPECT_EQ(
      CallsStartingWith(L"EventBus."),
      (std::vector<std::wstring>{
          L"EventBus.RaiseWindowVisibilityChanged(null, false)", L"EventBus.RaisePowerSettingChanged(null, false)",
          L"EventBus.RaiseSessionChanged(null, true)", L"EventBus.RaiseWindowActivated(null, 2)"}));

  // Something is converting: the close is cancelled and the user asked; the policy keeps the window.
  ui_.Run([this] { window_->Close(); });
  ASSERT_TRUE(testing_support::Eventually([] { return CountStartingWith(L"DialogPresenter: answered") != 0; },
                                          testing_support::kHangBound));
  ASSERT_FALSE(ui_.Run([this] { return window_->IsClosed(); }));
  Vexa::StandIn::ClearCalls();
  windowEvents(true, {300, 200, 900, 500});
  EXPECT_EQ(CallsStartingWith(L"EventBus."), std::vector<std::wstring>{});

  Vexa::StandIn::SetActivities({});
  ui_.Run([this] { window_->Close(); });
  ASSERT_TRUE(ui_.Run([this] { return window_->IsClosed(); }));
  EXPECT_EQ(AppCommon::GetInitialWindowPosition(-1, -1), std::make_pair(10.f, 20.f));
  EXPECT_EQ(AppCommon::GetInitialWindowSize(-1, -1), std::make_pair(1100.f, 700.f));
}

// Only a nonzero status announced under its exact name shows the agent alert, then reaches the
// framework.
TEST_F(AppLaunchTest, OnlyANonzeroAgentStatusAnnouncedByItsExactNameIsAlertedThenHandled) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  Vexa::StandIn::ClearCalls();
  Vexa::StandIn::SetAgentStatus(0);
  Vexa::StandIn::SetAgentStatus(3);
  ASSERT_TRUE(testing_support::Eventually([] { return CountStartingWith(L"ServiceProvider.HandleAgentStatus") != 0; },
                                          testing_support::kHangBound));
  EXPECT_EQ(CallsStartingWith(L"ServiceProvider.HandleAgentStatus"),
            std::vector<std::wstring>{L"ServiceProvider.HandleAgentStatus(3)"});
  EXPECT_LT(IndexStartingWith(L"AskUserDialog.ShowAsync() title \"Something went wrong\""),
            IndexStartingWith(L"ServiceProvider.HandleAgentStatus"));

  // The status is still 3: other names change nothing.
  Vexa::StandIn::ClearCalls();
  for (const wchar_t* name : {L"agentStatus", L"AgentStatusText"})
    App::OnServiceProviderPropertyChanged(app_, nullptr, std::make_shared<pal::PropertyChangedEventArgs>(name));
  ui_.Run([] {});
  EXPECT_EQ(CountStartingWith(L"AskUserDialog"), 0u);
  EXPECT_EQ(CountStartingWith(L"ServiceProvider.HandleAgentStatus"), 0u);
}

}  // namespace app_launch_test
