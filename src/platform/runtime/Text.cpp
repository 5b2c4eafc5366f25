/*
 * Converts between the wide strings used inside the program and the UTF-8, UTF-16 and UTF-16LE
 * forms used at its boundary, and escapes control characters for terminal lines, error quotes and
 * list fields. Every UTF-8 decode rests on Utf8SequenceAt, and every UTF-16 decode on Utf16ToWide.
 * The Strict template flag picks between replacing malformed input with U+FFFD and failing. The
 * Try forms decode into a temporary, so a failure leaves the caller's string as it was.
 * EscapeForLine walks the bytes one UTF-8 sequence or stray byte at a time, and its Escapes mode
 * picks how each control or bad byte is written.
 */
#include "platform/runtime/Text.h"

#include <algorithm>

namespace pal {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A Unicode scalar value is at most U+10FFFF and lies outside the surrogate range D800 to DFFF.
bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void AppendUtf8(std::string& out, char32_t c) {
  // A lone surrogate or an out-of-range wchar_t is written as the three bytes of U+FFFD, so the
  // output is always well-formed UTF-8.
  if (!IsScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Example: U+20AC takes this branch. 0x20AC >> 12 is 2, giving E2; bits 6 to 11 are 0x02,
    // giving 82; the low six bits 0x2C give AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

template <bool Strict>
bool Utf8ToWide(std::string_view bytes, std::wstring& out) {
  out.clear();
  // Each input byte yields at most one character, so the byte count is an upper bound.
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t c = kReplacement;
    // On success c holds the decoded value; on failure it stays kReplacement, which the lenient
    // form then pushes.
    if (const std::size_t length = Utf8SequenceAt(bytes, i, &c); length != 0)
      i += length;
    else if (Strict)
      return false;
    else
      ++i;  // one replacement for each byte that starts no sequence: the next byte is read afresh
    out.push_back(static_cast<wchar_t>(c));
  }
  return true;
}

// The units of UTF-16 text in memory, or of UTF-16LE bytes (an odd last byte is no unit).
struct Utf16Units {
  std::u16string_view units;
  std::size_t size() const { return units.size(); }
  // Widening to char32_t lets both unit types be compared with the surrogate bounds in the same
  // way.
  char32_t operator[](std::size_t i) const { return units[i]; }
};
struct Utf16LeUnits {
  std::string_view bytes;
  // Halving the byte count drops an odd last byte.
  std::size_t size() const { return bytes.size() / 2; }
  char32_t operator[](std::size_t i) const {
    // The low byte comes first, so bytes 41 00 read as 0x0041.
    return static_cast<unsigned char>(bytes[2 * i]) |
           (static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
  }
};

template <bool Strict, typename Units>
bool Utf16ToWide(Units units, std::wstring& out) {
  out.clear();
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // A high surrogate joins only with a low one right after it; a high surrogate at the end or
    // before anything else falls to the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Strict mode stops at the first lone surrogate; out then holds a partial result, which the
      // Try callers discard.
      if (Strict) return false;
      c = kReplacement;
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return true;
}

// Characters that would break a line or steer a terminal: C0, DEL, C1, and the line and paragraph
// separators.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// How the one escaper writes what it escapes. Terminal: "\n", "\r" and "\t" short, other controls
// "\u001B". Quoted: every control "\u000A" alike. Field: a backslash "\\", "\n", "\r" and "\t" short,
// other controls as their UTF-8 bytes "\xC2\x9B", so that every escape reads back to the bytes it stands
// for. A byte that is not UTF-8 is "\xC3" in all three.
enum class Escapes { kTerminal, kQuoted, kField };

// The one escaper behind ForTerminal, TextForLine and ForListField; cut after maxBytes of output with
// "...".
std::string EscapeForLine(std::string_view bytes, Escapes escapes, std::size_t maxBytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto appendByte = [](std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  };
  const bool shortBreaks = escapes != Escapes::kQuoted;
  std::string out;
  // The three spare bytes make room for the "..." of a cut.
  out.reserve(std::min(bytes.size(), maxBytes) + 3);
  std::size_t lastWhole = 0;  // out's size after the last character that fits within maxBytes - 3
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(bytes, i, &c);
    // A byte that starts no well-formed sequence is escaped alone and decoding resumes at the next
    // byte, so one bad byte never hides the character after it.
    if (length == 0) {
      appendByte(out, static_cast<unsigned char>(bytes[i]));
      ++i;
    } else {
      // This check comes first and applies only in kField, so a backslash in the other modes is
      // kept as it is.
      if (escapes == Escapes::kField && c == '\\') {
        out += "\\\\";
      } else if (shortBreaks && c == '\n') {
        out += "\\n";
      } else if (shortBreaks && c == '\r') {
        out += "\\r";
      } else if (shortBreaks && c == '\t') {
        out += "\\t";
      } else if (IsControl(c) && escapes == Escapes::kField) {
        for (std::size_t k = 0; k < length; ++k) appendByte(out, static_cast<unsigned char>(bytes[i + k]));
      } else if (IsControl(c)) {
        out += "\\u";
        // Four hex digits suffice, because every control that IsControl accepts is at most U+2029.
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
      } else {
        out.append(bytes.substr(i, length));
      }
      i += length;
    }
    // lastWhole advances only while there is still room for "..." after the output, so a cut never
    // ends inside a character or an escape.
    if (out.size() + 3 <= maxBytes) lastWhole = out.size();
    if (out.size() > maxBytes) {
      out.resize(lastWhole);
      out += "...";
      break;
    }
  }
  return out;
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  // One byte per character is a lower bound; characters beyond ASCII grow the string.
  out.reserve(text.size());
  for (wchar_t w : text) AppendUtf8(out, static_cast<char32_t>(w));
  return out;
}

std::wstring FromUtf8(std::string_view bytes) {
  std::wstring out;
  Utf8ToWide<false>(bytes, out);
  return out;
}

bool TryFromUtf8(std::string_view bytes, std::wstring& out) {
  std::wstring tmp;
  if (!Utf8ToWide<true>(bytes, tmp)) return false;
  out = std::move(tmp);
  return true;
}

std::u16string ToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    char32_t c = static_cast<char32_t>(w);
    // A non-scalar becomes U+FFFD, a single unit, as in ToUtf8.
    if (!IsScalar(c)) c = kReplacement;
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // Example: U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give D83D and its low
      // ten bits, 0x200, give DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

std::size_t Utf16Length(std::wstring_view text) {
  std::size_t units = 0;
  for (wchar_t w : text) {
    const char32_t c = static_cast<char32_t>(w);
    // Units are counted as ToUtf16 writes them: only a scalar above U+FFFF takes a pair, and a
    // non-scalar becomes one U+FFFD unit.
    units += IsScalar(c) && c >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::wstring FromUtf16(std::u16string_view units) {
  std::wstring out;
  Utf16ToWide<false>(Utf16Units{units}, out);
  return out;
}

bool TryFromUtf16(std::u16string_view units, std::wstring& out) {
  std::wstring tmp;
  if (!Utf16ToWide<true>(Utf16Units{units}, tmp)) return false;
  out = std::move(tmp);
  return true;
}

std::string ToUtf16Le(std::wstring_view text) {
  const std::u16string units = ToUtf16(text);
  std::string bytes;
  bytes.reserve(2 * units.size());
  for (const char16_t unit : units) {
    // The low byte goes first, the order that Utf16LeUnits reads back.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::wstring FromUtf16Le(std::string_view bytes) {
  std::wstring out;
  Utf16ToWide<false>(Utf16LeUnits{bytes}, out);
  return out;
}

bool TryFromUtf16Le(std::string_view bytes, std::wstring& out) {
  std::wstring tmp;
  // An odd length is refused before decoding, whereas FromUtf16Le drops the last byte.
  if (bytes.size() % 2 != 0 || !Utf16ToWide<true>(Utf16LeUnits{bytes}, tmp)) return false;
  out = std::move(tmp);
  return true;
}

// The caller keeps at below bytes.size(), because the lead byte is read before any length check.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t* codePoint) {
  const auto b = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  char32_t value = 0;
  if (b < 0x80) {
    *codePoint = b;
    return 1;
  }
  // C0 and C1 could only start overlong forms, F5 to FF only values beyond U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF)
    length = 2, value = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF)
    length = 3, value = b & 0x0F;
  else if (b >= 0xF0 && b <= 0xF4)
    length = 4, value = b & 0x07;
  else
    return 0;
  // The sequence must fit in the bytes that remain; a sequence cut short answers 0.
  if (length > bytes.size() - at) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(bytes[at + k]);
    // Every byte after the lead must be a continuation byte 10xxxxxx, and each one adds six bits
    // to the value.
    if ((c & 0xC0) != 0x80) return 0;
    value = (value << 6) | (c & 0x3F);
  }
  // This table holds the smallest value each length may encode, indexed by length; anything below
  // it is overlong. Example: E0 80 80 decodes to 0, which is under 0x800, and ED A0 80 decodes to
  // 0xD800, a surrogate; both answer 0.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || !IsScalar(value)) return 0;
  *codePoint = value;
  return length;
}

std::wstring_view UpToNul(std::wstring_view text) {
  const auto nul = text.find(L'\0');
  // Text without a NUL is kept whole.
  return nul == std::wstring_view::npos ? text : text.substr(0, nul);
}

std::wstring ToLowerAscii(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return out;
}

std::string ForTerminal(std::string_view utf8) { return EscapeForLine(utf8, Escapes::kTerminal, std::string::npos); }

std::string TextForLine(std::string_view bytes, std::size_t maxBytes) {
  return EscapeForLine(bytes, Escapes::kQuoted, maxBytes);
}

std::string ForListField(std::string_view utf8) { return EscapeForLine(utf8, Escapes::kField, std::string::npos); }

bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
  // ASCII folding keeps the length, so unequal sizes answer false before any copy is made.
  return a.size() == b.size() && ToLowerAscii(a) == ToLowerAscii(b);
}

}  // namespace pal
