#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/Text.h"

using namespace pal;

namespace {

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::wstring lenient;  // what FromUtf8 makes of it
  bool valid;            // whether TryFromUtf8 accepts it
};

const Utf8Case kUtf8Cases[] = {
    {"ascii", "Korvo", L"Korvo", true},
    {"two-byte", "caf\xC3\xA9", L"caf\u00E9", true},
    {"three-byte", "\xE6\x98\xA0\xE7\x94\xBB", L"\u6620\u753B", true},
    {"four-byte", "\xF0\x9F\x8E\xAC!", L"\U0001F3AC!", true},
    {"embedded NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
    {"stray continuation byte", "a\x80z", L"a\uFFFDz", false},
    {"invalid lead byte", "a\xFFz", L"a\uFFFDz", false},
    {"truncated at the end", "ok\xC3", L"ok\uFFFD", false},
    {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD", false},
    {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD", false},
};

}  // namespace

TEST(Text, Utf8DecodingReplacesBadSequencesAndTheStrictFormRejectsThem) {
  for (const auto& c : kUtf8Cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromUtf8(c.bytes), c.lenient);
    std::wstring strict = L"untouched";
    EXPECT_EQ(TryFromUtf8(c.bytes, strict), c.valid);
    EXPECT_EQ(strict, c.valid ? c.lenient : L"untouched");
    // Whatever came in, what goes back out is well-formed and decodes to the same text.
    EXPECT_EQ(FromUtf8(ToUtf8(c.lenient)), c.lenient);
    if (c.valid) {
      EXPECT_EQ(ToUtf8(c.lenient), c.bytes);
    }
  }
}

TEST(Text, Utf8DecodingResynchronisesAfterATruncatedSequence) {
  // A three-byte sequence cut short by an ASCII letter: the letter survives and the strict form refuses.
  const std::wstring decoded = FromUtf8("x\xE2\x82y");
  EXPECT_EQ(decoded.front(), L'x');
  EXPECT_EQ(decoded.back(), L'y');
  EXPECT_NE(decoded.find(L'\uFFFD'), std::wstring::npos);
  std::wstring out;
  EXPECT_FALSE(TryFromUtf8("x\xE2\x82y", out));
}

TEST(Text, Utf16RoundTripsPairsAndReplacesLoneSurrogates) {
  struct Case {
    const char* what;
    std::u16string units;
    std::wstring lenient;
    bool valid;
  };
  const Case cases[] = {
      {"plain", u"Korvo \u00E9", L"Korvo \u00E9", true},
      {"surrogate pair", u"\U0001F3AC", L"\U0001F3AC", true},
      {"lone high at the end", std::u16string(u"a") + char16_t(0xD83C), L"a\uFFFD", false},
      {"lone low", std::u16string(1, char16_t(0xDFAC)) + u"b", L"\uFFFDb", false},
      {"high then a letter", std::u16string(1, char16_t(0xD83C)) + u"c", L"\uFFFDc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromUtf16(c.units), c.lenient);
    std::wstring strict;
    EXPECT_EQ(TryFromUtf16(c.units, strict), c.valid);
    if (c.valid) {
      EXPECT_EQ(ToUtf16(c.lenient), c.units);
    }
  }
  EXPECT_EQ(ToUtf16(L"\U0001F3AC"), (std::u16string{char16_t(0xD83C), char16_t(0xDFAC)}));
}

TEST(Text, Utf16LeBytesDecodeUnitByUnitAndTheStrictFormRefusesWhatIsNotWhole) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring lenient;  // what FromUtf16Le makes of it
    bool valid;            // whether TryFromUtf16Le accepts it
  };
  const Case cases[] = {
      {"nothing", "", L"", true},
      {"plain", std::string("K\0\xE9\0", 4), L"K\u00E9", true},
      {"a unit above 0xFF", "\xAC\x20", L"\u20AC", true},
      {"surrogate pair", "\x3C\xD8\xAC\xDF", L"\U0001F3AC", true},
      {"byte-order mark kept as text", std::string("\xFF\xFEK\0", 4), L"\uFEFFK", true},
      {"odd last byte", std::string("K\0{", 3), L"K", false},
      {"one byte", "{", L"", false},
      {"lone high", std::string("\x3C\xD8K\0", 4), L"\uFFFDK", false},
      {"lone low", "\xAC\xDF", L"\uFFFD", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromUtf16Le(c.bytes), c.lenient);
    std::wstring strict = L"untouched";
    EXPECT_EQ(TryFromUtf16Le(c.bytes, strict), c.valid);
    EXPECT_EQ(strict, c.valid ? c.lenient : L"untouched");
    if (c.valid) {
      EXPECT_EQ(ToUtf16Le(c.lenient), c.bytes);
    }
  }
  const std::wstring bad{L'a', static_cast<wchar_t>(0xDC00)};
  EXPECT_EQ(ToUtf16Le(bad), std::string("a\0\xFD\xFF", 4));
}

TEST(Text, WideTextThatIsNoUnicodeScalarLeavesAsReplacement) {
  const std::wstring bad{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'b'};
  EXPECT_EQ(ToUtf8(bad),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(ToUtf16(bad), u"a\uFFFD\uFFFDb");
}

TEST(Text, ForTerminalMakesEveryControlCharacterAndStrayByteVisibleAndKeepsTheRest) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"korvo://watch?v=42", "korvo://watch?v=42"},
      {"a\nb\r\tc", "a\\nb\\r\\tc"},
      {"\x1b]0;owned\x07title", "\\u001B]0;owned\\u0007title"},
      {std::string("nul\0end", 7), "nul\\u0000end"},
      {"del\x7f", "del\\u007F"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\u009B2J"},                                                // U+009B, the one-byte CSI
      {"nbsp\xc2\xa0 \xc3\xa9 \\x1b", "nbsp\xc2\xa0 \xc3\xa9 \\x1b"},  // printable text and backslashes stay
      {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},  // separators that break a line in a log viewer
      // Bytes that are not UTF-8 leave as their values: a terminal reading 8-bit controls takes a lone
      // 9B for CSI, and a lax decoder makes C0 9B (an overlong form) ESC.
      {"csi\x9b"
       "2J",
       "csi\\x9B2J"},
      {"esc\xc0\x9b", "esc\\xC0\\x9B"},
      {"cut\xc2", "cut\\xC2"},
  };
  for (const auto& c : cases) EXPECT_EQ(ForTerminal(c.in), c.out) << c.in;
}

TEST(Text, ForListFieldEscapesAsForTerminalButEveryEscapeStandsForItsBytes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"C:\\dir\\x1b", "C:\\\\dir\\\\x1b"},  // a backslash is doubled, so no text reads back as an escape
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1b[31m\x7f", "\\x1B[31m\\x7F"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\xC2\\x9B2J"},
      {"line\xe2\x80\xa8para", "line\\xE2\\x80\\xA8para"},
      {"stray\x9b\xc3", "stray\\x9B\\xC3"},
      {"nbsp\xc2\xa0 \xc3\xa9", "nbsp\xc2\xa0 \xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(ForListField(c.in), c.out) << c.in;
}
