// The launch in-process on the stand-in framework, with the UI thread on a queue of its own and the
// clock in the test's hands: the user-activity throttle, the quit guard's cancel, and the window's end
// with the removal failures that count as done.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "AppFixture.h"
#include "app_host/LocalSettings.h"
#include "framework/ui/Window.h"
#include "korvo/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"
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

  // Launches with the licence accepted and waits (polling the journal, bounded) for the link's hand-over.
  void Launch(Vexa::StandIn::FrameworkProfile profile = {}) {
    Vexa::StandIn::Configure(std::move(profile));
    AppCommon::SetBoolSetting(L"AgreedToEULA", true);
    app_ = ui_.Run([] { return std::make_shared<App>(pal::MakeLaunchActivation(L"korvo")); });
    ui_.Run([this] { app_->OnLaunched(nullptr); });
    testing_support::Eventually([] { return Count(L"MainPage.NavigateToLinkAsync") != 0; }, std::chrono::seconds(10));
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
  Launch();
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
  Launch();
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
  Launch();
  ui_.Run([this] {
    window_->UserMoveAndResize({30, 40, 1250, 650});
    pal::CoreApplication::Properties()->FailNextRemove(pal::E_ACCESSDENIED);
    window_->Close();
  });
  EXPECT_EQ(AppCommon::GetInitialWindowSize(-1, -1), std::make_pair(1250.f, 650.f));
  EXPECT_EQ(Count(L"Window 1.SetWindowElement(null)"), 0u);
  EXPECT_EQ(Count(L"UIBroker.Stop()"), 0u);
}

}  // namespace app_launch_test
