// The Win32 message box over the terminal presentation: the text is printed with its caption and icon;
// an OK-only box returns IDOK without waiting, any other box asks on the terminal (or answers by the
// dialog policy when none is attached). Modal: the calling thread waits for the answer. Any thread.
#pragma once

#include <cstdint>

#include "platform/win32/WindowHandle.h"

namespace pal {

using UINT = std::uint32_t;

// Buttons (the low four bits of the style).
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
// Icons (bits 4 to 7).
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button (bits 8 to 11); accepted and not used by the terminal presentation.
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Answers the chosen button's ID. A box closed without a button answers IDCANCEL when it offers Cancel,
// else its last button. An unknown button set answers 0 with the last error ERROR_INVALID_PARAMETER.
// A null caption shows "Error", as the platform does.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

}  // namespace pal
