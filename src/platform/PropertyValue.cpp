/*
 * Maps between PropertyType numbers, their names and the variant held by a boxed value. kNames is
 * indexed by the PropertyType number, with Empty at 0.
 */
#include "platform/PropertyValue.h"

#include <array>

#include "platform/Text.h"

namespace pal {
namespace {

constexpr std::array<std::wstring_view, 13> kNames = {L"Empty",  L"UInt8",  L"Int16",  L"UInt16", L"Int32",
                                                      L"UInt32", L"Int64",  L"UInt64", L"Single", L"Double",
                                                      L"Char16", L"Boolean", L"String"};

}  // namespace

// Variant index 0 (uint8_t) becomes 1 (UInt8), and index 11 (std::wstring) becomes 12 (String).
PropertyType TypeOf(const PropertyData& data) { return static_cast<PropertyType>(data.index() + 1); }

std::wstring_view PropertyTypeName(PropertyType type) {
  const auto index = static_cast<std::size_t>(type);
  // A negative number turns into a huge index when cast, so it and 13 or above both give
  // "Unknown".
  return index < kNames.size() ? kNames[index] : std::wstring_view(L"Unknown");
}

std::optional<PropertyType> PropertyTypeFromName(std::wstring_view name) {
  // Starts at 1, so "Empty" is never matched.
  for (std::size_t i = 1; i < kNames.size(); ++i) {
    if (EqualsIgnoreCase(kNames[i], name)) return static_cast<PropertyType>(i);
  }
  return std::nullopt;
}

// dynamic_cast gives null both for a null object and for any other object type.
const PropertyValue* AsPropertyValue(const InspectablePtr& object) {
  return dynamic_cast<const PropertyValue*>(object.get());
}

}  // namespace pal
