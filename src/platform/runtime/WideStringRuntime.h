// The C runtime library's wide-string functions that the host's option parsing relies on, with the
// platform runtime's own rules (they differ from the C library of this machine in locale and overflow
// handling). Pure functions.
#pragma once

namespace pal {

// The number at the start of text: optional leading white space, an optional sign, then decimal digits up
// to the first other character. No digits give 0; values beyond the 32-bit range are clamped to its limits.
int _wtoi(const wchar_t* text);

// Compares two texts ignoring the case of ASCII letters, as the runtime does in its default locale:
// negative, 0 or positive like wcscmp.
int _wcsicmp(const wchar_t* left, const wchar_t* right);

}  // namespace pal
