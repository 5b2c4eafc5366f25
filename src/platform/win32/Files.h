// File handles of the platform over real files: CreateFile2/CreateFileW, size, read, write; CloseHandle
// (KernelHandles.h) closes them and releases their lock. Paths are the platform's texts; a backslash
// separates components as a slash does. The share mode is honoured
// between every process that uses these calls through one advisory lock per file (flock): an open that
// shares both reading and writing holds it shared, any other open holds it exclusively, and an open that
// cannot get it fails at once with ERROR_SHARING_VIOLATION (no waiting). So a writer that shares nothing
// fails while another handle is open, and every other open fails while such a writer holds the file.
// Only regular files open; a folder or a special file answers ERROR_ACCESS_DENIED. Any thread; one
// handle is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"
#include "platform/win32/KernelHandles.h"

namespace pal {

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// Opens a link itself rather than what it points to: here, a link at the last component is refused.
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_DIRECTORY = 267;

struct LARGE_INTEGER {
  std::int64_t QuadPart;
};

// The platform's extended parameters of CreateFile2; only the flags are read here.
struct CREATEFILE2_EXTENDED_PARAMETERS {
  DWORD dwSize;
  DWORD dwFileAttributes;
  DWORD dwFileFlags;
  DWORD dwSecurityQosFlags;
  void* lpSecurityAttributes;
  HANDLE hTemplateFile;
};

// INVALID_HANDLE_VALUE on failure, with the last error. CREATE_ALWAYS and OPEN_ALWAYS on an existing file
// succeed with ERROR_ALREADY_EXISTS as the last error; a file is truncated only once its lock is held.
HANDLE CreateFile2(const wchar_t* fileName, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                   const CREATEFILE2_EXTENDED_PARAMETERS* parameters);
HANDLE CreateFileW(const wchar_t* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Reads up to bytesToRead bytes; *bytesRead is less only at the end of the file.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped);
BOOL FlushFileBuffers(HANDLE file);

// The stand-in's own: a handle over a descriptor that the caller opened (without blocking) and hands over,
// with the checks and the lock of CreateFile2 for the share mode. INVALID_HANDLE_VALUE, with the last error
// and the descriptor closed, when it is no regular file or the lock is taken.
HANDLE FileHandleFromDescriptor(int fd, DWORD shareMode);

// The stand-in's own: the descriptor under a file handle, or -1 (for the security calls of this platform).
int FileDescriptorOf(HANDLE file);

// The stand-in's own: a platform path as a path of this machine (backslashes become slashes).
std::string NativePath(const wchar_t* fileName);

// The Win32 error for an errno of a file call.
DWORD Win32ErrorFromErrno(int error);

}  // namespace pal
