/*
 * Tests the installer queries against the product list of a scoped machine.
 * MsiEnumRelatedProductsW walks the products that share an upgrade code, in list order, by index.
 * MsiGetProductInfoW copies a product's property into a caller buffer, following the buffer-length
 * rules checked below.
 */
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "platform/win32/Installer.h"

using namespace pal;

namespace {

constexpr wchar_t kUpgrade[] = L"{5B7E2C94-D31F-4A68-9E05-7C8A1F3B6D20}";
constexpr wchar_t kFirst[] = L"{11111111-2222-3333-4444-555555555555}";
constexpr wchar_t kSecond[] = L"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// The middle product has a different upgrade code. It is skipped, so index 1 yields kSecond.
Machine MachineWithProducts() {
  Machine m = DefaultMachine();
  m.installerProducts = {
      {kFirst, kUpgrade, {{L"VersionString", L"12.13.0"}}},
      {L"{99999999-2222-3333-4444-555555555555}", L"{00000000-0000-0000-0000-000000000000}", {}},
      {kSecond, kUpgrade, {}},
  };
  return m;
}

}  // namespace

TEST(Installer, RelatedProductsComeInTheInstallersOrder) {
  ScopedMachine machine(MachineWithProducts());
  // The buffer is sized by kProductCodeBufferLength.
  wchar_t code[kProductCodeBufferLength] = {};
  ASSERT_EQ(MsiEnumRelatedProductsW(kUpgrade, 0, 0, code), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(code), kFirst);
  ASSERT_EQ(MsiEnumRelatedProductsW(kUpgrade, 0, 1, code), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(code), kSecond);
  // Index 2 is past the two related products.
  EXPECT_EQ(MsiEnumRelatedProductsW(kUpgrade, 0, 2, code), ERROR_NO_MORE_ITEMS);
  // The second argument is the reserved one, and any nonzero value is refused.
  EXPECT_EQ(MsiEnumRelatedProductsW(kUpgrade, 1, 0, code), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MsiEnumRelatedProductsW(L"not a guid", 0, 0, code), ERROR_INVALID_PARAMETER);
}

TEST(Installer, ProductInformationHonoursTheBufferLength) {
  ScopedMachine machine(MachineWithProducts());
  wchar_t buffer[8] = {};
  // count goes in as characters including the terminator. On success it comes back as the length
  // without the terminator, 7.
  DWORD count = 8;  // "12.13.0" and its terminator fit exactly
  ASSERT_EQ(MsiGetProductInfoW(kFirst, INSTALLPROPERTY_VERSIONSTRING, buffer, &count), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(buffer), L"12.13.0");
  EXPECT_EQ(count, 7u);
  count = 7;
  // Seven characters leave no room for the terminator, so the call fails, and count still reports
  // the 7 characters needed.
  EXPECT_EQ(MsiGetProductInfoW(kFirst, INSTALLPROPERTY_VERSIONSTRING, buffer, &count), ERROR_MORE_DATA);
  EXPECT_EQ(count, 7u);
  count = 8;
  // kSecond has no properties, and a product that is not listed is unknown.
  EXPECT_EQ(MsiGetProductInfoW(kSecond, INSTALLPROPERTY_VERSIONSTRING, buffer, &count), ERROR_UNKNOWN_PROPERTY);
  EXPECT_EQ(
      MsiGetProductInfoW(L"{00000000-0000-0000-0000-000000000001}", INSTALLPROPERTY_VERSIONSTRING, buffer, &count),
      ERROR_UNKNOWN_PRODUCT);
}
