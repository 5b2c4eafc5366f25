#include "platform/win32/NamedObjects.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/machine/Machine.h"

namespace pal {
namespace {

// A name without a namespace prefix lives in the session's namespace, which "Local\" names explicitly.
std::wstring SessionName(std::wstring_view name) {
  constexpr std::wstring_view kLocal = L"Local\\";
  if (name.starts_with(kLocal)) name.remove_prefix(kLocal.size());
  return std::wstring(name);
}

// The mutexes of this process: open handles per name, and the handle values handed out.
struct ProcessMutexes {
  std::mutex mutex;
  std::map<std::wstring, int> openHandles;  // guarded by mutex; unnamed mutexes are not listed
  std::uintptr_t lastHandle = 0x1000;       // guarded by mutex
};

ProcessMutexes& Mutexes() {
  static auto* mutexes = new ProcessMutexes;  // handles may be closed during static destruction
  return *mutexes;
}

// A new handle to this process's mutex of that name; whether the name was open in this process before.
HANDLE OpenProcessMutex(const std::wstring& name, bool& existed) {
  auto& mutexes = Mutexes();
  HANDLE handle = nullptr;
  {
    std::lock_guard lock(mutexes.mutex);
    existed = !name.empty() && mutexes.openHandles[name]++ > 0;
    // Small multiples of four, as the platform's handle values are; never a valid address.
    handle = reinterpret_cast<HANDLE>(mutexes.lastHandle += 4);
  }
  AddKernelHandle(handle, [name] {
    if (name.empty()) return;
    auto& all = Mutexes();
    std::lock_guard lock(all.mutex);
    if (--all.openHandles[name] == 0) all.openHandles.erase(name);
  });
  return handle;
}

}  // namespace

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL, const wchar_t* name) {
  const std::wstring key = name != nullptr ? SessionName(name) : std::wstring();
  if (!key.empty()) {
    const auto machine = CurrentMachine();
    for (const auto& other : machine->namedObjects) {
      if (SessionName(other.name) != key) continue;
      if (other.type != NamedObjectType::Mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      if (other.accessDenied) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      bool ignored = false;
      HANDLE handle = OpenProcessMutex(key, ignored);
      SetLastError(ERROR_ALREADY_EXISTS);
      return handle;
    }
  }
  bool existed = false;
  HANDLE handle = OpenProcessMutex(key, existed);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace pal
