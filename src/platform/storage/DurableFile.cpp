#include "platform/storage/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

std::optional<FileStepFailure> ReplaceFileDurably(const std::filesystem::path& file, const std::filesystem::path& temp,
                                                  std::string_view bytes) {
  // Whatever lies at the temporary file's path, even a FIFO that would block the open or a link that
  // would carry the write elsewhere, is a leftover to replace.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return FileStepFailure{errno, "cannot remove", temp};
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return FileStepFailure{errno, "cannot create", temp};
  if (auto failure = CompleteTemporaryFile(fd, file, temp, bytes)) {
    ::unlink(temp.c_str());
    return failure;
  }
  return FlushFolder(file.parent_path());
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
