// The application launched in-process on the stand-in framework, with the UI thread on a queue of its own
// and the clock in the test's hands, for the tests of the launch and of what the main window then does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app_host/LocalSettings.h"
#include "framework/ui/Window.h"
#include "korvo/App.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FailureLog.h"
#include "support/StandInFramework.h"
#include "support/TestSupport.h"

namespace app_launch_test {

using Korvo::App;
using testing_support::CallsStartingWith;
using testing_support::CountStartingWith;
using testing_support::IndexStartingWith;
using testing_support::LoggedError;
using testing_support::LoggedInfo;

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
    testing_support::Eventually([] { return CountStartingWith(L"MainPage.NavigateToLinkAsync") != 0; });
  }

  // A plain launch without arguments, up to its main window.
  void Launch(Vexa::StandIn::FrameworkProfile profile = {}) {
    StartLaunch(pal::MakeLaunchActivation(L"korvo"), L"korvo", std::move(profile));
    ASSERT_EQ(CountStartingWith(L"MainPage.NavigateToLinkAsync(\"\", true)"), 1u);
    window_ = ui_.Run(
        [] { return std::dynamic_pointer_cast<Vexa::UI::Controls::Window>(pal::Window::OpenWindows().front()); });
    ASSERT_NE(window_, nullptr);
  }

  void Activate(pal::WindowActivationState state) {
    ui_.Run([&] { window_->UserActivate(state); });
  }

  std::shared_ptr<pal::ManualClock> clock_ = std::make_shared<pal::ManualClock>();
  pal::ScopedClock scopedClock_{clock_};
  pal::DiagnosticsCapture diagnostics_;
  testing_support::QueueThread ui_;
  std::shared_ptr<App> app_;
  std::shared_ptr<Vexa::UI::Controls::Window> window_;
};

}  // namespace app_launch_test
