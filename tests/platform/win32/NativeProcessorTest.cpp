// The native processor that the machine describes, as IsWow64Process2 reports it for the package's
// architecture.
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "platform/machine/Package.h"
#include "platform/process/ProcessExit.h"
#include "platform/win32/NativeProcessor.h"

using namespace pal;

// Each case sets the simulated machine's native processor, the failure code of its query and the
// package's architecture, then checks the call's result and both machine values it writes back.
TEST(NativeProcessor, IsWow64Process2ReportsTheMachinesProcessor) {
  const struct {
    const wchar_t* native;
    const wchar_t* packageArchitecture;
    DWORD queryError;
    BOOL ok;
    // The process machine is IMAGE_FILE_MACHINE_UNKNOWN for native or emulated x64 and for x86 on
    // x86, and IMAGE_FILE_MACHINE_I386 only for the x86 package on ARM64.
    USHORT process;
    USHORT nativeMachine;
  } cases[] = {
      {L"x64", L"x64", 0, TRUE, IMAGE_FILE_MACHINE_UNKNOWN, IMAGE_FILE_MACHINE_AMD64},
      // An x64 program emulated on ARM64 is no WOW64 process, but the native processor shows.
      {L"ARM64", L"x64", 0, TRUE, IMAGE_FILE_MACHINE_UNKNOWN, IMAGE_FILE_MACHINE_ARM64},
      {L"ARM64", L"x86", 0, TRUE, IMAGE_FILE_MACHINE_I386, IMAGE_FILE_MACHINE_ARM64},
      {L"x86", L"x86", 0, TRUE, IMAGE_FILE_MACHINE_UNKNOWN, IMAGE_FILE_MACHINE_I386},
      {L"ARM64", L"x64", ERROR_NOT_SUPPORTED, FALSE, 0xFFFF, 0xFFFF},
  };
  for (const auto& c : cases) {
    Machine m = DefaultMachine();
    m.os.nativeMachine = c.native;
    m.os.nativeMachineQueryError = c.queryError;
    m.currentPackage->architecture = c.packageArchitecture;
    ScopedMachine scoped(m);
    // Both outputs start at 0xFFFF, so the failing case shows the call leaves them untouched.
    USHORT process = 0xFFFF, native = 0xFFFF;
    EXPECT_EQ(IsWow64Process2(GetCurrentProcess(), &process, &native), c.ok);
    EXPECT_EQ(process, c.process);
    EXPECT_EQ(native, c.nativeMachine);
    if (!c.ok) {
      // The query's error code is checked only when the call reports failure.
      EXPECT_EQ(GetLastError(), c.queryError);
    }
  }
  USHORT process = 0, native = 0;
  // A handle other than the one GetCurrentProcess returns is refused with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(IsWow64Process2(reinterpret_cast<HANDLE>(0x40), &process, &native));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
