/*
 * Reports which of the boxed variant's alternatives is held, as the platform's PropertyType
 * number, by visiting the variant once.
 */
#include "platform/runtime/PropertyValue.h"

namespace pal {

PropertyType PropertyValue::Type() const {
  // Each lambda branch is chosen at compile time for one alternative, so Type never returns
  // PropertyType::Empty.
  return std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The final else is reached only for std::wstring, the last of the seven alternatives.
        if constexpr (std::is_same_v<T, bool>)
          return PropertyType::Boolean;
        else if constexpr (std::is_same_v<T, std::int32_t>)
          return PropertyType::Int32;
        else if constexpr (std::is_same_v<T, std::uint32_t>)
          return PropertyType::UInt32;
        else if constexpr (std::is_same_v<T, std::int64_t>)
          return PropertyType::Int64;
        else if constexpr (std::is_same_v<T, float>)
          return PropertyType::Single;
        else if constexpr (std::is_same_v<T, double>)
          return PropertyType::Double;
        else
          return PropertyType::String;
      },
      value_);
}

}  // namespace pal
