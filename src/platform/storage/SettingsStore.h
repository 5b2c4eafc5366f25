// The file behind one package's local settings, shared by every process of that package (and by the
// settings tool). Reads take a consistent snapshot of the file; every change is a read-modify-write
// under an exclusive lock that all processes honour, and is written durably and atomically (temporary
// file, flush, rename, flush of the folder), so a crash leaves either the old or the new contents.
// A file that cannot be read back is moved aside (never deleted), reported in one line on standard
// error and in the failure log, and the store starts again from empty settings; a process that only
// reads settings (OnlyReadSettings) is refused such a file instead.
// Any thread; each call stands alone (nothing is cached between calls).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/storage/SettingsNode.h"

namespace pal {

// A package family name that can name a folder: letters, digits, '.', '-' and '_', at most 255
// characters, not beginning with a dot.
bool IsValidPackageFamilyName(std::wstring_view familyName);

// For a process that must not touch the disk (a fuzzer that runs millions of inputs): from this call
// on, every store made in this process keeps the contents of its file in memory, shared by the stores
// made later for the same file, and each call starts those contents empty again. A memory store takes
// every change that passed the key and value checks; it skips the read-back check of a written file.
void KeepSettingsInMemory();

// For a process that runs with more rights than the owner of the settings it reads (an elevated helper
// reading a user's settings): from this call on, every store made in this process reads as
// ReadSettingsUntouched does and refuses every change with E_ACCESSDENIED.
void OnlyReadSettings();

// The settings of a package family under a data root, read by a process that must not trust the folders
// below the data root: no link is followed there, only a regular file is read (opened without blocking,
// and within the store's size bound), and nothing is created, locked, moved or removed. Writers replace
// the file by a rename, so the open file is always one whole version and the read needs no lock. Empty
// settings when a folder or the file is missing. A file that cannot be read back throws (E_ACCESSDENIED
// for a link or anything but a regular file, ERROR_INVALID_DATA for a file too large or not in the
// settings format); the message never quotes the file's content.
SettingsNode ReadSettingsUntouched(const std::filesystem::path& dataRoot, std::wstring_view familyName);

struct MemorySettings;

class SettingsStore {
 public:
  // The store of a package family under a data root: <root>/Packages/<family>/Settings/settings.json.
  SettingsStore(const std::filesystem::path& dataRoot, std::wstring_view familyName);

  const std::filesystem::path& File() const { return file_; }
  const std::wstring& FamilyName() const { return family_; }

  // The current contents; empty settings when the file does not exist yet.
  SettingsNode Read() const;

  // Runs change on the current contents under the lock, and writes the result when change answers
  // true. An exception from change leaves the file as it was.
  void Update(const std::function<bool(SettingsNode&)>& change) const;

 private:
  enum class LoadResult { Loaded, Missing, Unreadable };
  LoadResult Load(SettingsNode& out, std::string& problem) const;
  SettingsNode LoadOrMoveAside() const;  // call under the lock
  void MoveAside(const std::string& problem) const;
  void WriteDurably(const std::string& text) const;  // call under the lock

  std::shared_ptr<MemorySettings> memory_;  // set when the process keeps its settings in memory
  bool onlyRead_ = false;
  std::filesystem::path dataRoot_;
  std::wstring family_;
  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::filesystem::path lockFile_;
};

}  // namespace pal
