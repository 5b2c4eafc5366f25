// The contents of a package's local settings as one value: the typed values of a container and its
// named sub-containers. Names compare ignoring letter case and keep the case they were first given,
// as the platform's store does. A plain value type; the store hands out copies.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/PropertyValue.h"

namespace pal {

// A stored value: one of the boxed types, kept with its exact type.
using SettingValue = PropertyValue::Value;

PropertyType SettingTypeOf(const SettingValue& value);
// "Boolean", "Int32", "UInt32", "Int64", "Single", "Double", "String"; and back, ignoring letter case.
std::wstring_view SettingTypeName(PropertyType type);
std::optional<PropertyType> SettingTypeFromName(std::wstring_view name);

struct SettingNameLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const;
};

struct SettingsNode {
  std::map<std::wstring, SettingValue, SettingNameLess> values;
  std::map<std::wstring, SettingsNode, SettingNameLess> containers;
};

// The platform's limits: a name is at most 255 characters, containers nest at most 32 deep, and one
// value takes at most 8 KB (a text counts two bytes a UTF-16 unit plus its terminator). The platform's
// characters are UTF-16 units, so a character beyond U+FFFF counts two everywhere here.
constexpr std::size_t kMaxSettingNameLength = 255;
constexpr std::size_t kMaxContainerDepth = 32;
constexpr std::size_t kMaxSettingValueBytes = 8192;

// Why a key, a container name or a value cannot be stored; empty when it can.
std::wstring CheckSettingKey(std::wstring_view key);
std::wstring CheckContainerName(std::wstring_view name);
std::wstring CheckSettingValue(const SettingValue& value);

}  // namespace pal
