// Boxed scalar values (the platform's PropertyValue) and the typed view of a boxed value (its
// IReference<T>): a value boxed as one type is never seen as another, so an Int32 is no Single.
// Boxed values are immutable and may be shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/Inspectable.h"

namespace pal {

// The platform's PropertyType numbers for the scalar types that a boxed value can hold.
enum class PropertyType : std::int32_t {
  Empty = 0,
  UInt8 = 1,
  Int16 = 2,
  UInt16 = 3,
  Int32 = 4,
  UInt32 = 5,
  Int64 = 6,
  UInt64 = 7,
  Single = 8,
  Double = 9,
  Char16 = 10,
  Boolean = 11,
  String = 12,
};

// The value of a boxed scalar; the alternative's index is its PropertyType minus one.
using PropertyData = std::variant<std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t, std::int64_t,
                                  std::uint64_t, float, double, char16_t, bool, std::wstring>;

PropertyType TypeOf(const PropertyData& data);
// "Boolean", "Int32", ...; and back, ignoring letter case (nullopt for an unknown name or Empty).
std::wstring_view PropertyTypeName(PropertyType type);
std::optional<PropertyType> PropertyTypeFromName(std::wstring_view name);

class PropertyValue final : public IInspectable {
 public:
  explicit PropertyValue(PropertyData data) : data_(std::move(data)) {}

  PropertyType Type() const { return TypeOf(data_); }
  const PropertyData& Data() const { return data_; }

  static InspectablePtr Create(PropertyData data) { return std::make_shared<PropertyValue>(std::move(data)); }
  static InspectablePtr CreateBoolean(bool v) { return Create(v); }
  static InspectablePtr CreateUInt8(std::uint8_t v) { return Create(v); }
  static InspectablePtr CreateInt16(std::int16_t v) { return Create(v); }
  static InspectablePtr CreateUInt16(std::uint16_t v) { return Create(v); }
  static InspectablePtr CreateInt32(std::int32_t v) { return Create(v); }
  static InspectablePtr CreateUInt32(std::uint32_t v) { return Create(v); }
  static InspectablePtr CreateInt64(std::int64_t v) { return Create(v); }
  static InspectablePtr CreateUInt64(std::uint64_t v) { return Create(v); }
  static InspectablePtr CreateSingle(float v) { return Create(v); }
  static InspectablePtr CreateDouble(double v) { return Create(v); }
  static InspectablePtr CreateChar16(char16_t v) { return Create(v); }
  static InspectablePtr CreateString(std::wstring v) { return Create(std::move(v)); }

 private:
  PropertyData data_;
};

// The boxed value of an object, or null when the object is null or not a boxed scalar.
const PropertyValue* AsPropertyValue(const InspectablePtr& object);

// The IReference<T> view: the value when the object is a value boxed as exactly T, else nullopt.
template <typename T>
std::optional<T> TryUnbox(const InspectablePtr& object) {
  static_assert(std::is_constructible_v<PropertyData, T>, "not a boxable scalar type");
  if (const PropertyValue* boxed = AsPropertyValue(object)) {
    if (const T* value = std::get_if<T>(&boxed->Data())) return *value;
  }
  return std::nullopt;
}

}  // namespace pal
