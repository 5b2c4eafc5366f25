// A fresh stand-in framework for each test: every class registered, the default profile (or the test's),
// an empty journal, and a quiet terminal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/standin/StandIn.h"
#include "support/UiTestSupport.h"

class StandInTest : public testing::Test {
 protected:
  void SetUp() override {
    Vexa::StandIn::RegisterFramework();
    Vexa::StandIn::Configure({});
  }
  void TearDown() override { Vexa::StandIn::SetUIQueue(nullptr); }

  static bool Called(const std::wstring& call) {
    const auto calls = Vexa::StandIn::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // The position of a call in the journal, or -1.
  static int IndexOf(const std::wstring& call) {
    const auto calls = Vexa::StandIn::Calls();
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
  }

  testing_support::TestTerminal terminal_;
};
