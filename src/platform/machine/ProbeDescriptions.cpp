/*
 * Orders registry names for RegistryKeyValues by folding ASCII a–z to upper case, then comparing
 * lexicographically.
 */
#include "platform/machine/ProbeDescriptions.h"

#include <algorithm>

namespace pal {

bool RegistryNameLess::operator()(std::wstring_view a, std::wstring_view b) const {
  // Other characters compare by code unit, so "Run" equals "RUN".
  auto fold = [](wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](wchar_t x, wchar_t y) { return fold(x) < fold(y); });
}

}  // namespace pal
