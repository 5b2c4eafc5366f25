#include "platform/win32/NamedObjects.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/Machine.h"
#include "platform/ProcessExit.h"
#include "platform/ProcessToken.h"

namespace pal {
namespace {

// A name without a namespace prefix lives in the session's namespace, which "Local\" names explicitly.
std::wstring SessionName(std::wstring_view name) {
  constexpr std::wstring_view kLocal = L"Local\\";
  if (name.starts_with(kLocal)) name.remove_prefix(kLocal.size());
  return std::wstring(name);
}

struct OwnObject {
  std::wstring name;  // empty for an unnamed mutex
};

class ProcessObjects {
 public:
  // The handle of a new or opened mutex, and whether the name was already in use by this process.
  HANDLE Open(const std::wstring& name, bool& existed) {
    std::lock_guard lock(mutex_);
    existed = false;
    if (!name.empty())
      for (const auto& [handle, object] : handles_) existed = existed || object.name == name;
    // Handle values are distinct small multiples of four, as the platform's are, never null.
    const auto value = nextHandle_ += 4;
    HANDLE handle = reinterpret_cast<HANDLE>(value);
    handles_.emplace(value, OwnObject{name});
    return handle;
  }

  bool Close(HANDLE handle) {
    std::lock_guard lock(mutex_);
    return handles_.erase(reinterpret_cast<std::uintptr_t>(handle)) == 1;
  }

 private:
  std::mutex mutex_;
  std::uintptr_t nextHandle_ = 0x1000;                   // guarded by mutex_
  std::map<std::uintptr_t, OwnObject> handles_;          // guarded by mutex_
};

ProcessObjects& Objects() {
  static ProcessObjects* objects = new ProcessObjects;  // outlives every static destructor
  return *objects;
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
      HANDLE handle = Objects().Open(key, ignored);
      SetLastError(ERROR_ALREADY_EXISTS);
      return handle;
    }
  }
  bool existed = false;
  HANDLE handle = Objects().Open(key, existed);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == GetCurrentProcess() || handle == GetCurrentProcessToken()) return TRUE;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && Objects().Close(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace pal
