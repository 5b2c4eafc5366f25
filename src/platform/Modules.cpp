/*
 * Answers loader and string-table calls from the installed machine. A library handle is the
 * address of a lowercased name inside a process-wide std::set, whose nodes never move, so loading
 * "A.DLL" and "a.dll" gives the same handle. LoadStringW copies from the machine's string table,
 * or in zero-length mode hands out a pointer into a second set that interns each text. Both sets
 * share one mutex.
 */
#include "platform/Modules.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/Machine.h"
#include "platform/Text.h"

namespace pal {
namespace {

// Only its address is used, as the program's instance handle.
int g_imageBase = 0;

// Used from static initialisers, so built on first use and never destroyed.
struct Loaded {
  std::mutex mutex;
  std::set<std::wstring> libraries;  // guarded by mutex; node addresses are the handles
  std::set<std::wstring> strings;    // guarded by mutex; the "resource section" of read-only strings
};
Loaded& TheLoaded() {
  static auto* loaded = new Loaded;
  return *loaded;
}

}  // namespace

HINSTANCE ProgramImageBase() { return &g_imageBase; }

HMODULE LoadLibraryW(std::wstring_view fileName) {
  const auto machine = CurrentMachine();
  // An entry whose error is ERROR_SUCCESS does not block loading. The first failing entry that
  // matches the name wins.
  for (const auto& [name, error] : machine->libraryLoadErrors) {
    if (error != ERROR_SUCCESS && EqualsIgnoreCase(name, fileName)) {
      SetLastError(error);
      return nullptr;
    }
  }
  auto& loaded = TheLoaded();
  std::lock_guard lock(loaded.mutex);
  // Inserting a name already present returns the existing node, so repeated loads give one handle.
  const auto it = loaded.libraries.insert(ToLowerAscii(fileName)).first;
  return const_cast<std::wstring*>(&*it);
}

int LoadStringW(HINSTANCE instance, UINT id, wchar_t* buffer, int bufferMax) {
  // A null instance is taken as the program's own.
  if (instance != nullptr && instance != ProgramImageBase()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto machine = CurrentMachine();
  const auto entry = machine->stringTable.find(id);
  // An empty string counts as missing.
  if (entry == machine->stringTable.end() || entry->second.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    if (bufferMax > 0) buffer[0] = L'\0';
    return 0;
  }
  const std::wstring& text = entry->second;
  if (bufferMax == 0) {
    auto& loaded = TheLoaded();
    std::lock_guard lock(loaded.mutex);
    // Interning keeps the pointer valid until exit; two ids with the same text share one node.
    const wchar_t* mapped = loaded.strings.insert(text).first->data();
    std::memcpy(buffer, &mapped, sizeof(mapped));  // buffer is really a const wchar_t**
    return static_cast<int>(text.size());
  }
  // Keeps room for the NUL: "Hello" with bufferMax 4 gives "Hel" and returns 3, and bufferMax 1
  // writes only the NUL and returns 0.
  const auto count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferMax - 1));
  std::copy_n(text.data(), count, buffer);
  buffer[count] = L'\0';
  return static_cast<int>(count);
}

}  // namespace pal
