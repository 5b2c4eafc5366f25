/*
 * Checks two wide-string helpers. _wtoi skips leading whitespace, reads an optional sign that must
 * touch the digits, then ASCII digits, and saturates at the 32-bit limits. _wcsicmp ignores case
 * for ASCII letters only.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/Text.h"
#include "platform/runtime/WideStringRuntime.h"

TEST(WideStringRuntime, WtoiReadsTheLeadingNumberAndClampsToThe32BitRange) {
  const struct {
    std::wstring text;
    int expected;
  } cases[] = {
      {L"12abc", 12},
      {L"abc", 0},
      {L"", 0},
      {L" \t\n-42", -42},
      {L"+7", 7},
      {L"- 7", 0},  // the sign must touch the digits
      {L"0007", 7},
      {L"2147483647", 2147483647},
      {L"2147483648", 2147483647},
      {L"-2147483648", -2147483647 - 1},
      {L"-2147483649", -2147483647 - 1},
      {L"99999999999999999999999999999", 2147483647},
      {L"\u0663", 0},  // only ASCII digits count
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE labels each failure with its input, converted to UTF-8 for gtest's narrow
    // output.
    SCOPED_TRACE(pal::ToUtf8(c.text));
    EXPECT_EQ(pal::_wtoi(c.text.c_str()), c.expected);
  }
  // A million digits checks that saturation holds however long the run is, well past the tenth
  // digit where int32 overflows.
  EXPECT_EQ(pal::_wtoi(std::wstring(1 << 20, L'9').c_str()), 2147483647) << "a megabyte of digits";
}

TEST(WideStringRuntime, WcsicmpFoldsAsciiLettersOnly) {
  EXPECT_EQ(pal::_wcsicmp(L"SETPREFBOOL", L"SetPrefBool"), 0);
  EXPECT_EQ(pal::_wcsicmp(L"", L""), 0);
  EXPECT_LT(pal::_wcsicmp(L"SetPref", L"SetPrefBool"), 0);
  EXPECT_GT(pal::_wcsicmp(L"SetPrefBoolX", L"SetPrefBool"), 0);
  EXPECT_LT(pal::_wcsicmp(L"a", L"B"), 0);
  EXPECT_NE(pal::_wcsicmp(L"\u00C9", L"\u00E9"), 0);
}
