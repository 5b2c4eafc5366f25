// Known folders of the shell. The machine-wide program-data folder (FOLDERID_ProgramData) is the folder
// "ProgramData" under the data root; the machine can make its query fail. Any thread.
#pragma once

#include "platform/process/Com.h"
#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

// {62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}
constexpr GUID FOLDERID_ProgramData{0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};

// The folder's path in one allocation that the caller releases with CoTaskMemFree in every case (null on
// failure). The folder need not exist yet. An unknown folder id answers HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
HRESULT SHGetKnownFolderPath(const GUID& folderId, DWORD flags, HANDLE token, wchar_t** path);
void CoTaskMemFree(void* memory);

}  // namespace pal
