// The Windows Installer database as the machine describes it (read-only): related products by upgrade
// code, in the installer's order, and product information by property name. Any thread.
#pragma once

#include "platform/runtime/Errors.h"
#include "platform/win32/SystemFiles.h"

namespace pal {

constexpr wchar_t INSTALLPROPERTY_VERSIONSTRING[] = L"VersionString";
// A product code: a braced GUID of 38 characters and its terminator.
constexpr DWORD kProductCodeBufferLength = 39;

// The product code of the iProductIndex-th product related to the upgrade code, into lpProductBuf
// (at least kProductCodeBufferLength characters). Answers ERROR_SUCCESS, ERROR_NO_MORE_ITEMS when
// there is no such product, or ERROR_INVALID_PARAMETER.
UINT MsiEnumRelatedProductsW(const wchar_t* lpUpgradeCode, DWORD dwReserved, DWORD iProductIndex,
                             wchar_t* lpProductBuf);

// A property of an installed product into lpValueBuf (*pcchValueBuf characters). On success
// *pcchValueBuf receives the length (without the terminator). A buffer too small for the value and its
// terminator gives ERROR_MORE_DATA, the value cut to fit, and the full length in *pcchValueBuf. Other
// answers: ERROR_UNKNOWN_PRODUCT, ERROR_UNKNOWN_PROPERTY, ERROR_INVALID_PARAMETER.
UINT MsiGetProductInfoW(const wchar_t* szProduct, const wchar_t* szAttribute, wchar_t* lpValueBuf, DWORD* pcchValueBuf);

}  // namespace pal
