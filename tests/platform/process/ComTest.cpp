// COM as the program entry calls it: the apartments and the global options recorded, and each call
// failing when the machine says so.
#include <gtest/gtest.h>

#include <thread>

#include "platform/machine/Machine.h"
#include "platform/process/Com.h"

using namespace pal;

// The body runs on a fresh thread and resets the COM record at both ends, so the counts start from
// zero and nothing is left behind. A second apartment-threaded init answers S_FALSE and a
// multithreaded one answers RPC_E_CHANGED_MODE, yet all three calls are counted.
TEST(Com, ApartmentsAndTheGlobalOptionsAreRecorded) {
  std::thread([] {
    ResetComForTesting();
    CO_MTA_USAGE_COOKIE cookie{};
    EXPECT_EQ(CoIncrementMTAUsage(&cookie), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);

    std::shared_ptr<IGlobalOptions> options;
    ASSERT_EQ(CoCreateInstance(CLSID_GlobalOptions, nullptr, CLSCTX_INPROC_SERVER, &options), S_OK);
    EXPECT_EQ(options->Set(COMGLB_EXCEPTION_HANDLING, COMGLB_EXCEPTION_DONOT_HANDLE_ANY), S_OK);
    const auto record = GetComCallRecord();
    EXPECT_EQ(record.mtaUsageIncrements, 1);
    EXPECT_EQ(record.initializeCalls, 3);
    EXPECT_EQ(record.globalOptionsCreated, 1);
    EXPECT_EQ(record.globalOptions.at(COMGLB_EXCEPTION_HANDLING),
              static_cast<ULONG_PTR>(COMGLB_EXCEPTION_DONOT_HANDLE_ANY));
    ResetComForTesting();
  }).join();
}

// The machine is installed on the test thread and its COM results are seen on the worker thread. A
// failed MTA increment is not counted, and a failed CoCreateInstance leaves the out pointer null.
TEST(Com, TheMachineCanMakeEachCallFail) {
  Machine m = DefaultMachine();
  m.com = {E_UNEXPECTED, E_OUTOFMEMORY, REGDB_E_CLASSNOTREG, E_ACCESSDENIED};
  ScopedMachine scoped(m);
  std::thread([] {
    ResetComForTesting();
    CO_MTA_USAGE_COOKIE cookie{};
    EXPECT_EQ(CoIncrementMTAUsage(&cookie), E_UNEXPECTED);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), E_OUTOFMEMORY);
    std::shared_ptr<IGlobalOptions> options;
    EXPECT_EQ(CoCreateInstance(CLSID_GlobalOptions, nullptr, CLSCTX_INPROC_SERVER, &options), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(options, nullptr);
    EXPECT_EQ(GetComCallRecord().mtaUsageIncrements, 0);
    ResetComForTesting();
  }).join();
}
