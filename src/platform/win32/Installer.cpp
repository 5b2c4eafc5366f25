/*
 * Answers Windows Installer queries from the machine's installerProducts list, in its order.
 * Related products are matched by upgrade code and picked by index. Product information is matched
 * by product code and then looked up by attribute name. Codes compare ignoring letter case and
 * must be braced GUIDs, which is checked before the machine is read.
 */
#include "platform/win32/Installer.h"

#include <algorithm>
#include <string>

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

// Accepts exactly 38 characters: braces at 0 and 37, dashes at 9, 14, 19 and 24, and hex digits of
// either case everywhere else.
bool IsBracedGuid(const wchar_t* text) {
  if (text == nullptr) return false;
  const std::wstring_view v(text);
  if (v.size() != 38 || v.front() != L'{' || v.back() != L'}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const wchar_t c = v[i];
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
    if (dash ? c != L'-' : !hex) return false;
  }
  return true;
}

}  // namespace

UINT MsiEnumRelatedProductsW(const wchar_t* lpUpgradeCode, DWORD dwReserved, DWORD iProductIndex,
                             wchar_t* lpProductBuf) {
  if (!IsBracedGuid(lpUpgradeCode) || dwReserved != 0 || lpProductBuf == nullptr) return ERROR_INVALID_PARAMETER;
  const auto machine = CurrentMachine();
  DWORD index = 0;
  for (const auto& product : machine->installerProducts) {
    if (!EqualsIgnoreCase(product.upgradeCode, lpUpgradeCode)) continue;
    // index counts only matching products and is compared before it grows, so iProductIndex 0
    // gives the first match and 1 gives the second.
    if (index++ == iProductIndex) {
      std::copy(product.productCode.begin(), product.productCode.end(), lpProductBuf);
      lpProductBuf[product.productCode.size()] = L'\0';
      return ERROR_SUCCESS;
    }
  }
  return ERROR_NO_MORE_ITEMS;
}

UINT MsiGetProductInfoW(const wchar_t* szProduct, const wchar_t* szAttribute, wchar_t* lpValueBuf,
                        DWORD* pcchValueBuf) {
  if (!IsBracedGuid(szProduct) || szAttribute == nullptr || (lpValueBuf != nullptr && pcchValueBuf == nullptr))
    return ERROR_INVALID_PARAMETER;
  const auto machine = CurrentMachine();
  const auto product = std::find_if(machine->installerProducts.begin(), machine->installerProducts.end(),
                                    [&](const auto& p) { return EqualsIgnoreCase(p.productCode, szProduct); });
  if (product == machine->installerProducts.end()) return ERROR_UNKNOWN_PRODUCT;
  const auto property = product->properties.find(szAttribute);
  if (property == product->properties.end()) return ERROR_UNKNOWN_PROPERTY;
  const std::wstring& value = property->second;
  if (pcchValueBuf == nullptr) return ERROR_SUCCESS;
  const DWORD capacity = *pcchValueBuf;
  *pcchValueBuf = static_cast<DWORD>(value.size());
  if (lpValueBuf == nullptr) return ERROR_SUCCESS;
  // capacity includes the terminator. A 5-character value with capacity 5 answers ERROR_MORE_DATA
  // with 4 characters and a terminator; capacity 6 copies it whole; capacity 0 writes nothing but
  // still answers ERROR_MORE_DATA.
  if (capacity <= value.size()) {
    if (capacity > 0) {
      std::copy_n(value.begin(), capacity - 1, lpValueBuf);
      lpValueBuf[capacity - 1] = L'\0';
    }
    return ERROR_MORE_DATA;
  }
  std::copy(value.begin(), value.end(), lpValueBuf);
  lpValueBuf[value.size()] = L'\0';
  return ERROR_SUCCESS;
}

}  // namespace pal
