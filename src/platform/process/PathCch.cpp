/*
 * In-place editing of NUL-terminated wide paths held in a caller's buffer: both functions first
 * find the NUL within size characters, then work only on the text before it.
 */
#include "platform/process/PathCch.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace pal {

HRESULT PathCchRemoveExtension(wchar_t* path, std::size_t size) {
  if (path == nullptr || size == 0 || size > PATHCCH_MAX_CCH) return E_INVALIDARG;
  const std::wstring_view window(path, size);
  const auto length = window.find(L'\0');
  if (length == std::wstring_view::npos) return E_INVALIDARG;
  const std::wstring_view text = window.substr(0, length);
  // A dot before the last separator lies in a folder name, so "a.b\c" has no extension and answers
  // S_FALSE, while "dir\file.txt" is cut to "dir\file".
  const auto lastPartStart = text.find_last_of(L"\\/");
  const auto dot = text.rfind(L'.');
  if (dot == std::wstring_view::npos || (lastPartStart != std::wstring_view::npos && dot < lastPartStart))
    return S_FALSE;
  path[dot] = L'\0';
  return S_OK;
}

HRESULT PathCchAppend(wchar_t* path, std::size_t size, const wchar_t* more) {
  if (path == nullptr || size == 0 || size > PATHCCH_MAX_CCH) return E_INVALIDARG;
  const std::wstring_view window(path, size);
  const auto length = window.find(L'\0');
  if (length == std::wstring_view::npos) return E_INVALIDARG;
  // Built in a copy so that the buffer stays untouched when the result is too long; e.g. "C:\a"
  // and "\b" join as "C:\a\b", and an empty path takes no separator.
  std::wstring joined(path, length);
  std::wstring_view tail = more != nullptr ? more : L"";
  while (!tail.empty() && (tail.front() == L'\\' || tail.front() == L'/')) tail.remove_prefix(1);
  if (!tail.empty()) {
    if (!joined.empty() && joined.back() != L'\\' && joined.back() != L'/') joined += L'\\';
    joined += tail;
  }
  if (joined.size() + 1 > size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  std::copy(joined.begin(), joined.end(), path);
  path[joined.size()] = L'\0';
  return S_OK;
}

}  // namespace pal
