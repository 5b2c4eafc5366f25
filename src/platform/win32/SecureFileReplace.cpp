#include "platform/win32/SecureFileReplace.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/ProcessIds.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FileDescriptor.h"
#include "platform/win32/Files.h"

namespace pal {
namespace {

DWORD LastErrno() { return Win32ErrorFromErrno(errno); }

// A folder that the writer may trust: a real folder of the administrators or of the writer itself that
// nobody else can write into (and so nobody else can replace what is in it).
bool IsTrustedFolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens the folder name in parent without following a link, creating it first when missing if create is
// set, and checks it.
DWORD OpenCheckedFolder(int parent, const std::string& name, bool create, FileDescriptor& out) {
  if (name.empty() || name == "." || name == "..") return ERROR_ACCESS_DENIED;
  if (create && ::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return LastErrno();
  FileDescriptor fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return ERROR_PATH_NOT_FOUND;
    return errno == ELOOP || errno == ENOTDIR ? ERROR_ACCESS_DENIED : LastErrno();
  }
  if (!IsTrustedFolder(fd.get())) return ERROR_ACCESS_DENIED;
  out = std::move(fd);
  return ERROR_SUCCESS;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The names this writer gives its temporary files in the folder: ".<file>.<pid>.new" for the unnamed file
// once named, and ".<file>.<pid>.<n>.tmp" where the file system has no unnamed files.
std::string TemporaryPrefix(const std::string& fileName) { return "." + fileName + "."; }

// The process id in a temporary name of this writer's pattern for fileName, or 0 for any other name.
pid_t WriterOfTemporary(const std::string& fileName, std::string_view name) {
  const std::string prefix = TemporaryPrefix(fileName);
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const auto pid = TakeDecimal(name);
  if (!pid || *pid <= 0) return 0;
  if (name == ".new") return *pid;
  if (!name.starts_with(".")) return 0;
  name.remove_prefix(1);
  if (!TakeDecimal(name) || name != ".tmp") return 0;
  return *pid;
}

// A writer killed between writing its temporary file and renaming it leaves the file behind, and nobody
// else would ever remove it. Removed here: a regular file of this writer's naming pattern whose process is
// gone, or that is older than any write takes (its process id has since been taken by another process).
// Another writer's file in use is never touched, and removing by name in the checked folder follows
// nothing.
void RemoveDeadWritersTemporaries(int folder, const std::string& fileName) {
  constexpr auto kStale = std::chrono::hours(1);
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = WriterOfTemporary(fileName, entry->d_name);
    if (pid == 0 || pid == ::getpid()) continue;  // ours are replaced where they are made
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool gone = ProcessHasEnded(pid);
    const auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (gone || GetClock().SystemNow() - modified > kStale) leftovers.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const auto& name : leftovers) ::unlinkat(folder, name.c_str(), 0);
}

// The new content in an unnamed file of the folder when the file system has them, else in a named one.
// name is set to the temporary name in the folder, or left empty for the unnamed file.
DWORD WriteTemporary(int folder, const std::string& fileName, std::string_view bytes, FileDescriptor& out,
                     std::string& name) {
  static std::atomic<unsigned> counter{0};
  FileDescriptor fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  name.clear();
  if (fd.get() < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return LastErrno();
    for (int attempt = 0; fd.get() < 0; ++attempt) {
      name = TemporaryPrefix(fileName) + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
      fd = FileDescriptor(::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644));
      if (fd.get() < 0 && (errno != EEXIST || attempt > 100)) return LastErrno();
    }
  }
  if (const int error = WriteAll(fd.get(), bytes)) return Win32ErrorFromErrno(error);
  if (::fsync(fd.get()) != 0) return LastErrno();
  out = std::move(fd);
  return ERROR_SUCCESS;
}

// Gives the unnamed file a name in the folder (linkat through /proc needs no privilege).
bool LinkUnnamed(int fd, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

DWORD Replace(int folder, const std::string& fileName, HANDLE held, std::string_view bytes) {
  // The file the writer read, if any: a regular file that no other handle has open.
  const int heldFd = held != nullptr ? FileDescriptorOf(held) : -1;
  if (held != nullptr && heldFd < 0) return ERROR_INVALID_HANDLE;
  struct stat heldStat {};
  if (heldFd >= 0) {
    if (::fstat(heldFd, &heldStat) != 0) return LastErrno();
    if (!S_ISREG(heldStat.st_mode)) return ERROR_ACCESS_DENIED;
    // Nothing changes for a handle that holds the lock exclusively; one that shares it must be alone.
    if (::flock(heldFd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : LastErrno();
  }
  // Whether the name in the folder is still what the writer read: the held file, or nothing. Another
  // writer may have renamed its file into place between the read and the lock, or created one.
  auto stillAsRead = [&]() -> DWORD {
    struct stat now {};
    if (::fstatat(folder, fileName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
      return errno != ENOENT ? LastErrno() : heldFd < 0 ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION;
    if (!S_ISREG(now.st_mode)) return ERROR_ACCESS_DENIED;
    return heldFd >= 0 && now.st_dev == heldStat.st_dev && now.st_ino == heldStat.st_ino ? ERROR_SUCCESS
                                                                                         : ERROR_SHARING_VIOLATION;
  };
  if (const DWORD error = stillAsRead(); error != ERROR_SUCCESS) return error;
  RemoveDeadWritersTemporaries(folder, fileName);

  FileDescriptor temporary;
  std::string temporaryName;
  if (const DWORD error = WriteTemporary(folder, fileName, bytes, temporary, temporaryName); error != ERROR_SUCCESS) {
    if (!temporaryName.empty()) ::unlinkat(folder, temporaryName.c_str(), 0);
    return error;
  }
  DWORD result = ERROR_SUCCESS;
  if (heldFd < 0) {
    // No file yet: a link never replaces, so of two writers that both found none only one succeeds.
    const bool linked = temporaryName.empty()
                            ? LinkUnnamed(temporary.get(), folder, fileName)
                            : ::linkat(folder, temporaryName.c_str(), folder, fileName.c_str(), 0) == 0;
    if (!linked) result = errno == EEXIST ? ERROR_SHARING_VIOLATION : LastErrno();
  } else {
    if (temporaryName.empty()) {
      temporaryName = TemporaryPrefix(fileName) + std::to_string(::getpid()) + ".new";
      ::unlinkat(folder, temporaryName.c_str(), 0);  // a leftover of an earlier process with our id
      if (!LinkUnnamed(temporary.get(), folder, temporaryName)) {
        const DWORD error = LastErrno();
        temporaryName.clear();
        return error;
      }
    }
    if (const DWORD error = stillAsRead(); error != ERROR_SUCCESS)
      result = error;
    else if (::renameat(folder, temporaryName.c_str(), folder, fileName.c_str()) == 0)
      temporaryName.clear();
    else
      result = LastErrno();
  }
  if (!temporaryName.empty()) ::unlinkat(folder, temporaryName.c_str(), 0);
  if (result == ERROR_SUCCESS) ::fsync(folder);
  return result;
}

// The folder that holds the file at path, opened through the checked folders (created when missing if
// create is set), and the file's name in it.
DWORD OpenFileFolder(std::wstring_view path, std::size_t checkedFolders, bool create, FileDescriptor& folder,
                     std::string& fileName) {
  const std::string native = NativePath(std::wstring(path).c_str());
  const auto parts = Components(native);
  if (parts.size() < checkedFolders + 1) return ERROR_PATH_NOT_FOUND;
  fileName = parts.back();
  if (fileName == "." || fileName == "..") return ERROR_ACCESS_DENIED;

  // The system's part of the path, above the checked folders.
  std::string prefix = native.starts_with("/") ? "/" : "";
  for (std::size_t i = 0; i + checkedFolders + 1 < parts.size(); ++i) prefix += parts[i] + "/";
  if (prefix.empty()) prefix = ".";
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(prefix, ec);
  }
  folder = FileDescriptor(::open(prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : LastErrno();

  for (std::size_t i = parts.size() - 1 - checkedFolders; i + 1 < parts.size(); ++i) {
    FileDescriptor next;
    if (const DWORD error = OpenCheckedFolder(folder.get(), parts[i], create, next); error != ERROR_SUCCESS)
      return error;
    folder = std::move(next);
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD OpenFileSecurely(std::wstring_view path, std::size_t checkedFolders, HANDLE* file) {
  *file = nullptr;
  FileDescriptor folder;
  std::string fileName;
  if (const DWORD error = OpenFileFolder(path, checkedFolders, false, folder, fileName); error != ERROR_SUCCESS)
    return error;
  // Refused by its name's entry before any open: a link, a device or a pipe is never opened at all.
  struct stat entry {};
  if (::fstatat(folder.get(), fileName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : LastErrno();
  if (!S_ISREG(entry.st_mode)) return ERROR_ACCESS_DENIED;
  // The checked folder lets nobody else swap the entry meanwhile; these flags hold even if it did.
  const int fd = ::openat(folder.get(), fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENXIO ? ERROR_ACCESS_DENIED : LastErrno();
  const HANDLE handle = FileHandleFromDescriptor(fd, 0);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  *file = handle;
  return ERROR_SUCCESS;
}

DWORD ReplaceFileSecurely(std::wstring_view path, std::size_t checkedFolders, HANDLE held, std::string_view bytes) {
  FileDescriptor folder;
  std::string fileName;
  if (const DWORD error = OpenFileFolder(path, checkedFolders, true, folder, fileName); error != ERROR_SUCCESS)
    return error;
  return Replace(folder.get(), fileName, held, bytes);
}

}  // namespace pal
