// Provisional: the Win32 message box, for OK-only boxes, until the terminal presentation is in the
// tree. It prints the box as one line on standard output and answers IDOK. Any thread.
#pragma once

#include <cstdint>

namespace pal {

struct HWND__;
using HWND = HWND__*;
using UINT = std::uint32_t;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr int IDOK = 1;

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

}  // namespace pal
