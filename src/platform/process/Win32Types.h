// The platform's plain scalar types and its generic handle, for the Win32-style calls of the stand-in
// platform (module handles are in Module.h). Handles are opaque; nothing here owns anything.
#pragma once

#include <cstdint>

namespace pal {

using UINT = std::uint32_t;
using USHORT = std::uint16_t;
using BOOL = std::int32_t;
using LONG = std::int32_t;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
using ULONG_PTR = std::uintptr_t;

using HANDLE = void*;

}  // namespace pal
