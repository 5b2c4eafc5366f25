// The application launched in-process on the stand-in framework, with the UI thread on a queue of its own
// and the clock in the test's hands, for the tests of the launch and of what the main window then does;
// and the queries over the stand-in's journal that they check it with.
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
#include "support/TestSupport.h"

namespace app_launch_test {

using Korvo::App;

inline std::size_t Count(const std::wstring& prefix) {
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

inline std::wstring Info(const std::wstring& message) { return L"LoggingService.Log(0, 1, \"" + message + L"\")"; }
inline std::wstring Error(const std::wstring& message) { return L"LoggingService.Log(0, 2, \"" + message + L"\")"; }

inline std::vector<std::wstring> CallsStartingWith(const std::wstring& prefix) {
  std::vector<std::wstring> found;
  for (const auto& call : Vexa::StandIn::Calls())
    if (call.starts_with(prefix)) found.push_back(call);
  return found;
}

// Where the first call with this prefix stands in the journal (its size when there is none).
inline std::size_t IndexOf(const std::wstring& prefix) {
  const auto calls = Vexa::StandIn::Calls();
  return static_cast<std::size_t>(std::find_if(calls.begin(), calls.end(), [&](const std::wstring& c) {
                                    return c.starts_with(prefix);
                                  }) - calls.begin());
}

}  // namespace app_launch_test
