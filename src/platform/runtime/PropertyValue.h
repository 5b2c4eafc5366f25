// Boxed values: a Boolean, number or string carried as a runtime object (the platform's PropertyValue),
// with its exact type kept. Unboxing is strict: an Int32 does not read as a Boolean or a Double.
// Immutable once made, so any thread may read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/runtime/Inspectable.h"

namespace pal {

// The platform's PropertyType numbers for the kinds boxed here.
enum class PropertyType : int {
  Empty = 0,
  Int32 = 4,
  UInt32 = 5,
  Int64 = 6,
  Single = 8,
  Double = 9,
  Boolean = 11,
  String = 12,
};

class PropertyValue final : public IInspectable {
 public:
  using Value = std::variant<bool, std::int32_t, std::uint32_t, std::int64_t, float, double, std::wstring>;

  explicit PropertyValue(Value value) : value_(std::move(value)) {}

  static ObjectPtr CreateBoolean(bool v) { return std::make_shared<PropertyValue>(v); }
  static ObjectPtr CreateInt32(std::int32_t v) { return std::make_shared<PropertyValue>(v); }
  static ObjectPtr CreateUInt32(std::uint32_t v) { return std::make_shared<PropertyValue>(v); }
  static ObjectPtr CreateInt64(std::int64_t v) { return std::make_shared<PropertyValue>(v); }
  static ObjectPtr CreateSingle(float v) { return std::make_shared<PropertyValue>(v); }
  static ObjectPtr CreateDouble(double v) { return std::make_shared<PropertyValue>(v); }
  static ObjectPtr CreateString(std::wstring v) { return std::make_shared<PropertyValue>(std::move(v)); }

  PropertyType Type() const;
  const Value& Get() const { return value_; }
  std::wstring GetRuntimeClassName() const override { return L"Windows.Foundation.IReference"; }

 private:
  Value value_;
};

// The value boxed in object when it is exactly a T; nothing for null, other objects and other types.
template <typename T>
std::optional<T> TryUnbox(const ObjectPtr& object) {
  auto boxed = TryAs<PropertyValue>(object);
  if (!boxed) return std::nullopt;
  if (auto* v = std::get_if<T>(&boxed->Get())) return *v;
  return std::nullopt;
}

// As TryUnbox, but anything else is E_NOINTERFACE (the platform's failed cast of a reference).
template <typename T>
T Unbox(const ObjectPtr& object) {
  if (auto v = TryUnbox<T>(object)) return *v;
  throw HResultError(E_NOINTERFACE, L"the object is not a boxed value of the expected type");
}

template <typename T>
T UnboxOr(const ObjectPtr& object, T fallback) {
  if (auto v = TryUnbox<T>(object)) return *v;
  return fallback;
}

// Boxes a value of one of the supported types (string literals box as String).
inline ObjectPtr Box(bool v) { return PropertyValue::CreateBoolean(v); }
inline ObjectPtr Box(std::int32_t v) { return PropertyValue::CreateInt32(v); }
inline ObjectPtr Box(std::uint32_t v) { return PropertyValue::CreateUInt32(v); }
inline ObjectPtr Box(std::int64_t v) { return PropertyValue::CreateInt64(v); }
inline ObjectPtr Box(float v) { return PropertyValue::CreateSingle(v); }
inline ObjectPtr Box(double v) { return PropertyValue::CreateDouble(v); }
inline ObjectPtr Box(std::wstring v) { return PropertyValue::CreateString(std::move(v)); }
inline ObjectPtr Box(const wchar_t* v) { return PropertyValue::CreateString(v); }

}  // namespace pal
