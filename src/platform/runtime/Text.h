// Text at the process boundary. Inside, text is std::wstring; bytes leave and enter as UTF-8 (files,
// terminal, environment) or UTF-16 (the restrictions file, the instance socket). Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace pal {

// Invalid input (a lone surrogate, a malformed UTF-8 sequence) becomes U+FFFD rather than failing,
// because these functions sit on paths that must never crash on outside bytes.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view bytes);
std::u16string ToUtf16(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view units);

// Strict forms for input that must be rejected when malformed; they answer false and leave out alone.
bool TryFromUtf8(std::string_view bytes, std::wstring& out);
bool TryFromUtf16(std::u16string_view units, std::wstring& out);

// Text up to its first NUL character, as the platform's C-string APIs see it.
std::wstring_view UpToNul(std::wstring_view text);

// Text for one line on a terminal or in a log: control characters, which could move the cursor, rewrite
// what was shown or forge another line, become visible escapes ("\n", "\u001B", "\u009B"); everything
// else, including backslashes, is kept. Linear in the input.
std::string ForTerminal(std::string_view utf8);

// ASCII-only case folding, as the platform's ordinal case-insensitive comparison does for our keys.
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);
std::wstring ToLowerAscii(std::wstring_view text);

}  // namespace pal
