// The launch in-process on the stand-in framework, with the UI thread on a queue of its own and the
// clock in the test's hands: the first activation of each kind, what ends the process there, the
// user-activity throttle, the quit guard's cancel, the window's end with the removal failures that count
// as done, and a later activation's link that the finishing UI queue drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "app_host/LocalSettings.h"
#include "framework/services/ActionHelper.h"
#include "framework/services/NotificationService.h"
#include "framework/services/TVLoggingManager.h"
#include "framework/ui/Window.h"
#include "korvo/App.h"
#include "korvo/LoggingOption.h"
#include "support/FrameworkMocks.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/Text.h"
#include "platform/storage/ApplicationData.h"
#include "support/TestSupport.h"

using Korvo::App;

namespace app_launch_test {

std::size_t Count(const std::wstring& prefix) {
  const auto calls = Vexa::StandIn::Calls();
  return static_cast<std::size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const std::wstring& c) { return c.starts_with(prefix); }));
}

class AppLaunchTest : public KorvoTest {
 protected:
  void TearDown() override {
    if (app_) {
      ui_.Run([] {
        for (const auto& window : pal::Window::OpenWindows()) window->Close();
      });
      ui_.Shutdown();
      app_.reset();
    }
    KorvoTest::TearDown();
  }

  // Launches this activation of a process started with this command line, the licence accepted, and
  // waits (polling the journal, bounded) until a link has been handed to the main page.
  void StartLaunch(std::shared_ptr<pal::AppActivationArguments> activation, std::wstring commandLine,
                   Vexa::StandIn::FrameworkProfile profile = {}) {
    Vexa::StandIn::Configure(std::move(profile));
    AppCommon::SetBoolSetting(L"AgreedToEULA", true);
    const pal::ScopedCommandLine scopedCommandLine(std::move(commandLine));
    app_ = ui_.Run([&] { return std::make_shared<App>(activation); });
    ui_.Run([this] { app_->OnLaunched(nullptr); });
    testing_support::Eventually([] { return Count(L"MainPage.NavigateToLinkAsync") != 0; }, std::chrono::seconds(10));
  }

  // A plain launch without arguments, up to its main window.
  void Launch(Vexa::StandIn::FrameworkProfile profile = {}) {
    StartLaunch(pal::MakeLaunchActivation(L"korvo"), L"korvo", std::move(profile));
    ASSERT_EQ(Count(L"MainPage.NavigateToLinkAsync(\"\", true)"), 1u);
    window_ = ui_.Run([] { return std::dynamic_pointer_cast<Vexa::UI::Controls::Window>(pal::Window::OpenWindows().front()); });
    ASSERT_NE(window_, nullptr);
  }

  void Activate(pal::WindowActivationState state) { ui_.Run([&] { window_->UserActivate(state); }); }

  std::shared_ptr<pal::ManualClock> clock_ = std::make_shared<pal::ManualClock>();
  pal::ScopedClock scopedClock_{clock_};
  pal::DiagnosticsCapture diagnostics_;
  testing_support::QueueThread ui_;
  std::shared_ptr<App> app_;
  std::shared_ptr<Vexa::UI::Controls::Window> window_;
};

