// IsWow64Process2: the machine's native processor (the machine's os.nativeMachine) and the emulation
// that the current process runs under. Thread-agnostic; failures set the thread's last error.
#pragma once

#include <string_view>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

constexpr USHORT IMAGE_FILE_MACHINE_UNKNOWN = 0;
constexpr USHORT IMAGE_FILE_MACHINE_I386 = 0x014C;
constexpr USHORT IMAGE_FILE_MACHINE_ARMNT = 0x01C4;
constexpr USHORT IMAGE_FILE_MACHINE_AMD64 = 0x8664;
constexpr USHORT IMAGE_FILE_MACHINE_ARM64 = 0xAA64;

// For the current process (its pseudo-handle): TRUE, *processMachine = IMAGE_FILE_MACHINE_I386 when an
// x86 package runs under WOW64 on a wider processor, else IMAGE_FILE_MACHINE_UNKNOWN, and *nativeMachine
// = the machine's processor. FALSE with ERROR_INVALID_HANDLE for another handle, ERROR_INVALID_PARAMETER
// without processMachine, or the machine's nativeMachineQueryError.
BOOL IsWow64Process2(HANDLE process, USHORT* processMachine, USHORT* nativeMachine);

// The image-file machine value of a processor name of the machine profile ("x86", "x64", "ARM",
// "ARM64"); IMAGE_FILE_MACHINE_UNKNOWN for any other text.
USHORT ImageFileMachineOf(std::wstring_view name);

}  // namespace pal
