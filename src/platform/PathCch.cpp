/*
 * Removes a path's extension in place by writing a NUL over the last dot, but only when that dot
 * lies after the last backslash or slash.
 */
#include "platform/PathCch.h"

#include <string_view>

namespace pal {

HRESULT PathCchRemoveExtension(wchar_t* path, std::size_t size) {
  if (path == nullptr || size == 0 || size > PATHCCH_MAX_CCH) return E_INVALIDARG;
  const std::wstring_view window(path, size);
  const auto length = window.find(L'\0');
  if (length == std::wstring_view::npos) return E_INVALIDARG;
  const std::wstring_view text = window.substr(0, length);
  const auto lastPartStart = text.find_last_of(L"\\/");
  // "C:\a.b\c" has its last dot before the last separator and gives S_FALSE; "C:\a\c.txt" becomes
  // "C:\a\c".
  const auto dot = text.rfind(L'.');
  if (dot == std::wstring_view::npos || (lastPartStart != std::wstring_view::npos && dot < lastPartStart))
    return S_FALSE;
  path[dot] = L'\0';
  return S_OK;
}

}  // namespace pal
