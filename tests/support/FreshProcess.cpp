#include "support/FreshProcess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace testing_support {

void InFreshProcess(const std::function<void()>& body) {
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
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const bool childPassed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  EXPECT_TRUE(childPassed) << "the test body failed in its child process (wait status " << status << "); its messages are above";
}

}  // namespace testing_support
