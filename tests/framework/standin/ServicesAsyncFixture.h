// The stand-in framework's services in time, for the tests of the container's start and of the player's
// stop: every class registered, a quiet terminal, and a future that tells how an action finished.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "framework/standin/StandIn.h"
#include "platform/async/Async.h"
#include "support/UiTestSupport.h"

inline std::future<pal::AsyncStatus> Finished(const pal::IAsyncAction& action) {
  auto promise = std::make_shared<std::promise<pal::AsyncStatus>>();
  action.Completed([promise](pal::IAsyncAction, pal::AsyncStatus status) { promise->set_value(status); });
  return promise->get_future();
}

class ServicesAsyncTest : public testing::Test {
 protected:
  void SetUp() override { Vexa::StandIn::RegisterFramework(); }
  testing_support::TestTerminal terminal_;
};
