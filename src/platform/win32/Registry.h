// The registry as the machine describes it (read-only): RegGetValueW with its type-restriction and
// view flags, result codes and buffer rules. Any thread.
//
// Byte counts are the platform's: a wide character counts WideCharBytes (2) bytes, whatever the size
// of wchar_t here. A caller that passes a buffer for string data passes cbData / 2 wchar_t elements.
#pragma once

#include <cstdint>

#include "platform/machine/ProbeDescriptions.h"
#include "platform/runtime/Errors.h"

namespace pal {

using LSTATUS = std::int32_t;

// The size of one wide character in the platform's byte counts.
constexpr DWORD WideCharBytes = 2;

enum class HKEY : std::uintptr_t {};
constexpr HKEY HKEY_CURRENT_USER = HKEY{0x80000001u};
constexpr HKEY HKEY_LOCAL_MACHINE = HKEY{0x80000002u};

// Type restrictions (at least one is required).
constexpr DWORD RRF_RT_REG_NONE = 0x00000001;
constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
constexpr DWORD RRF_RT_REG_EXPAND_SZ = 0x00000004;
constexpr DWORD RRF_RT_REG_BINARY = 0x00000008;
constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
constexpr DWORD RRF_RT_REG_MULTI_SZ = 0x00000020;
constexpr DWORD RRF_RT_REG_QWORD = 0x00000040;
constexpr DWORD RRF_RT_ANY = 0x0000FFFF;
// Views: the 64-bit and the 32-bit registry view.
constexpr DWORD RRF_SUBKEY_WOW6464KEY = 0x00010000;
constexpr DWORD RRF_SUBKEY_WOW6432KEY = 0x00020000;

constexpr DWORD ERROR_UNSUPPORTED_TYPE = 1630;

// Reads a value. pvData may be null (pcbData then receives the size, if given); pcbData may be null
// only when pvData is. Answers ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key or value),
// ERROR_UNSUPPORTED_TYPE (the value's type is not among the flags), ERROR_MORE_DATA (the buffer is too
// small; *pcbData receives the size needed) or ERROR_INVALID_PARAMETER.
LSTATUS RegGetValueW(HKEY hkey, const wchar_t* lpSubKey, const wchar_t* lpValue, DWORD dwFlags, DWORD* pdwType,
                     void* pvData, DWORD* pcbData);

}  // namespace pal
