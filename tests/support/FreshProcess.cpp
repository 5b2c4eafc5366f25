/*
 * Forks the test process, runs the body in the child and maps its outcome to an exit status (0
 * passed, 1 gtest failure, 3 escaped exception); the parent waits and fails the calling test on
 * any other result.
 */
#include "support/FreshProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "support/ChildProcess.h"

namespace testing_support {

void InFreshProcess(const std::function<void()>& body) {
  // Flushing before fork stops output still buffered in the parent from being written a second
  // time by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1) << "fork failed";
  if (pid == 0) {
    int code = 0;
    try {
      body();
      if (::testing::Test::HasFailure()) code = 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "exception escaped the test body: %s\n", e.what());
      code = 3;
    } catch (...) {
      std::fprintf(stderr, "exception escaped the test body\n");
      code = 3;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit ends the child without running the parent's atexit handlers or static destructors, and
    // without returning into gtest.
    _exit(code);
  }
  // A body that hangs is killed at the bound and fails the test instead of holding the run.
  const int code = WaitChild(pid, 2 * kHangBound);
  const bool childPassed = code == 0;
  EXPECT_TRUE(childPassed) << "the test body failed in its child process (exit code " << code
                           << "); its messages are above";
}

}  // namespace testing_support