TEST_F(AppLaunchTest, UserActivityReachesTheEventBusAtMostOncePerFiveSecondsSinceThePreviousActivation) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The launch reported once (the clock reads an hour); the window's first activation came at once after.
  EXPECT_EQ(Count(L"EventBus.RaiseUserActivity"), 1u);
  EXPECT_GE(Count(L"EventBus.RaiseWindowActivated(null, 0)"), 1u);

  const struct {
    pal::TimeSpan after;
    bool reported;
  } steps[] = {
      {std::chrono::seconds(4), false},
      {std::chrono::seconds(4), false},  // 8 s after the report, but 4 s after the previous activation
      {std::chrono::seconds(5), false},  // exactly 5 s does not count
      {std::chrono::seconds(5) + pal::TimeSpan(1), true},
  };
  for (const auto& step : steps) {
    const auto before = Count(L"EventBus.RaiseUserActivity");
    clock_->Advance(step.after);
    Activate(pal::WindowActivationState::PointerActivated);
    EXPECT_EQ(Count(L"EventBus.RaiseUserActivity") - before, step.reported ? 1u : 0u);
  }

  // A deactivation tells the host context, is forwarded with its state, and is no activity.
  clock_->Advance(std::chrono::seconds(60));
  const auto before = Count(L"EventBus.RaiseUserActivity");
  Activate(pal::WindowActivationState::Deactivated);
  EXPECT_EQ(Count(L"HostContext.NotifyDeactivated()"), 1u);
  EXPECT_GE(Count(L"EventBus.RaiseWindowActivated(null, 1)"), 1u);
  EXPECT_EQ(Count(L"EventBus.RaiseUserActivity"), before);
}

class AppWindowEndTest : public AppLaunchTest, public ::testing::WithParamInterface<pal::HRESULT> {};

TEST_P(AppWindowEndTest, AnAbsentPropertyCountsAsRemovedAndWhatWasTrackedBeforeMaximisingIsSaved) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ui_.Run([this] {
    window_->UserMoveAndResize({10, 20, 1300, 700});
    window_->SetWindowState(Vexa::UI::Controls::kWindowStateMaximized);
    window_->UserMoveAndResize({0, 0, 1920, 1080});  // the maximised bounds are not tracked
    pal::CoreApplication::Properties()->FailNextRemove(GetParam());
    window_->Close();
  });
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_EQ(AppCommon::GetInitialWindowPosition(-1, -1), std::make_pair(10.f, 20.f));
  EXPECT_EQ(AppCommon::GetInitialWindowSize(-1, -1), std::make_pair(1300.f, 700.f));
  EXPECT_EQ(AppCommon::GetInitialWindowState(), 1);
  EXPECT_EQ(Count(L"UIBroker.Stop()"), 1u);  // the handler ran to its end
}

INSTANTIATE_TEST_SUITE_P(RemovalResults, AppWindowEndTest,
                         ::testing::Values(pal::E_BOUNDS, pal::E_FAIL, pal::HRESULT_FROM_WIN32(pal::ERROR_FILE_NOT_FOUND)));

TEST_F(AppLaunchTest, AnyOtherRemovalFailureEndsTheHandlerThereAfterTheGeometryWasSaved) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ui_.Run([this] {
    window_->UserMoveAndResize({30, 40, 1250, 650});
    pal::CoreApplication::Properties()->FailNextRemove(pal::E_ACCESSDENIED);
    window_->Close();
  });
  EXPECT_EQ(AppCommon::GetInitialWindowSize(-1, -1), std::make_pair(1250.f, 650.f));
  EXPECT_EQ(Count(L"Window 1.SetWindowElement(null)"), 0u);
  EXPECT_EQ(Count(L"UIBroker.Stop()"), 0u);
}

std::wstring Info(const std::wstring& message) { return L"LoggingService.Log(0, 1, \"" + message + L"\")"; }
std::wstring Error(const std::wstring& message) { return L"LoggingService.Log(0, 2, \"" + message + L"\")"; }

std::vector<std::wstring> CallsStartingWith(const std::wstring& prefix) {
  std::vector<std::wstring> found;
  for (const auto& call : Vexa::StandIn::Calls())
    if (call.starts_with(prefix)) found.push_back(call);
  return found;
}

// Where the first call with this prefix stands in the journal (its size when there is none).
std::size_t IndexOf(const std::wstring& prefix) {
  const auto calls = Vexa::StandIn::Calls();
  return static_cast<std::size_t>(std::find_if(calls.begin(), calls.end(), [&](const std::wstring& c) {
                                    return c.starts_with(prefix);
                                  }) - calls.begin());
}

