/*
 * Keeps a process-wide map from each open handle to the action that closes it. AddKernelHandle
 * fills the map; CloseHandle removes the entry and runs its action.
 */
#include "platform/win32/KernelHandles.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/process/ProcessExit.h"
#include "platform/security/ProcessToken.h"

namespace pal {
namespace {

struct KernelHandleTable {
  std::mutex mutex;
  std::map<HANDLE, std::function<void()>> open;  // guarded by mutex
};

KernelHandleTable& Table() {
  static auto* table = new KernelHandleTable;  // handles may be closed during static destruction
  return *table;
}

}  // namespace

void AddKernelHandle(HANDLE handle, std::function<void()> close) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  table.open.emplace(handle, std::move(close));
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == GetCurrentProcess() || handle == GetCurrentProcessToken()) return TRUE;
  std::function<void()> close;
  {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.open.find(handle);
    if (it == table.open.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The action is moved out and erased under the lock but run after the lock is released, so it
    // may itself use this table. A second close of the same handle finds no entry.
    close = std::move(it->second);
    table.open.erase(it);
  }
  if (close) close();
  return TRUE;
}

}  // namespace pal
