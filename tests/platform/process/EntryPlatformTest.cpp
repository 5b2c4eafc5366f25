// The platform calls of the program entry: the token, COM and the loader, as the machine describes them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/process/Com.h"
#include "platform/profile/MachineProfile.h"
#include "platform/process/Loader.h"
#include "platform/process/ProcessExit.h"
#include "platform/security/ProcessToken.h"

using namespace pal;

// Each elevation type in the machine's token is given back unchanged. The reported length is 4,
// the size of TOKEN_ELEVATION_TYPE.
TEST(ProcessToken, ElevationTypeComesFromTheMachine) {
  for (std::uint32_t type : {1u, 2u, 3u}) {
    Machine m = DefaultMachine();
    m.token.elevationType = type;
    ScopedMachine scoped(m);
    TOKEN_ELEVATION_TYPE answer{};
    DWORD length = 0;
    ASSERT_TRUE(GetTokenInformation(GetCurrentProcessToken(), TokenElevationType, &answer, sizeof(answer), &length));
    EXPECT_EQ(answer, static_cast<TOKEN_ELEVATION_TYPE>(type));
    EXPECT_EQ(length, 4u);
  }
}

// A described query error makes the call return false and sets it as the last error.
TEST(ProcessToken, FailuresSetTheLastError) {
  Machine m = DefaultMachine();
  m.token.elevationQueryError = ERROR_ACCESS_DENIED;
  {
    ScopedMachine scoped(m);
    TOKEN_ELEVATION_TYPE answer{};
    DWORD length = 0;
    EXPECT_FALSE(GetTokenInformation(GetCurrentProcessToken(), TokenElevationType, &answer, sizeof(answer), &length));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // After the scoped machine is gone, a 2-byte buffer fails with ERROR_INSUFFICIENT_BUFFER but
  // still reports the 4 bytes it needs.
  std::uint16_t small = 0;
  DWORD length = 0;
  EXPECT_FALSE(GetTokenInformation(GetCurrentProcessToken(), TokenElevationType, &small, sizeof(small), &length));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 4u);
  // A null token handle is refused with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(GetTokenInformation(nullptr, TokenElevationType, &small, sizeof(small), &length));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The apartment calls run on their own thread, and the record is reset before and after. The
// repeated apartment-threaded init answers S_FALSE, and the multithreaded one answers
// RPC_E_CHANGED_MODE. All three still count toward initializeCalls.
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
    EXPECT_EQ(record.globalOptions.at(COMGLB_EXCEPTION_HANDLING), static_cast<ULONG_PTR>(COMGLB_EXCEPTION_DONOT_HANDLE_ANY));
    ResetComForTesting();
  }).join();
}

// The machine set on this thread governs the calls made on the worker. A failed MTA increment
// leaves the count at zero, and a failed class creation leaves the out pointer null.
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

// Library names are matched without regard to case against libraryLoadErrors. A listed name fails
// with its error as the last error, and any unlisted library loads.
TEST(Loader, ALibraryFailsOnlyWhenTheMachineSaysSo) {
  Machine m = DefaultMachine();
  m.libraryLoadErrors = {{L"Microsoft.WindowsAppRuntime.dll", ERROR_MOD_NOT_FOUND}};
  ScopedMachine scoped(m);
  EXPECT_EQ(LoadLibraryW(L"microsoft.windowsappruntime.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(LoadLibraryW(L"other.dll"), nullptr);
}

TEST(ProcessExit, TerminateRefusesOtherProcesses) {
  int other = 0;
  // A pointer to a local int is not this process's handle, so the call is refused.
  EXPECT_FALSE(TerminateProcess(&other, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Sections overlay DefaultMachine, so fields that are not named keep their default values. Result
// codes may be hex strings or signed decimals: "0x80040154" becomes REGDB_E_CLASSNOTREG and
// -2147418113 becomes E_UNEXPECTED. The elevation text "full" is stored as 2, and the feature
// level "10_1" as 0xa100.
TEST(MachineProfile, ProcessAndDeviceSectionsOverlayTheDefault) {
  const Machine m = ParseMachineProfile(R"({
      "token": {"elevationType": "full", "elevationQueryError": 5},
      "com": {"globalOptionsCreate": "0x80040154", "initialize": -2147418113},
      "libraryLoadErrors": {"Microsoft.WindowsAppRuntime.dll": 126},
      "direct3d": {"deviceManagerLock": "0x80004005",
                   "drivers": {"hardware": {"videoSupport": false, "maxFeatureLevel": "10_1"},
                               "warp": {"available": false, "failure": "0x887A0004"}}}})",
                                        "test.json", {});
  EXPECT_EQ(m.token.elevationType, 2u);
  EXPECT_EQ(m.token.elevationQueryError, 5u);
  EXPECT_EQ(m.com.globalOptionsCreate, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(m.com.initialize, E_UNEXPECTED);
  EXPECT_EQ(m.com.mtaUsage, S_OK);
  EXPECT_EQ(m.libraryLoadErrors.at(L"Microsoft.WindowsAppRuntime.dll"), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(m.direct3d.deviceManagerLock, E_FAIL);
  // drivers[1] is read as the hardware entry, named only by the JSON section that set its fields.
  const auto& hardware = m.direct3d.drivers[1];
  EXPECT_TRUE(hardware.available);  // kept from the default
  EXPECT_FALSE(hardware.videoSupport);
  EXPECT_EQ(hardware.maxFeatureLevel, 0xa100u);
  EXPECT_FALSE(m.direct3d.drivers[5].available);
}

// Each bad profile must throw ProfileError, and the message must name the JSON path of the
// mistake. ADD_FAILURE, unlike FAIL, does not leave the test, so one accepted case does not skip
// the rest.
TEST(MachineProfile, ProcessSectionMistakesNameTheirPlace) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"token": {"elevationType": "admin"}})", "at /token/elevationType: expected \"default\", \"full\" or \"limited\""},
      {R"({"com": {"mtaUsage": "0xZZ"}})", "at /com/mtaUsage: expected a result code"},
      {R"({"com": {"mtaUsag": 0}})", "at /com/mtaUsag: unknown member"},
      {R"({"direct3d": {"drivers": {"hardware": {"maxFeatureLevel": "13_0"}}}})",
       "at /direct3d/drivers/hardware/maxFeatureLevel: expected a feature level"},
      {R"({"libraryLoadErrors": {"a.dll": "126"}})", "at /libraryLoadErrors/a.dll: expected an unsigned 32-bit number"},
  };
  for (const auto& c : cases) {
    try {
      ParseMachineProfile(c.text, "bad.json", {});
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ProfileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}
