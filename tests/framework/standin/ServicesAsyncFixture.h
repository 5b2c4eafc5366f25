// The stand-in framework's services in time, for the tests of the container's start and of the player's
// stop: a fresh stand-in framework, a quiet terminal, and a future that tells how an action finished.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "platform/async/Async.h"
#include "support/StandInFramework.h"
#include "support/UiTestSupport.h"

inline std::future<pal::AsyncStatus> Finished(const pal::IAsyncAction& action) {
  auto promise = std::make_shared<std::promise<pal::AsyncStatus>>();
  action.Completed([promise](pal::IAsyncAction, pal::AsyncStatus status) { promise->set_value(status); });
  return promise->get_future();
}

class ServicesAsyncTest : public testing::Test {
 protected:
  testing_support::TestTerminal terminal_;
  testing_support::FreshStandIn standIn_;
};
