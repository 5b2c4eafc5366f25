// The platform's plain scalar and handle types, for the Win32-style calls of the stand-in platform.
// Handles are opaque pointers that only the stand-in gives out; nothing here owns anything.
#pragma once

#include <cstdint>

namespace pal {

using UINT = std::uint32_t;
using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
using ULONG_PTR = std::uintptr_t;

using HANDLE = void*;
using HINSTANCE = void*;
using HMODULE = void*;

}  // namespace pal
