/*
 * Answers only FOLDERID_ProgramData, as the ProgramData folder under the data root, unless the
 * machine sets a failure; flags and token are ignored.
 */
#include "platform/win32/KnownFolders.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"

namespace pal {

HRESULT SHGetKnownFolderPath(const GUID& folderId, DWORD /*flags*/, HANDLE /*token*/, wchar_t** path) {
  if (path == nullptr) return E_INVALIDARG;
  *path = nullptr;
  if (!(folderId == FOLDERID_ProgramData)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (const auto failure = CurrentMachine()->programDataFailure) return *failure;
  const std::wstring folder = FromUtf8((DataRoot() / "ProgramData").string());
  // malloc pairs with the free in CoTaskMemFree; both the size and the copy include the
  // terminator.
  auto* out = static_cast<wchar_t*>(std::malloc((folder.size() + 1) * sizeof(wchar_t)));
  if (out == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(out, folder.c_str(), folder.size() + 1);
  *path = out;
  return S_OK;
}

void CoTaskMemFree(void* memory) { std::free(memory); }

}  // namespace pal
