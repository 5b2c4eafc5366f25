#include "platform/process/Loader.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

// Used from static initialisers, so built on first use and never destroyed.
struct Loaded {
  std::mutex mutex;
  std::set<std::wstring> libraries;  // guarded by mutex; node addresses are the handles
};

Loaded& TheLoaded() {
  static auto* loaded = new Loaded;
  return *loaded;
}

}  // namespace

HMODULE LoadLibraryW(std::wstring_view fileName) {
  const auto machine = CurrentMachine();
  for (const auto& [name, error] : machine->libraryLoadErrors) {
    if (error != ERROR_SUCCESS && EqualsIgnoreCase(name, fileName)) {
      SetLastError(error);
      return nullptr;
    }
  }
  auto& loaded = TheLoaded();
  std::lock_guard lock(loaded.mutex);
  const auto it = loaded.libraries.insert(ToLowerAscii(fileName)).first;
  return reinterpret_cast<HMODULE>(const_cast<std::wstring*>(&*it));
}

}  // namespace pal
