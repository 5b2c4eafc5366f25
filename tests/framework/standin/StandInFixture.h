// A fresh stand-in framework for each test: every class registered, the default profile (or the test's),
// an empty journal, and a quiet terminal.
#pragma once

#include <gtest/gtest.h>

#include "support/StandInFramework.h"
#include "support/UiTestSupport.h"

class StandInTest : public testing::Test {
 protected:
  testing_support::TestTerminal terminal_;
  testing_support::FreshStandIn standIn_;
};
