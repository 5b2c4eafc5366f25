// The end of processes: this process ends only itself.
#include <gtest/gtest.h>

#include "platform/process/ProcessExit.h"
#include "platform/runtime/Errors.h"

using namespace pal;

TEST(ProcessExit, TerminateRefusesOtherProcesses) {
  int other = 0;
  EXPECT_FALSE(TerminateProcess(&other, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
