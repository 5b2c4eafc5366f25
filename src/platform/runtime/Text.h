// Text at the process boundary. Inside, text is std::wstring; bytes leave and enter as UTF-8 (files,
// terminal, environment) or UTF-16LE (the restrictions file, the instance socket). The one decoder of
// each and the one escaper of control characters live here. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pal {

// Invalid input (a lone surrogate, a malformed UTF-8 sequence) becomes U+FFFD rather than failing,
// because these functions sit on paths that must never crash on outside bytes.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view bytes);
std::u16string ToUtf16(std::wstring_view text);
// The number of UTF-16 units of ToUtf16(text), without making it: the platform's length of a text,
// where a character beyond U+FFFF counts two.
std::size_t Utf16Length(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view units);

// Strict forms for input that must be rejected when malformed; they answer false and leave out alone.
bool TryFromUtf8(std::string_view bytes, std::wstring& out);
bool TryFromUtf16(std::u16string_view units, std::wstring& out);

// Text as UTF-16LE bytes: no byte-order mark, no terminator, the units of ToUtf16.
std::string ToUtf16Le(std::wstring_view text);
// Bytes as UTF-16LE text: an odd last byte is dropped and a lone surrogate becomes U+FFFD. A byte-order
// mark is not looked for: FF FE is U+FEFF, text like any other, since neither the restrictions file nor
// the socket ever writes one, and taking it away would change what the reader holds.
std::wstring FromUtf16Le(std::string_view bytes);
// Strict: false for an odd number of bytes or a lone surrogate, and out is left alone.
bool TryFromUtf16Le(std::string_view bytes, std::wstring& out);

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at bytes[at], with its value in
// *codePoint; 0 when none does there: a stray continuation byte, a lead byte that no sequence starts with,
// an overlong form, an encoded surrogate, a value beyond U+10FFFF, a sequence cut short.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t* codePoint);

// Text up to its first NUL character, as the platform's C-string APIs see it.
std::wstring_view UpToNul(std::wstring_view text);

// Text for one line on a terminal or in a log: control characters, which could move the cursor, rewrite
// what was shown or forge another line, become visible escapes ("\n", "\u001B", "\u009B", "\u2028"), and
// so does every byte that is not UTF-8 ("\xC3"), which a terminal could take for a control of its own;
// everything else, including backslashes, is kept. Linear in the input.
std::string ForTerminal(std::string_view utf8);

// Bytes quoted in an error line: escaped as ForTerminal does, except that line breaks and tabs are
// "\u000A", "\u000D" and "\u0009" as well, and cut after about maxBytes with "..." (never inside a
// character or an escape).
std::string TextForLine(std::string_view bytes, std::size_t maxBytes = 40);

// Text for one field of a tab-separated line that a reader splits and reads back exactly: the
// characters ForTerminal escapes are escaped too, but a backslash is "\\", and a control other than a
// tab or line break leaves as its UTF-8 bytes, "\x1B", "\xC2\x9B", as does a byte that is not UTF-8;
// so every escape is "\\", "\t", "\n", "\r" or "\xHH" and stands for exactly the bytes it replaced.
std::string ForListField(std::string_view utf8);

// ASCII-only case folding, as the platform's ordinal case-insensitive comparison does for our keys.
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);
std::wstring ToLowerAscii(std::wstring_view text);

}  // namespace pal