struct FirstLaunch {
  const char* name;
  std::function<std::shared_ptr<pal::AppActivationArguments>()> activation;
  std::wstring commandLine;            // the process's own, which the preference options are read from
  std::vector<std::wstring> logged;    // every line through the framework's logging, in order
  std::vector<std::wstring> awaited;   // calls that precede the main page's creation, in this order
  std::wstring link;                   // what the main page receives, with the flag true
};
void PrintTo(const FirstLaunch& c, std::ostream* os) { *os << c.name; }

std::vector<FirstLaunch> FirstLaunches() {
  const auto uri = [](const wchar_t* text) { return std::make_shared<pal::Uri>(text); };
  const std::wstring dict = LR"({"toastIdentifier":"t1","toastKind":2})";
  return {
      {"Protocol", [=] { return pal::MakeProtocolActivation(uri(L"korvo://title/1")); }, L"korvo",
       {Info(L"OnLaunch activation args (Protocol): 'korvo://title/1'")}, {}, L"korvo://title/1"},
      {"FileOpen", [] { return pal::MakeFileActivation(L"open", {L"/media/a.mkv", L"/media/b c.mp4"}); }, L"korvo",
       {Info(L"OnLaunch activation args (File->'open'): opening 2 files"),
        Info(L"HandleFileOpenActivationAsync: 'file:///media/a.mkv'"),
        Info(L"HandleFileOpenActivationAsync: 'file:///media/b%20c.mp4'")},
       {L"ActionHelper.CreateOpenUrisAction([\"file:///media/a.mkv\", \"file:///media/b%20c.mp4\"])"}, L""},
      {"FileOfAnotherVerb", [] { return pal::MakeFileActivation(L"edit", {L"/media/a.mkv"}); }, L"korvo",
       {Error(L"OnLaunch activation args (File->'edit'): Error, not supported!")}, {}, L""},
      {"FileOpenInAnotherCase", [] { return pal::MakeFileActivation(L"Open", {L"/media/a.mkv"}); }, L"korvo",
       {Error(L"OnLaunch activation args (File->'Open'): Error, not supported!")}, {}, L""},
      // A toast never reads the command line for options: an empty argument there is never seen.
      {"Toast", [=] { return pal::MakeToastActivation(L"action=play;dict=" + dict); }, L"korvo \"\"",
       {Info(L"OnLaunch activation args (ToastNotification)"),
        Info(L"HandleToastActivationAsync: Kind='2', Action='play', Dict='" + dict + L"'")},
       {L"NotificationService.HandleNotificationAsync(kind 2, "}, L""},
      {"MalformedToast", [] { return pal::MakeToastActivation(L"garbage"); }, L"korvo \"\"",
       {Info(L"OnLaunch activation args (ToastNotification)"), Error(L"HandleToastActivationAsync: Invalid argument")},
       {}, L""},
      {"UnhandledKind", [] { return pal::MakeOtherActivation(static_cast<pal::ExtendedActivationKind>(5)); }, L"korvo",
       {Error(L"OnLaunch unhandled activation kind (5)")}, {}, L""},
      {"LaunchWithoutArguments", [] { return pal::MakeLaunchActivation(L"korvo"); }, L"korvo",
       {Info(L"OnLaunch activation args (Launch): ''")}, {}, L""},
      {"LaunchWithLink", [] { return pal::MakeLaunchActivation(L"korvo korvo://title/2"); }, L"korvo korvo://title/2",
       {Info(L"OnLaunch activation args (Launch): 'korvo://title/2'")}, {}, L"korvo://title/2"},
      // A recognised option takes the place of a link, also of one that follows it; it is applied before
      // the framework's modules start.
      {"LaunchWithRecognisedOption", [] { return pal::MakeLaunchActivation(L"korvo -logging json:disable korvo://title/3"); },
       L"korvo -logging json:disable korvo://title/3", {},
       {L"TVLoggingManager.SetVerboseJsonLoggingEnabled(false)", L"TVServices.Initialize()"}, L""},
      // The parser's error carries no code; the link is then read as if there were no option.
      {"LaunchWithAnEmptyArgument", [] { return pal::MakeLaunchActivation(L"korvo \"\" korvo://title/4"); },
       L"korvo \"\" korvo://title/4",
       {Error(L"ParseCommandLineForPrefs -- Exception"), Info(L"OnLaunch activation args (Launch): 'korvo://title/4'")},
       {}, L"korvo://title/4"},
      // An opened file whose path makes no URI is the opener's fault: logged, and the window opens.
      {"FileWithAPathThatMakesNoUri", [] { return pal::MakeFileActivation(L"open", {L"/media/a.mkv", L"relative.mkv"}); },
       L"korvo",
       {Info(L"OnLaunch activation args (File->'open'): opening 2 files"),
        Info(L"HandleFileOpenActivationAsync: 'file:///media/a.mkv'"),
        Error(L"OnLaunched -- Exception -2147024809: not an absolute file path")},
       {}, L""},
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
    const std::size_t at = IndexOf(call);
    EXPECT_LT(at, IndexOf(L"MainPageViewModel.CreateAsync")) << pal::ToUtf8(call);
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
  const pal::ScopedActivationFactory loggingManagerClass(Vexa::Services::TVLogging::TVLoggingManager::ClassName, statics);

  const std::wstring line = L"korvo -SetPrefBool A 1 -logging json:disable -SetPrefBool B 1";
  StartLaunch(pal::MakeLaunchActivation(line), line);
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log"),
            (std::vector<std::wstring>{
                Error(L"ParseCommandLineForPrefs -- Exception -2147024891: the log folder is read-only"),
                // No option counts as recognised, so the arguments are read for a link: the second one.
                Info(L"OnLaunch activation args (Launch): 'A'")}));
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
  const auto bound = std::chrono::seconds(10);  // of a wait that the process's end cuts short

  EXPECT_EXIT(
      {
        StartLaunch(pal::MakeProtocolActivation(nullptr), L"korvo");
        testing_support::Eventually([] { return false; }, bound);
      },
      testing::ExitedWithCode(pal::E_POINTER & 0xFF), "korvo: fail-fast 0x80004003: the protocol activation carries no URI");
  EXPECT_EXIT(
      {
        auto helper = std::make_shared<testing::NiceMock<mocks::MockActionHelperStatics>>();
        ON_CALL(*helper, CreateOpenUrisAction).WillByDefault(testing::Throw(pal::HResultError(pal::E_OUTOFMEMORY, L"no action")));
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

TEST_F(KorvoTest, ALinkWhoseHandOverTheFinishingUIQueueDropsUnrunEndsTheActivationWithoutAnotherLine) {
  testing_support::QueueThread ui;
  const auto queue = ui.Queue();
  const auto app = ui.Run([] { return std::make_shared<App>(pal::MakeLaunchActivation(L"korvo")); });
  std::shared_ptr<pal::DispatcherQueueDeferral> deferral;
  queue->ShutdownStarting([&](auto, auto args) { deferral = args->GetDeferral(); });
  queue->EnqueueEventLoopExit();
  Vexa::StandIn::ClearCalls();
  // Within one work item: the activation, on a thread of its own, queues the rest of its handler behind
  // this item; the deferral's release then lets the queue finish before it reaches it.
  queue->TryEnqueue([&] {
    std::thread([&] {
      app->OnNewAppInstanceActivated(nullptr, pal::MakeProtocolActivation(std::make_shared<pal::Uri>(L"korvo://title/1")));
    }).join();
    deferral->Complete();
  });
  ui.Shutdown();
  // Run, the rest would have logged that there is no window to bring forward.
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log"),
            std::vector<std::wstring>{Info(L"OnNewAppInstanceActivated activation args (Protocol): 'korvo://title/1'")});
  EXPECT_TRUE(CallsStartingWith(L"MainPage").empty());
}

}  // namespace app_launch_test
