// The file behind one package's local settings, shared by every process of that package (and by the
// settings tool). Reads take a consistent snapshot of the file; every change is a read-modify-write
// under an exclusive lock that all processes honour, and is written durably and atomically (temporary
// file, flush, rename, flush of the folder), so a crash leaves either the old or the new contents.
// A file that cannot be read back is moved aside (never deleted), reported in one line on standard
// error and in the failure log, and the store starts again from empty settings.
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
  std::wstring family_;
  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::filesystem::path lockFile_;
};

}  // namespace pal
