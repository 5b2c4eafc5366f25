/*
 * Implements the name and value rules declared with SettingsNode. Type names map both ways through
 * one table, and setting names order by a comparison that folds ASCII case. The three Check
 * functions return a reason for refusal, or an empty string when the key, container name or value
 * can be stored; IsStorableText is the Unicode test they share.
 */
#include "platform/storage/SettingsNode.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>

#include "platform/runtime/Text.h"

namespace pal {
namespace {

// Only ASCII a–z fold, so "é" and "É" stay distinct names.
wchar_t FoldCase(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Text that leaves the process as UTF-8 must come back unchanged: no lone surrogates, no values
// beyond the Unicode range.
bool IsStorableText(std::wstring_view text) {
  // A lone surrogate either fails the UTF-8 round trip or comes back changed, so either way it is
  // refused.
  std::wstring back;
  return TryFromUtf8(ToUtf8(text), back) && back == text;
}

constexpr std::pair<PropertyType, std::wstring_view> kTypeNames[] = {
    {PropertyType::Boolean, L"Boolean"}, {PropertyType::Int32, L"Int32"},   {PropertyType::UInt32, L"UInt32"},
    {PropertyType::Int64, L"Int64"},     {PropertyType::Single, L"Single"}, {PropertyType::Double, L"Double"},
    {PropertyType::String, L"String"},
};

}  // namespace

PropertyType SettingTypeOf(const SettingValue& value) { return PropertyValue(value).Type(); }

std::wstring_view SettingTypeName(PropertyType type) {
  for (const auto& [t, name] : kTypeNames)
    if (t == type) return name;
  return L"Unknown";
}

// Matching ignores case, so "boolean" yields PropertyType::Boolean.
std::optional<PropertyType> SettingTypeFromName(std::wstring_view name) {
  for (const auto& [t, known] : kTypeNames)
    if (EqualsIgnoreCase(known, name)) return t;
  return std::nullopt;
}

// Equivalent keys such as "Abc" and "aBC" share one map slot, which keeps the spelling inserted
// first.
bool SettingNameLess::operator()(std::wstring_view a, std::wstring_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](wchar_t x, wchar_t y) { return FoldCase(x) < FoldCase(y); });
}

// Unlike a container name, an empty key passes.
std::wstring CheckSettingKey(std::wstring_view key) {
  if (const std::size_t units = Utf16Length(key); units > kMaxSettingNameLength)
    return fmt::format(L"a setting name has at most {} UTF-16 units, this one has {}", kMaxSettingNameLength, units);
  if (!IsStorableText(key)) return L"a setting name must be valid Unicode text";
  return {};
}

std::wstring CheckContainerName(std::wstring_view name) {
  if (name.empty()) return L"a container name must not be empty";
  if (const std::size_t units = Utf16Length(name); units > kMaxSettingNameLength)
    return fmt::format(L"a container name has at most {} UTF-16 units, this one has {}", kMaxSettingNameLength, units);
  if (!IsStorableText(name)) return L"a container name must be valid Unicode text";
  return {};
}

std::wstring CheckSettingValue(const SettingValue& value) {
  if (const auto* text = std::get_if<std::wstring>(&value)) {
    // Two bytes per UTF-16 unit plus a terminator: 4095 units take 8192 bytes and pass, while 4096
    // take 8194 and fail.
    const std::size_t bytes = (Utf16Length(*text) + 1) * 2;
    if (bytes > kMaxSettingValueBytes)
      return fmt::format(L"a setting's value takes at most {} bytes, this text takes {}", kMaxSettingValueBytes, bytes);
    if (!IsStorableText(*text)) return L"a setting's text must be valid Unicode text";
  }
  // Values that are not text pass every check.
  return {};
}

}  // namespace pal
