#include "platform/storage/DurableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/process/ProcessIds.h"
#include "platform/runtime/FileDescriptor.h"

namespace pal {
namespace {

// The written temporary file flushed, closed and renamed over file; the descriptor is closed either way.
std::optional<FileStepFailure> CompleteTemporaryFile(int fd, const std::filesystem::path& file,
                                                     const std::filesystem::path& temp, std::string_view bytes) {
  std::optional<FileStepFailure> failure;
  if (const int error = WriteAll(fd, bytes)) failure = FileStepFailure{error, "cannot write", temp};
  if (!failure && ::fsync(fd) != 0) failure = FileStepFailure{errno, "cannot flush", temp};
  if (::close(fd) != 0 && !failure) failure = FileStepFailure{errno, "cannot close", temp};
  if (!failure && ::rename(temp.c_str(), file.c_str()) != 0) failure = FileStepFailure{errno, "cannot replace", file};
  return failure;
}

std::string TemporaryNamePrefix(const std::filesystem::path& file) { return file.filename().string() + ".tmp-"; }

// The writer's process id in what follows the prefix of a temporary name: "<pid>-<n>", or "<pid>" as
// older builds named it; nothing for any other name.
std::optional<pid_t> WriterOf(std::string_view rest) {
  const auto pid = TakeDecimal(rest);
  if (!pid || *pid <= 0) return std::nullopt;
  if (rest.empty()) return pid;
  if (!rest.starts_with('-')) return std::nullopt;
  rest.remove_prefix(1);
  if (!TakeDecimal(rest) || !rest.empty()) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<FileStepFailure> ReplaceFileDurably(const std::filesystem::path& file, std::string_view bytes) {
  // One write at a time per file in practice (its store's lock), so the first name is nearly always free;
  // the bound only ends a folder that is full of names taken at every number.
  constexpr int kNamesTried = 100;
  const std::string prefix = TemporaryNamePrefix(file) + std::to_string(::getpid()) + "-";
  std::filesystem::path temp;
  int fd = -1;
  for (int n = 0; fd < 0 && n < kNamesTried; ++n) {
    temp = file.parent_path() / (prefix + std::to_string(n));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return FileStepFailure{errno, "cannot create", temp};
  }
  if (fd < 0) return FileStepFailure{EEXIST, "cannot create", temp};
  if (auto failure = CompleteTemporaryFile(fd, file, temp, bytes)) {
    ::unlink(temp.c_str());
    return failure;
  }
  return FlushFolder(file.parent_path());
}

void RemoveLeftoverTemporaryFiles(const std::filesystem::path& file) {
  const std::string prefix = TemporaryNamePrefix(file);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const auto pid = WriterOf(std::string_view(name).substr(prefix.size()));
    // kill answers EPERM for a process of another user: it runs, and its file stays.
    if (!pid || !ProcessHasEnded(*pid)) continue;
    ::unlink(it->path().c_str());  // a folder stays, as does what another sweep removed first
  }
}

FolderLock::FolderLock(const std::filesystem::path& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_.get() < 0) {
    failure_ = FileStepFailure{errno, "cannot open the folder", folder};
    return;
  }
  while (::flock(fd_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      failure_ = FileStepFailure{errno, "cannot lock the folder", folder};
      return;
    }
  }
}

std::optional<FileStepFailure> FlushFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FileStepFailure{errno, "cannot open the folder", folder};
  std::optional<FileStepFailure> failure;
  // A file system that cannot flush a folder (EINVAL) keeps its entries as well as it can.
  if (::fsync(fd) != 0 && errno != EINVAL) failure = FileStepFailure{errno, "cannot flush the folder", folder};
  ::close(fd);
  return failure;
}

HRESULT HrFromFileErrno(int error) {
  constexpr DWORD ERROR_DISK_FULL = 112;
  switch (error) {
    case ENOENT: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS: return E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT: return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENOMEM: return E_OUTOFMEMORY;
    default: return E_FAIL;
  }
}

}  // namespace pal
