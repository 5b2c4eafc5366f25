// Activations redirected from later starts of the program and the hand-over of links to the main page:
// what each kind logs and hands over, a link found before a failure, the toast's order on each road, a
// hand-over that finds no main page, and a link whose hand-over the finishing UI queue drops unrun.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "AppLaunchFixture.h"
#include "framework/controls/KorvoControls.h"
#include "framework/services/LoggingService.h"
#include "korvo/App.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/ui/UIElement.h"
#include "support/FrameworkMocks.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using app_launch_test::AppLaunchTest;
using Korvo::App;
using testing_support::CallsStartingWith;
using testing_support::LoggedInfo;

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
      app->OnNewAppInstanceActivated(nullptr,
                                     pal::MakeProtocolActivation(std::make_shared<pal::Uri>(L"korvo://title/1")));
    }).join();
    deferral->Complete();
  });
  ui.Shutdown();
  // Run, the rest would have logged that there is no window to bring forward.
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log"),
            std::vector<std::wstring>{
                LoggedInfo(L"OnNewAppInstanceActivated activation args (Protocol): 'korvo://title/1'")});
  EXPECT_TRUE(CallsStartingWith(L"MainPage").empty());
}

namespace app_activation_test {

using app_launch_test::AppLaunchTest;
using testing_support::CountStartingWith;
using testing_support::HrOf;
using testing_support::LoggedError;

std::shared_ptr<pal::AppActivationArguments> ProtocolLink(const wchar_t* link) {
  return pal::MakeProtocolActivation(std::make_shared<pal::Uri>(link));
}

class LaterActivationTest : public AppLaunchTest {
 protected:
  // Delivers an activation as the platform does, off the UI thread, and waits until what it handed to
  // the UI thread has run there.
  void Deliver(std::shared_ptr<pal::AppActivationArguments> args) {
    app_->OnNewAppInstanceActivated(nullptr, std::move(args));
    ui_.Run([] {});
  }
};

TEST_F(LaterActivationTest, OnlyAFoundLinkIsLoggedAsOneAndBringsTheWindowForwardToItsLink) {
  const struct {
    const char* name;
    std::shared_ptr<pal::AppActivationArguments> args;
    std::vector<std::wstring> logged;
    std::wstring link;  // navigated to with false, the window brought forward; empty: neither
  } cases[] = {
      {"protocol",
       ProtocolLink(L"korvo://title/1"),
       {LoggedInfo(L"OnNewAppInstanceActivated activation args (Protocol): 'korvo://title/1'")},
       L"korvo://title/1"},
      {"launch with a link",
       pal::MakeLaunchActivation(L"korvo korvo://title/2"),
       {LoggedInfo(L"OnNewAppInstanceActivated activation args (Launch): 'korvo korvo://title/2'"),
        LoggedInfo(L"OnNewAppInstanceActivated deep link (Launch): 'korvo://title/2'")},
       L"korvo://title/2"},
      {"launch without a link",
       pal::MakeLaunchActivation(L"korvo"),
       {LoggedInfo(L"OnNewAppInstanceActivated activation args (Launch): 'korvo'")},
       L""},
      {"no arguments", nullptr, {}, L""},
  };
  ASSERT_NO_FATAL_FAILURE(Launch());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Run([this] { window_->UserMinimize(); });
    Vexa::StandIn::ClearCalls();
    Deliver(c.args);
    EXPECT_EQ(CallsStartingWith(L"LoggingService.Log"), c.logged);
    EXPECT_EQ(CallsStartingWith(L"MainPage.NavigateToLinkAsync"),
              c.link.empty() ? std::vector<std::wstring>{}
                             : std::vector<std::wstring>{L"MainPage.NavigateToLinkAsync(\"" + c.link + L"\", false)"});
    EXPECT_EQ(ui_.Run([this] { return window_->IsMinimized(); }), c.link.empty());
  }
}

