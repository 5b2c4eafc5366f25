#include "platform/storage/SettingsStore.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/FileDescriptor.h"
#include "platform/runtime/Text.h"
#include "platform/storage/DurableFile.h"
#include "platform/storage/SettingsFormat.h"

namespace pal {
namespace {

// No settings file of a real package comes near this (values are at most 8 KB); a larger file is
// damage, and reading it whole would only exhaust memory.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;
[[noreturn]] void ThrowErrno(int error, std::string_view what, const std::filesystem::path& path,
                             SourceLocation where = SourceLocation::current()) {
  ThrowHrMsg(HrFromFileErrno(error),
             FromUtf8(fmt::format("local settings: {} {}: {}", what, path.string(), std::strerror(error))), where);
}

// The exclusive lock of one store, honoured by every process (and every thread: each holder opens the
// lock file on its own, and flock locks of separate opens exclude each other).
class StoreLock {
 public:
  explicit StoreLock(const std::filesystem::path& lockFile)
      : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_.get() < 0) ThrowErrno(errno, "cannot open the lock file", lockFile);
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) ThrowErrno(errno, "cannot lock", lockFile);
    }
  }
  // Closing the descriptor releases the lock.

 private:
  FileDescriptor fd_;
};

void ThrowOnFailure(const std::optional<FileStepFailure>& failure, SourceLocation where = SourceLocation::current()) {
  if (failure) ThrowErrno(failure->error, failure->step, failure->path, where);
}

std::atomic<bool> g_keepInMemory{false};
std::atomic<bool> g_onlyRead{false};

// The contents of every settings file of a process that keeps them in memory, by file.
struct MemoryFiles {
  std::mutex mutex;
  std::map<std::filesystem::path, std::shared_ptr<MemorySettings>> files;  // guarded by mutex
};

MemoryFiles& TheMemoryFiles() {
  static MemoryFiles* files = new MemoryFiles();  // never destroyed: a store may outlive static destruction
  return *files;
}

