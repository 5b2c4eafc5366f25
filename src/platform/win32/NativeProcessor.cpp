/*
 * Maps the machine's processor name to an image-file machine value and reports it, together with
 * the WOW64 emulation of the current package, through IsWow64Process2.
 */
#include "platform/win32/NativeProcessor.h"

#include "platform/machine/Machine.h"
#include "platform/process/ProcessExit.h"

namespace pal {

// Names match exactly, letter case included, so "x64" maps to AMD64 but "X64" gives
// IMAGE_FILE_MACHINE_UNKNOWN.
USHORT ImageFileMachineOf(std::wstring_view name) {
  if (name == L"x86") return IMAGE_FILE_MACHINE_I386;
  if (name == L"x64") return IMAGE_FILE_MACHINE_AMD64;
  if (name == L"ARM") return IMAGE_FILE_MACHINE_ARMNT;
  if (name == L"ARM64") return IMAGE_FILE_MACHINE_ARM64;
  return IMAGE_FILE_MACHINE_UNKNOWN;
}

BOOL IsWow64Process2(HANDLE process, USHORT* processMachine, USHORT* nativeMachine) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (processMachine == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto machine = CurrentMachine();
  if (machine->os.nativeMachineQueryError != ERROR_SUCCESS) {
    SetLastError(machine->os.nativeMachineQueryError);
    return FALSE;
  }
  // An x86 package on "x64" gives processMachine I386 and native AMD64. On "x86", or with no
  // current package, processMachine is UNKNOWN.
  const USHORT native = ImageFileMachineOf(machine->os.nativeMachine);
  // Only an x86 program runs under WOW64; an x64 program on ARM64 is emulated without it.
  const bool x86Package = machine->currentPackage && machine->currentPackage->architecture == L"x86";
  *processMachine =
      x86Package && native != IMAGE_FILE_MACHINE_I386 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_UNKNOWN;
  if (nativeMachine != nullptr) *nativeMachine = native;
  return TRUE;
}

}  // namespace pal
