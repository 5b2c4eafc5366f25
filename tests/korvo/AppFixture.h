// A fresh world for tests of the application object: a temporary data root for the local settings, the
// stand-in framework registered with its default profile and an empty journal, a quiet terminal, and no
// "MainWindow" left in the application's properties afterwards.
#pragma once

#include <gtest/gtest.h>

#include "korvo/RuntimeClasses.h"
#include "platform/instance/ActivationArguments.h"
#include "platform/ui/Application.h"
#include "platform/ui/CoreApplication.h"
#include "support/StandInFramework.h"
#include "support/TempDataRoot.h"
#include "support/UiTestSupport.h"

// A launch of the program without arguments: the activation most tests of the application make it with.
inline std::shared_ptr<pal::AppActivationArguments> PlainLaunch() { return pal::MakeLaunchActivation(L"korvo"); }

class KorvoTest : public testing::Test {
 protected:
  void SetUp() override { Korvo::RegisterRuntimeClasses(); }
  void TearDown() override {
    pal::Application::ReleaseForTesting();  // one test's application object does not outlive it
    const auto properties = pal::CoreApplication::Properties();
    if (properties->HasKey(L"MainWindow")) properties->Remove(L"MainWindow");
  }

  testing_support::TempDataRoot root_;
  testing_support::TestTerminal terminal_;
  testing_support::FreshStandIn standIn_;
};
