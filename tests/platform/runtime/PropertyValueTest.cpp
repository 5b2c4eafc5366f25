// Boxed values: unboxing is strict about the type.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/PropertyValue.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::HrOf;

// TryUnbox succeeds only for the exact type that was boxed: neither an int nor the text "true" is
// a bool, a float does not widen to double, and a null ObjectPtr gives nullopt.
TEST(PropertyValue, UnboxingIsStrictAboutTheType) {
  EXPECT_EQ(TryUnbox<bool>(Box(true)), true);
  EXPECT_EQ(TryUnbox<bool>(Box(1)), std::nullopt);
  EXPECT_EQ(TryUnbox<bool>(Box(L"true")), std::nullopt);
  EXPECT_EQ(TryUnbox<double>(Box(1.5f)), std::nullopt);
  EXPECT_EQ(TryUnbox<float>(Box(1.5f)), 1.5f);
  EXPECT_EQ(TryUnbox<std::wstring>(ObjectPtr()), std::nullopt);
  // Unbox throws E_NOINTERFACE where TryUnbox gives nullopt, even between int32 and uint32.
  EXPECT_EQ(HrOf([] { Unbox<std::int32_t>(Box(std::uint32_t{1})); }), E_NOINTERFACE);
  EXPECT_EQ(TryAs<PropertyValue>(Box(std::int64_t{5}))->Type(), PropertyType::Int64);
}
