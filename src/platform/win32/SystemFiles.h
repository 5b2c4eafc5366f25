// The system directory and the files in it, as the machine describes them. Windows paths here are
// texts, never files of this machine.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/process/PathCch.h"
#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;

// Copies the system directory into lpBuffer (uSize characters). Answers the length copied (without
// the terminator); when the buffer is too small, the size needed (with the terminator); 0 on failure.
UINT GetSystemDirectoryW(wchar_t* lpBuffer, UINT uSize);

// The attributes of a file or folder of the system directory; INVALID_FILE_ATTRIBUTES (and the last
// error ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND) for anything else.
DWORD GetFileAttributesW(const wchar_t* lpFileName);

}  // namespace pal
