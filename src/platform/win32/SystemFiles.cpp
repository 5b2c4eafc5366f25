/*
 * Answers the system directory, and whether a path names it or one of its files, from the current
 * machine's description alone; the file system is never consulted.
 */
#include "platform/win32/SystemFiles.h"

#include <algorithm>
#include <string>

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"

namespace pal {

UINT GetSystemDirectoryW(wchar_t* lpBuffer, UINT uSize) {
  const std::wstring& folder = CurrentMachine()->systemDirectory;
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  // needed counts the terminator: for a 19-character folder it is 20, and a 20-character buffer
  // receives the folder while the answer is 19.
  const auto needed = static_cast<UINT>(folder.size() + 1);
  // A null buffer counts as too small and answers the size to allocate.
  if (lpBuffer == nullptr || uSize < needed) return needed;
  std::copy(folder.begin(), folder.end(), lpBuffer);
  lpBuffer[folder.size()] = L'\0';
  return needed - 1;
}

DWORD GetFileAttributesW(const wchar_t* lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const auto machine = CurrentMachine();
  std::wstring_view path(lpFileName);
  const std::wstring_view folder = machine->systemDirectory;
  // Every comparison ignores case; the directory itself reports only the directory attribute.
  if (!folder.empty() && EqualsIgnoreCase(path, folder)) return FILE_ATTRIBUTE_DIRECTORY;
  const auto slash = path.find_last_of(L'\\');
  // Only a file directly in the system directory is known: the text before the last backslash must
  // equal the directory, so a deeper path, or one whose last separator is a slash, answers path
  // not found.
  if (folder.empty() || slash == std::wstring_view::npos || !EqualsIgnoreCase(path.substr(0, slash), folder)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::wstring_view name = path.substr(slash + 1);
  for (const auto& file : machine->systemDirectoryFiles) {
    // Any listed file reports the archive attribute alone.
    if (EqualsIgnoreCase(file, name)) return FILE_ATTRIBUTE_ARCHIVE;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_FILE_ATTRIBUTES;
}

}  // namespace pal
