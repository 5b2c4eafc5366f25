/*
 * Builds platform file handles over POSIX descriptors. Open turns access and disposition into open
 * flags and opens without blocking. Adopt then checks that the descriptor is a regular file, takes
 * the flock the share mode asks for, truncates only after that lock is held, makes reads and
 * writes blocking, and registers a FileObject in the live set and the kernel-handle table. The
 * close callback unregisters it, closes the descriptor and frees the object. Every call here that
 * takes a handle looks it up in the live set first and sets the last error on each failure.
 */
#include "platform/win32/Files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/runtime/FileDescriptor.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

struct FileObject {
  int fd = -1;
};

// The handles handed out, so that a stray or closed handle is refused rather than followed.
struct OpenFiles {
  std::mutex mutex;
  std::unordered_set<FileObject*> live;  // guarded by mutex
};

// A function-local static, so the set exists on first use whatever order other statics start in.
OpenFiles& Files() {
  static OpenFiles files;
  return files;
}

// The handle is only compared as a pointer until it is found in the live set; a closed handle was
// erased by its close callback and gives null.
FileObject* Lookup(HANDLE handle) {
  auto& files = Files();
  std::lock_guard lock(files.mutex);
  auto* object = static_cast<FileObject*>(handle);
  return files.live.contains(object) ? object : nullptr;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Makes a handle of an open descriptor (owned from here on, closed on failure): a regular file only, locked
// as the share mode says.
HANDLE Adopt(int fd, DWORD share, bool truncate) {
  // Adopt owns the descriptor from entry, so every failure before registration closes it.
  auto fail = [fd](DWORD error) {
    ::close(fd);
    return Fail(error);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(Win32ErrorFromErrno(errno));
  if (!S_ISREG(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  // Only both share bits give a shared lock. With share 3 (read and write) two handles coexist;
  // with share 1 (read only) the lock is exclusive, so even two such readers exclude each other.
  // FILE_SHARE_DELETE plays no part.
  const bool sharesAll = (share & (FILE_SHARE_READ | FILE_SHARE_WRITE)) == (FILE_SHARE_READ | FILE_SHARE_WRITE);
  // LOCK_NB makes a held lock fail at once; EWOULDBLOCK becomes ERROR_SHARING_VIOLATION.
  if (::flock(fd, (sharesAll ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
    return fail(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : Win32ErrorFromErrno(errno));
  // Truncating only after the lock keeps a file that another handle holds from being emptied by an
  // open that then fails.
  if (truncate && ::ftruncate(fd, 0) != 0) return fail(Win32ErrorFromErrno(errno));
  // Reads and writes block as on the platform; the open itself never waited (a pipe at the path).
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto* object = new FileObject{fd};
  {
    auto& files = Files();
    std::lock_guard lock(files.mutex);
    files.live.insert(object);
  }
  // The callback erases the object from the live set before the descriptor is closed and the
  // object freed.
  AddKernelHandle(object, [object] {
    {
      auto& files = Files();
      std::lock_guard lock(files.mutex);
      files.live.erase(object);
    }
    ::close(object->fd);
    delete object;
  });
  // The handle is the FileObject pointer itself.
  return object;
}

HANDLE Open(const wchar_t* fileName, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  // A null or empty name fails with ERROR_PATH_NOT_FOUND before the file system is touched.
  if (fileName == nullptr || *fileName == L'\0') return Fail(ERROR_PATH_NOT_FOUND);
  const bool read = (access & GENERIC_READ) != 0;
  const bool write = (access & GENERIC_WRITE) != 0;
  // With neither GENERIC_READ nor GENERIC_WRITE the file opens read-only. O_NONBLOCK keeps the
  // open from waiting on a pipe at the path; Adopt clears it again.
  int oflags = O_CLOEXEC | O_NONBLOCK | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  bool truncate = false;
  // Truncation is not done with O_TRUNC but recorded and left to Adopt, so that it follows the
  // lock.
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
      oflags |= O_CREAT;
      truncate = true;
      break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default: return Fail(ERROR_INVALID_PARAMETER);
  }
  // Truncating needs write access: TRUNCATE_EXISTING with GENERIC_READ alone fails with
  // ERROR_INVALID_PARAMETER.
  if (truncate && !write) return Fail(ERROR_INVALID_PARAMETER);
  // With O_NOFOLLOW a link at the last component fails with ELOOP, which maps to
  // ERROR_ACCESS_DENIED.
  if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) oflags |= O_NOFOLLOW;
  const std::string path = NativePath(fileName);
  // Only these two report whether the file was there before.
  const bool existed =
      (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) && ::access(path.c_str(), F_OK) == 0;
  // Existence was checked before this open, because O_CREAT would otherwise make the file exist.
  const int fd = ::open(path.c_str(), oflags, 0644);
  if (fd < 0) return Fail(Win32ErrorFromErrno(errno));
  const HANDLE handle = Adopt(fd, share, truncate);
  // On failure the last error set by Adopt stays in place.
  if (handle != INVALID_HANDLE_VALUE)
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
  return handle;
}

}  // namespace

HANDLE FileHandleFromDescriptor(int fd, DWORD share) {
  // A negative descriptor is refused and nothing is closed; otherwise Adopt owns it and never
  // truncates.
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  const HANDLE handle = Adopt(fd, share, false);
  if (handle != INVALID_HANDLE_VALUE) SetLastError(ERROR_SUCCESS);
  return handle;
}

std::string NativePath(const wchar_t* fileName) {
  // A null name gives an empty path; for example L"C:\\a\\b.txt" becomes "C:/a/b.txt".
  std::string path = ToUtf8(fileName == nullptr ? std::wstring_view() : std::wstring_view(fileName));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    // Any errno not listed maps to ERROR_INVALID_PARAMETER.
    default: return ERROR_INVALID_PARAMETER;
  }
}

HANDLE CreateFile2(const wchar_t* fileName, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                   const CREATEFILE2_EXTENDED_PARAMETERS* parameters) {
  // Null parameters mean no flags.
  return Open(fileName, desiredAccess, shareMode, creationDisposition, parameters ? parameters->dwFileFlags : 0);
}

HANDLE CreateFileW(const wchar_t* fileName, DWORD desiredAccess, DWORD shareMode, void* /*securityAttributes*/,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  // The security attributes and template are ignored; of flagsAndAttributes, Open only looks at
  // FILE_FLAG_OPEN_REPARSE_POINT.
  return Open(fileName, desiredAccess, shareMode, creationDisposition, flagsAndAttributes);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  auto* object = Lookup(file);
  if (object == nullptr || size == nullptr) {
    SetLastError(object == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st {};
  if (::fstat(object->fd, &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // The size comes from fstat on the descriptor, so it includes writes made through any handle to
  // the file.
  size->QuadPart = st.st_size;
  return TRUE;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* /*overlapped*/) {
  auto* object = Lookup(file);
  if (object == nullptr || (buffer == nullptr && bytesToRead != 0)) {
    SetLastError(object == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  // Partial reads are repeated until bytesToRead is reached or read returns 0 at the end; asking
  // 10 bytes with 4 left returns TRUE with *bytesRead 4.
  while (total < bytesToRead) {
    const ssize_t n = ::read(object->fd, static_cast<char*>(buffer) + total, bytesToRead - total);
    // An interrupted read is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      // On an error, the bytes already read are still reported.
      if (bytesRead != nullptr) *bytesRead = total;
      return FALSE;
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (bytesRead != nullptr) *bytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* /*overlapped*/) {
  auto* object = Lookup(file);
  if (object == nullptr || (buffer == nullptr && bytesToWrite != 0)) {
    SetLastError(object == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::size_t written = 0;
  const int error = WriteAll(object->fd, std::string_view(static_cast<const char*>(buffer), bytesToWrite), &written);
  // The count WriteAll reports is passed back even when the write fails.
  if (bytesWritten != nullptr) *bytesWritten = static_cast<DWORD>(written);
  if (error != 0) {
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto* object = Lookup(file);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // fsync pushes the file's data to storage before TRUE is returned.
  if (::fsync(object->fd) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

int FileDescriptorOf(HANDLE file) {
  auto* object = Lookup(file);
  // An unknown or closed handle gives -1.
  return object != nullptr ? object->fd : -1;
}

}  // namespace pal
