#include "platform/win32/WindowHandles.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/Machine.h"

namespace pal {
namespace {

struct WindowState {
  DWORD thread = 0;
  DWORD process = 0;
  bool visible = false;
  bool minimized = false;
};

struct WindowTable {
  std::shared_ptr<const Machine> machine;  // the machine the table was seeded from
  std::map<HWND, WindowState> windows;
  HWND foreground = nullptr;
  std::set<std::pair<DWORD, DWORD>> attachments;  // (attached thread, thread attached to)
  // Apart from the window model's handles (small, from 0x10000 up).
  std::uintptr_t nextHandle = 0x40000000;
};

// The window table bound to its lock.
struct GuardedWindowTable {
  std::mutex mutex;
  WindowTable table;  // guarded by mutex
};

GuardedWindowTable& Guarded() {
  static GuardedWindowTable guarded;
  return guarded;
}

HWND ToHandle(std::uint64_t value) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value)); }

// Runs fn on the table, seeding it afresh when the current machine changed.
template <typename Fn>
auto WithTable(Fn&& fn) {
  auto machine = CurrentMachine();
  auto& guarded = Guarded();
  std::lock_guard lock(guarded.mutex);
  WindowTable& t = guarded.table;
  if (t.machine != machine) {
    t = WindowTable{};
    t.machine = machine;
    for (const auto& w : machine->otherWindows)
      t.windows[ToHandle(w.handle)] = {w.threadId, w.processId, w.visible, w.minimized};
    t.foreground = ToHandle(machine->foregroundWindow);
  }
  return fn(t);
}

WindowState* Find(WindowTable& t, HWND hWnd) {
  auto it = t.windows.find(hWnd);
  if (it == t.windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return &it->second;
}

bool Attached(const WindowTable& t, DWORD a, DWORD b) {
  return t.attachments.contains({a, b}) || t.attachments.contains({b, a});
}

bool MaySetForeground(const WindowTable& t, DWORD caller) {
  auto fg = t.windows.find(t.foreground);
  if (fg == t.windows.end()) return true;
  return fg->second.thread == caller || Attached(t, fg->second.thread, caller);
}

void Activate(WindowTable& t, HWND hWnd) {
  if (MaySetForeground(t, GetCurrentThreadId())) t.foreground = hWnd;
}

}  // namespace

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

HWND GetForegroundWindow() {
  return WithTable([](WindowTable& t) { return t.windows.contains(t.foreground) ? t.foreground : nullptr; });
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  return WithTable([&](WindowTable& t) -> DWORD {
    const WindowState* w = Find(t, hWnd);
    if (w == nullptr) return 0;
    if (lpdwProcessId != nullptr) *lpdwProcessId = w->process;
    return w->thread;
  });
}

BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach) {
  const DWORD caller = GetCurrentThreadId();
  return WithTable([&](WindowTable& t) -> BOOL {
    auto known = [&](DWORD thread) {
      if (thread == caller) return true;
      for (const auto& [handle, w] : t.windows)
        if (w.thread == thread) return true;
      return false;
    };
    if (idAttach == idAttachTo || idAttach == 0 || idAttachTo == 0 || !known(idAttach) || !known(idAttachTo)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (t.machine->attachThreadInputRefused) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (fAttach) {
      t.attachments.insert({idAttach, idAttachTo});
      return TRUE;
    }
    if (t.attachments.erase({idAttach, idAttachTo}) == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL BringWindowToTop(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL {
    WindowState* w = Find(t, hWnd);
    if (w == nullptr) return FALSE;
    if (w->visible) Activate(t, hWnd);
    return TRUE;
  });
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  return WithTable([&](WindowTable& t) -> BOOL {
    WindowState* w = Find(t, hWnd);
    if (w == nullptr) return FALSE;
    const bool wasVisible = w->visible;
    switch (nCmdShow) {
      case SW_HIDE:
        w->visible = false;
        if (t.foreground == hWnd) t.foreground = nullptr;
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        w->visible = true;
        w->minimized = false;
        Activate(t, hWnd);
        break;
      case SW_SHOWMINIMIZED:
        w->visible = true;
        w->minimized = true;
        Activate(t, hWnd);
        break;
      case SW_MINIMIZE:
        w->visible = true;
        w->minimized = true;
        break;
      case SW_SHOW:
        w->visible = true;
        Activate(t, hWnd);
        break;
      case SW_SHOWNOACTIVATE:
      case SW_SHOWNA:
        w->visible = true;
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return wasVisible ? TRUE : FALSE;
  });
}

LONG GetWindowLongW(HWND hWnd, int nIndex) {
  return WithTable([&](WindowTable& t) -> LONG {
    const WindowState* w = Find(t, hWnd);
    if (w == nullptr) return 0;
    if (nIndex != GWL_STYLE) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return WS_OVERLAPPEDWINDOW | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0);
  });
}

BOOL IsWindow(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL { return t.windows.contains(hWnd) ? TRUE : FALSE; });
}

BOOL IsIconic(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL {
    const WindowState* w = Find(t, hWnd);
    return w != nullptr && w->minimized ? TRUE : FALSE;
  });
}

BOOL IsWindowVisible(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL {
    const WindowState* w = Find(t, hWnd);
    return w != nullptr && w->visible ? TRUE : FALSE;
  });
}

BOOL SetForegroundWindow(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL {
    if (Find(t, hWnd) == nullptr) return FALSE;
    if (!MaySetForeground(t, GetCurrentThreadId())) return FALSE;
    t.foreground = hWnd;
    return TRUE;
  });
}

HWND CreateWindowHandle(bool visible, bool minimized) {
  const DWORD thread = GetCurrentThreadId();
  return WithTable([&](WindowTable& t) {
    HWND handle = nullptr;
    do {
      handle = ToHandle(t.nextHandle);
      t.nextHandle += 2;
    } while (t.windows.contains(handle));
    t.windows[handle] = {thread, static_cast<DWORD>(::getpid()), visible, minimized};
    return handle;
  });
}

BOOL DestroyWindow(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL {
    if (Find(t, hWnd) == nullptr) return FALSE;
    t.windows.erase(hWnd);
    if (t.foreground == hWnd) t.foreground = nullptr;
    return TRUE;
  });
}

}  // namespace pal