// The text of a change as it would be written, or an E_INVALIDARG error when the change must be refused.
std::string CheckedText(const SettingsNode& node) {
  std::string text = EncodeSettings(node);
  // A file that would not read back exactly would be moved aside at the next read, and every other
  // setting with it: refuse the change while the old file still stands.
  if (text.size() > static_cast<std::size_t>(kMaxFileBytes))
    ThrowHrMsg(E_INVALIDARG, fmt::format(L"local settings: the change would make the file larger than {} bytes; "
                                         L"nothing was written",
                                         kMaxFileBytes));
  try {
    if (!IdenticalSettings(DecodeSettings(text), node))
      ThrowHrMsg(E_INVALIDARG, L"local settings: the change would not read back exactly; nothing was written");
  } catch (const SettingsFormatError& e) {
    ThrowHrMsg(E_INVALIDARG, FromUtf8(fmt::format("local settings: the change would not read back ({}); nothing was "
                                                  "written",
                                                  e.what())));
  }
  return text;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace

struct MemorySettings {
  std::mutex mutex;
  SettingsNode contents;  // guarded by mutex
};

void KeepSettingsInMemory() {
  auto& memory = TheMemoryFiles();
  std::lock_guard lock(memory.mutex);
  memory.files.clear();
  g_keepInMemory = true;
}

void OnlyReadSettings() { g_onlyRead = true; }

SettingsNode ReadSettingsUntouched(const std::filesystem::path& dataRoot, std::wstring_view familyName) {
  if (!IsValidPackageFamilyName(familyName))
    ThrowHrMsg(E_INVALIDARG, fmt::format(L"local settings: \"{}\" is no package family name", familyName));
  const std::filesystem::path file = dataRoot / "Packages" / ToUtf8(familyName) / "Settings" / "settings.json";
  // The reason only: the file may be anyone's, and what it holds is not for the reader's output.
  auto refuse = [&](HRESULT hr, std::string_view reason) -> SettingsNode {
    ThrowHrMsg(hr, FromUtf8(fmt::format("local settings: {} cannot be read ({}); nothing was changed", file.string(),
                                        reason)));
  };
  // The data root is the one the process was given; below it, every name is the user's to plant.
  FileDescriptor folder(::open(dataRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    if (errno == ENOENT) return {};
    ThrowErrno(errno, "cannot open", dataRoot);
  }
  for (const std::string& name : {std::string("Packages"), ToUtf8(familyName), std::string("Settings")}) {
    FileDescriptor next(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      if (errno == ENOENT) return {};
      if (errno == ELOOP || errno == ENOTDIR)
        return refuse(E_ACCESSDENIED, "a folder on its way is a link or no folder");
      ThrowErrno(errno, "cannot open", file.parent_path());
    }
    folder = std::move(next);
  }
  // Without blocking and without taking a terminal: whatever is at the name must not hold the reader,
  // and a device must not see an open that does more than fail.
  FileDescriptor fd(::openat(folder.get(), "settings.json", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP || errno == ENXIO) return refuse(E_ACCESSDENIED, "it is not a regular file");
    ThrowErrno(errno, "cannot open", file);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) ThrowErrno(errno, "cannot examine", file);
  if (!S_ISREG(info.st_mode)) return refuse(E_ACCESSDENIED, "it is not a regular file");
  const HRESULT invalid = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  const std::string tooLarge = fmt::format("it is larger than {} bytes", kMaxFileBytes);
  if (info.st_size > kMaxFileBytes) return refuse(invalid, tooLarge);
  const BoundedRead read = ReadBounded(fd.get(), static_cast<std::size_t>(kMaxFileBytes));
  if (read.error != 0) ThrowErrno(read.error, "cannot read", file);
  if (read.tooLarge) return refuse(invalid, tooLarge);
  try {
    return DecodeSettings(read.bytes);
  } catch (const SettingsFormatError&) {
    return refuse(invalid, "it is not in the settings format");
  }
}

bool IsValidPackageFamilyName(std::wstring_view familyName) {
  if (familyName.empty() || familyName.size() > 255 || familyName.front() == L'.') return false;
  for (wchar_t c : familyName) {
    const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
                    c == L'-' || c == L'_';
    if (!ok) return false;
  }
  return true;
}

SettingsStore::SettingsStore(const std::filesystem::path& dataRoot, std::wstring_view familyName)
    : onlyRead_(g_onlyRead), dataRoot_(dataRoot), family_(familyName) {
  if (!IsValidPackageFamilyName(familyName))
    ThrowHrMsg(E_INVALIDARG, fmt::format(L"local settings: \"{}\" is no package family name", familyName));
  folder_ = dataRoot / "Packages" / ToUtf8(familyName) / "Settings";
  file_ = folder_ / "settings.json";
  lockFile_ = folder_ / "settings.lock";
  if (g_keepInMemory) {
    auto& memory = TheMemoryFiles();
    std::lock_guard lock(memory.mutex);
    auto& contents = memory.files[file_];
    if (!contents) contents = std::make_shared<MemorySettings>();
    memory_ = contents;
  }
}

SettingsStore::LoadResult SettingsStore::Load(SettingsNode& out, std::string& problem) const {
  // Without blocking: a FIFO (or a device) at the path would otherwise hold every reader, and every
  // writer behind the lock, until someone opened its other end.
  FileDescriptor fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT) return LoadResult::Missing;
    if (errno == ENXIO) {  // a socket
      problem = "it is not a regular file";
      return LoadResult::Unreadable;
    }
    ThrowErrno(errno, "cannot open", file_);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) ThrowErrno(errno, "cannot examine", file_);
  if (!S_ISREG(info.st_mode)) {
    problem = "it is not a regular file";
    return LoadResult::Unreadable;
  }
  if (info.st_size > kMaxFileBytes) {
    problem = fmt::format("it is larger than {} bytes", kMaxFileBytes);
    return LoadResult::Unreadable;
  }
  const BoundedRead read = ReadBounded(fd.get(), static_cast<std::size_t>(kMaxFileBytes));
  if (read.error != 0) ThrowErrno(read.error, "cannot read", file_);
  if (read.tooLarge) {
    problem = fmt::format("it is larger than {} bytes", kMaxFileBytes);
    return LoadResult::Unreadable;
  }
  try {
    out = DecodeSettings(read.bytes);
    return LoadResult::Loaded;
  } catch (const SettingsFormatError& e) {
    problem = e.what();
    return LoadResult::Unreadable;
  }
}

