#include "platform/process/Module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/machine/Machine.h"
#include "platform/process/SystemModules.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

// The address at which the executable holding this code is mapped: its image base.
HMODULE OwnImageBase() {
  static const HMODULE base = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetModuleHandleW), &info) != 0 && info.dli_fbase != nullptr)
      return static_cast<HMODULE>(info.dli_fbase);
    static char fallback;  // never expected; still a stable, unique handle
    return reinterpret_cast<HMODULE>(&fallback);
  }();
  return base;
}

bool IsOwnModule(HMODULE module) { return module == nullptr || module == OwnImageBase(); }

std::wstring ModuleFileName(const Machine& machine) {
  if (!machine.moduleFileName.empty()) return machine.moduleFileName;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::wstring() : FromUtf8(self.string());
}

// Machines whose string table has been handed out in pointer form: kept for the life of the process,
// as a module's resources are, so that those pointers stay valid.
std::mutex g_pinnedMutex;
std::list<std::shared_ptr<const Machine>> g_pinned;  // guarded by g_pinnedMutex

void Pin(std::shared_ptr<const Machine> machine) {
  std::lock_guard lock(g_pinnedMutex);
  if (std::find(g_pinned.begin(), g_pinned.end(), machine) == g_pinned.end()) g_pinned.push_back(std::move(machine));
}

}  // namespace

HMODULE GetModuleHandleW(const wchar_t* moduleName) {
  if (moduleName == nullptr) return OwnImageBase();
  if (HMODULE system = SystemModuleHandle(moduleName)) return system;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size) {
  if (!IsOwnModule(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring path = ModuleFileName(*CurrentMachine());
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::copy_n(path.begin(), size - 1, buffer);
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = L'\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

int LoadStringW(HINSTANCE instance, std::uint32_t id, wchar_t* buffer, int bufferMax) {
  if (!IsOwnModule(instance)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto machine = CurrentMachine();
  const auto entry = machine->stringTable.find(id);
  // The platform's string table cannot hold an empty string: an empty entry is a missing one.
  if (entry == machine->stringTable.end() || entry->second.empty()) {
    if (bufferMax > 0) buffer[0] = L'\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const std::wstring& text = entry->second;
  if (bufferMax == 0) {
    const wchar_t* data = text.data();
    Pin(std::move(machine));
    std::memcpy(buffer, &data, sizeof data);
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
  }
  const auto count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferMax - 1));
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = L'\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(count);
}

}  // namespace pal
