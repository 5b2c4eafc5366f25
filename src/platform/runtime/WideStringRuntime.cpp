#include "platform/runtime/WideStringRuntime.h"

#include <climits>
#include <cstdint>

namespace pal {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

int _wtoi(const wchar_t* text) {
  if (text == nullptr) return 0;
  while (IsBlank(*text)) ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  // Accumulate toward the limit and stop growing there, so any number of digits is read in one pass.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
  std::int64_t value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    value = value * 10 + (*text - L'0');
    if (value > limit) value = limit;
  }
  return static_cast<int>(negative ? -value : value);
}

int _wcsicmp(const wchar_t* left, const wchar_t* right) {
  for (;; ++left, ++right) {
    const wchar_t a = FoldAscii(*left);
    const wchar_t b = FoldAscii(*right);
    if (a != b || a == L'\0') return a < b ? -1 : (a > b ? 1 : 0);
  }
}

}  // namespace pal