SettingsNode SettingsStore::Read() const {
  if (memory_) {
    std::lock_guard lock(memory_->mutex);
    return memory_->contents;
  }
  if (onlyRead_) return ReadSettingsUntouched(dataRoot_, family_);
  SettingsNode node;
  std::string problem;
  switch (Load(node, problem)) {
    case LoadResult::Loaded: return node;
    case LoadResult::Missing: return {};
    case LoadResult::Unreadable: break;
  }
  // Look again under the lock: another process may have dealt with the file meanwhile, and only one
  // may move it aside.
  StoreLock lock(lockFile_);
  return LoadOrMoveAside();
}

SettingsNode SettingsStore::LoadOrMoveAside() const {
  SettingsNode node;
  std::string problem;
  switch (Load(node, problem)) {
    case LoadResult::Loaded: return node;
    case LoadResult::Missing: return {};
    case LoadResult::Unreadable: MoveAside(problem); return {};
  }
  return {};
}

void SettingsStore::Update(const std::function<bool(SettingsNode&)>& change) const {
  if (memory_) {
    std::lock_guard lock(memory_->mutex);
    SettingsNode node = memory_->contents;
    if (change(node)) memory_->contents = std::move(node);
    return;
  }
  if (onlyRead_) ThrowHrMsg(E_ACCESSDENIED, L"local settings: this process only reads them; nothing was changed");
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) ThrowErrno(ec.value(), "cannot create the folder", folder_);
  StoreLock lock(lockFile_);
  SettingsNode node = LoadOrMoveAside();
  if (!change(node)) return;
  WriteDurably(CheckedText(node));
}

void SettingsStore::WriteDurably(const std::string& text) const {
  // Every writer holds the lock while it writes, so what lies at a temporary name now was left by one
  // that was killed; older builds wrote through this one name.
  RemoveLeftoverTemporaryFiles(file_);
  ::unlink((file_.string() + ".tmp").c_str());
  ThrowOnFailure(ReplaceFileDurably(file_, text));
}

void SettingsStore::MoveAside(const std::string& problem) const {
  const std::string base = fmt::format("{}.unreadable-{}-{}", file_.string(), UtcStamp(), ::getpid());
  std::string target = base;
  for (int attempt = 2;; ++attempt) {
    if (::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) break;
    if (errno == EEXIST) {
      target = fmt::format("{}-{}", base, attempt);
      continue;
    }
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without no-replace renames: look first (we hold the store's lock).
      struct stat existing {};
      if (::lstat(target.c_str(), &existing) == 0) {
        target = fmt::format("{}-{}", base, attempt);
        continue;
      }
      if (::rename(file_.c_str(), target.c_str()) == 0) break;
    }
    ThrowErrno(errno, fmt::format("cannot move aside the unreadable settings file ({}):", problem), file_);
  }
  ThrowOnFailure(FlushFolder(folder_));
  // The problem may quote names from the damaged file.
  const std::string line = ForTerminal(fmt::format(
      "local settings of {}: {} cannot be read back ({}); moved it aside to {} and started from empty settings",
      ToUtf8(family_), file_.string(), problem, target));
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  LogFailure(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), FromUtf8(line));
}

}  // namespace pal