// The subscription ends with the window, but a link may already be on its way to the UI thread.
TEST_F(LaterActivationTest, ALinkThatArrivesAfterTheWindowClosedIsLoggedAsNotBroughtForwardAndNavigatesNowhere) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ui_.Run([this] { window_->Close(); });
  Vexa::StandIn::ClearCalls();
  Deliver(ProtocolLink(L"korvo://title/1"));
  EXPECT_EQ(
      CallsStartingWith(L"LoggingService.Log"),
      (std::vector<std::wstring>{LoggedInfo(L"OnNewAppInstanceActivated activation args (Protocol): 'korvo://title/1'"),
                                 LoggedError(L"Failed to force window to foreground for deeplink")}));
  EXPECT_EQ(CountStartingWith(L"MainPage"), 0u);
}

TEST_F(AppLaunchTest, TheHandOverCompletesWithoutNavigatingUnlessTheMainPageWithANavigatorIsShown) {
  // In this order, each on the window that the one before left.
  const struct {
    const char* name;
    std::function<void()> arrange;
    pal::HRESULT outcome;
  } cases[] = {
      {"no navigator",
       [] {
         auto profile = Vexa::StandIn::CurrentProfile();
         profile.linkNavigator = false;
         Vexa::StandIn::Configure(profile);
       },
       pal::S_OK},
      {"another page",
       [this] {
         const auto splash = Korvo::Controls::ViewsXamlMetadataProvider()->GetXamlType(L"Korvo.Controls.SplashScreen");
         window_->Content(pal::As<pal::UIElement>(splash->ActivateInstance()));
       },
       pal::E_NOINTERFACE},
      {"no content", [this] { window_->Content(nullptr); }, pal::S_OK},
      {"main window closed", [this] { window_->Close(); }, pal::S_OK},
  };
  ASSERT_NO_FATAL_FAILURE(Launch());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Run(c.arrange);
    Vexa::StandIn::ClearCalls();
    const auto action = ui_.Run([this] { return app_->NavigateToDeepLinkAsync(L"korvo://title/1", false); });
    EXPECT_EQ(HrOf([&] { action.get(); }), c.outcome);
    EXPECT_EQ(CountStartingWith(L"MainPage.NavigateToLinkAsync"), 0u);
  }
}

// A line that cannot be written after the link was found leaves the link to be navigated to.
TEST_F(LaterActivationTest, ALinkFoundBeforeAFailureStillReachesTheWindow) {
  const struct {
    const char* name;
    std::shared_ptr<pal::AppActivationArguments> args;
    std::wstring failingLine;
    std::wstring link;
  } cases[] = {
      {"protocol", ProtocolLink(L"korvo://title/1"), L"(Protocol)", L"korvo://title/1"},
      {"launch", pal::MakeLaunchActivation(L"korvo korvo://title/2"), L"deep link (Launch)", L"korvo://title/2"},
  };
  ASSERT_NO_FATAL_FAILURE(Launch());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto logging = std::make_shared<testing::NiceMock<mocks::MockLoggingServiceStatics>>();
    std::vector<std::wstring> logged;  // by the delivering thread, then the UI thread, one after the other
    ON_CALL(*logging, Log).WillByDefault([&](auto, auto, const std::wstring& line) { logged.push_back(line); });
    ON_CALL(*logging, Log(testing::_, testing::_, testing::HasSubstr(c.failingLine)))
        .WillByDefault(testing::Throw(pal::HResultError(pal::E_ACCESSDENIED, L"the log is full")));
    const pal::ScopedActivationFactory loggingClass(Vexa::Services::LoggingService::ClassName, logging);
    Vexa::StandIn::ClearCalls();
    Deliver(c.args);
    EXPECT_THAT(logged, testing::Contains(L"OnNewAppInstanceActivated -- Exception -2147024891: the log is full"));
    EXPECT_EQ(CallsStartingWith(L"MainPage.NavigateToLinkAsync"),
              std::vector<std::wstring>{L"MainPage.NavigateToLinkAsync(\"" + c.link + L"\", false)"});
  }
}

// A toast's data that records when its argument is read.
class RecordingToastData : public pal::IToastNotificationActivatedEventArgs {
 public:
  explicit RecordingToastData(std::function<void()> onRead) : onRead_(std::move(onRead)) {}
  pal::ExtendedActivationKind Kind() const override { return pal::ExtendedActivationKind::ToastNotification; }
  std::wstring Argument() const override {
    onRead_();
    return LR"(action=play;dict={"toastIdentifier":"t1","toastKind":2})";
  }

 private:
  std::function<void()> onRead_;
};

// A later activation reads the toast's argument before it writes the toast's line; the launch writes the
// line first.
class ToastOrderTest : public AppLaunchTest, public testing::WithParamInterface<bool> {};

TEST_P(ToastOrderTest, ALaterToastIsReadBeforeItsLineAndTheLaunchsToastAfterIt) {
  const bool later = GetParam();
  // Held by what records into it, which another thread may still hold when the test ends.
  struct Events {
    std::mutex mutex;
    std::vector<std::wstring> list;
    void Record(std::wstring event) {
      const std::lock_guard lock(mutex);
      list.push_back(std::move(event));
    }
  };
  const auto events = std::make_shared<Events>();
  auto logging = std::make_shared<testing::NiceMock<mocks::MockLoggingServiceStatics>>();
  ON_CALL(*logging, Log).WillByDefault([events](auto, auto, const std::wstring& line) { events->Record(line); });
  const pal::ScopedActivationFactory loggingClass(Vexa::Services::LoggingService::ClassName, logging);
  const auto toast = std::make_shared<pal::AppActivationArguments>(
      pal::ExtendedActivationKind::ToastNotification,
      std::make_shared<RecordingToastData>([events] { events->Record(L"argument read"); }));
  if (later) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    app_->OnNewAppInstanceActivated(nullptr, toast);
  } else {
    StartLaunch(toast, L"korvo");
  }
  EXPECT_TRUE(
      testing_support::Eventually([] { return CountStartingWith(L"NotificationService.HandleNotificationAsync") != 0; },
                                  testing_support::kHangBound));
  const std::lock_guard lock(events->mutex);
  const auto& list = events->list;
  const auto line = std::find_if(list.begin(), list.end(),
                                 [](const auto& e) { return e.ends_with(L"activation args (ToastNotification)"); });
  const auto read = std::find(list.begin(), list.end(), L"argument read");
  ASSERT_NE(line, list.end());
  ASSERT_NE(read, list.end());
  EXPECT_EQ(read < line, later);
}

INSTANTIATE_TEST_SUITE_P(Roads, ToastOrderTest, testing::Bool(),
                         [](const auto& road) { return road.param ? "LaterActivation" : "Launch"; });

}  // namespace app_activation_test
TEST_F(AppLaunchTest, ALinkTakenBeforeTheCloseReachesTheMainPageBeforeTheWindowGoes) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  Vexa::StandIn::ClearCalls();
  // Within one work item: the activation, on a thread of its own, queues the rest of its handler behind
  // this item, and the window then closes before the queue reaches it.
  ui_.Run([&] {
    std::thread([&] {
      app_->OnNewAppInstanceActivated(nullptr,
                                      pal::MakeProtocolActivation(std::make_shared<pal::Uri>(L"korvo://title/7")));
    }).join();
    window_->Close();
  });
  ui_.Run([] {});  // the queued rest of the handler has had its turn
  EXPECT_EQ(CallsStartingWith(L"MainPage.NavigateToLinkAsync"),
            std::vector<std::wstring>{L"MainPage.NavigateToLinkAsync(\"korvo://title/7\", false)"});
  EXPECT_LT(testing_support::IndexStartingWith(L"MainPage.NavigateToLinkAsync"),
            testing_support::IndexStartingWith(L"Korvo.Controls.Module.Shutdown()"));
  // Its turn found the link handed over: no second hand-over, and no window to miss.
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log(0, 2"), std::vector<std::wstring>{});
}
