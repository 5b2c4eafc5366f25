#include "platform/win32/WindowHandles.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/machine/Machine.h"

namespace pal {
namespace {

struct WindowState {
  DWORD thread = 0;
  DWORD process = 0;
  bool visible = false;
  bool minimized = false;
  bool own = false;        // a window of this process (CreateWindowHandle), kept when the machine changes
  bool maximized = false;  // kept while minimised: restoring brings it back
};

struct WindowTable {
  std::shared_ptr<const Machine> machine;  // the machine the other programs' windows came from
  std::map<HWND, WindowState> windows;
  HWND foreground = nullptr;
  std::set<std::pair<DWORD, DWORD>> attachments;  // (attached thread, thread attached to)
  // Never reused, so that a stale handle of a destroyed window cannot name a newer one.
  std::uintptr_t nextHandle = 0x40000000;
};

// The window table bound to its lock.
struct GuardedWindowTable {
  std::mutex mutex;
  WindowTable table;  // guarded by mutex
};

// Never destroyed: a window that another thread releases while the process ends still finds its table.
GuardedWindowTable& Guarded() {
  static GuardedWindowTable* const guarded = new GuardedWindowTable();
  return *guarded;
}

HWND ToHandle(std::uint64_t value) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value)); }

std::atomic<WindowHandleObserver> g_observer{nullptr};

// Runs fn on the table. When the current machine changed, the other programs' windows, the
// foreground window and the thread attachments start afresh from it; this process's windows stay, so
// a window made before a machine was installed keeps working. An own window wins over a machine's
// window with the same handle.
template <typename Fn>
auto WithTable(Fn&& fn) {
  auto machine = CurrentMachine();
  auto& guarded = Guarded();
  std::lock_guard lock(guarded.mutex);
  WindowTable& t = guarded.table;
  if (t.machine != machine) {
    std::erase_if(t.windows, [](const auto& entry) { return !entry.second.own; });
    t.attachments.clear();
    t.machine = machine;
    for (const auto& w : machine->otherWindows)
      t.windows.try_emplace(ToHandle(w.handle), WindowState{w.threadId, w.processId, w.visible, w.minimized, false});
    t.foreground = ToHandle(machine->foregroundWindow);
  }
  return fn(t);
}

// Which of minimised, maximised and neither the window is in.
WindowHandleChange ShowState(const WindowState& w) {
  if (w.minimized) return WindowHandleChange::Minimized;
  return w.maximized ? WindowHandleChange::Maximized : WindowHandleChange::Restored;
}

// The changes that one call made to an own window, told to the observer once the lock is released.
class Changes {
 public:
  void Add(WindowHandleChange change) { list_[count_++] = change; }

  // Compares an own window's state before and after a call.
  void Collect(const WindowState& before, const WindowState& after, bool activated) {
    if (!after.own) return;
    if (!before.visible && after.visible) Add(WindowHandleChange::Shown);
    if (before.visible && !after.visible) Add(WindowHandleChange::Hidden);
    if (const auto now = ShowState(after); now != ShowState(before)) Add(now);
    if (activated) Add(WindowHandleChange::Activated);
  }

  void Tell(HWND hWnd) const {
    const WindowHandleObserver observer = g_observer.load();
    if (observer == nullptr) return;
    for (int i = 0; i < count_; ++i) observer(hWnd, list_[i]);
  }

 private:
  WindowHandleChange list_[4] = {};
  int count_ = 0;
};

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

// True when the window became (or stayed) the foreground window.
bool Activate(WindowTable& t, HWND hWnd) {
  if (!MaySetForeground(t, GetCurrentThreadId())) return false;
  t.foreground = hWnd;
  return true;
}

// A foreground window that goes away from the front leaves the foreground to the machine's foreground
// window, as if the person had switched back to that program; without one there is none.
void HandBackForeground(WindowTable& t, HWND hWnd) {
  if (t.foreground != hWnd) return;
  const HWND machineForeground = ToHandle(t.machine->foregroundWindow);
  t.foreground = machineForeground != hWnd && t.windows.contains(machineForeground) ? machineForeground : nullptr;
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
  Changes changes;
  const BOOL result = WithTable([&](WindowTable& t) -> BOOL {
    WindowState* w = Find(t, hWnd);
    if (w == nullptr) return FALSE;
    if (w->visible) changes.Collect(*w, *w, Activate(t, hWnd));
    return TRUE;
  });
  changes.Tell(hWnd);
  return result;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  Changes changes;
  const BOOL result = WithTable([&](WindowTable& t) -> BOOL {
    WindowState* w = Find(t, hWnd);
    if (w == nullptr) return FALSE;
    const WindowState before = *w;
    bool activated = false;
    switch (nCmdShow) {
      case SW_HIDE:
        w->visible = false;
        HandBackForeground(t, hWnd);
        break;
      case SW_SHOWNORMAL:
        w->visible = true;
        w->minimized = false;
        w->maximized = false;
        activated = Activate(t, hWnd);
        break;
      case SW_RESTORE:
        w->visible = true;
        if (w->minimized)
          w->minimized = false;
        else
          w->maximized = false;
        activated = Activate(t, hWnd);
        break;
      case SW_MAXIMIZE:
        w->visible = true;
        w->minimized = false;
        w->maximized = true;
        activated = Activate(t, hWnd);
        break;
      case SW_SHOWMINIMIZED:
        w->visible = true;
        w->minimized = true;
        activated = Activate(t, hWnd);
        break;
      case SW_MINIMIZE:
        w->visible = true;
        w->minimized = true;
        HandBackForeground(t, hWnd);
        break;
      case SW_SHOW:
        w->visible = true;
        activated = Activate(t, hWnd);
        break;
      case SW_SHOWNOACTIVATE:
      case SW_SHOWNA: w->visible = true; break;
      default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    changes.Collect(before, *w, activated);
    return before.visible ? TRUE : FALSE;
  });
  changes.Tell(hWnd);
  return result;
}

LONG GetWindowLongW(HWND hWnd, int nIndex) {
  return WithTable([&](WindowTable& t) -> LONG {
    const WindowState* w = Find(t, hWnd);
    if (w == nullptr) return 0;
    if (nIndex != GWL_STYLE) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return WS_OVERLAPPEDWINDOW | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) |
           (w->maximized && !w->minimized ? WS_MAXIMIZE : 0);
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

BOOL IsZoomed(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL {
    const WindowState* w = Find(t, hWnd);
    return w != nullptr && w->maximized && !w->minimized ? TRUE : FALSE;
  });
}

BOOL IsWindowVisible(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL {
    const WindowState* w = Find(t, hWnd);
    return w != nullptr && w->visible ? TRUE : FALSE;
  });
}

BOOL SetForegroundWindow(HWND hWnd) {
  Changes changes;
  const BOOL result = WithTable([&](WindowTable& t) -> BOOL {
    const WindowState* w = Find(t, hWnd);
    if (w == nullptr) return FALSE;
    if (!Activate(t, hWnd)) return FALSE;
    changes.Collect(*w, *w, true);
    return TRUE;
  });
  changes.Tell(hWnd);
  return result;
}

HWND CreateWindowHandle(bool visible, bool minimized) {
  const DWORD thread = GetCurrentThreadId();
  return WithTable([&](WindowTable& t) {
    HWND handle = nullptr;
    do {
      handle = ToHandle(t.nextHandle);
      t.nextHandle += 2;
    } while (t.windows.contains(handle));
    t.windows[handle] = {thread, static_cast<DWORD>(::getpid()), visible, minimized, true};
    return handle;
  });
}

BOOL DestroyWindow(HWND hWnd) {
  return WithTable([&](WindowTable& t) -> BOOL {
    if (Find(t, hWnd) == nullptr) return FALSE;
    HandBackForeground(t, hWnd);
    t.windows.erase(hWnd);
    return TRUE;
  });
}

void SetWindowHandleObserver(WindowHandleObserver observer) { g_observer.store(observer); }

void NoteWindowState(HWND hWnd, std::optional<bool> visible, std::optional<bool> active, std::optional<bool> minimized,
                     std::optional<bool> maximized) {
  WithTable([&](WindowTable& t) {
    auto it = t.windows.find(hWnd);
    if (it == t.windows.end() || !it->second.own) return;
    WindowState& w = it->second;
    if (visible) w.visible = *visible;
    if (minimized) w.minimized = *minimized;
    if (maximized) w.maximized = *maximized;
    if (active && *active) t.foreground = hWnd;
    if ((active && !*active) || (visible && !*visible) || (minimized && *minimized)) HandBackForeground(t, hWnd);
  });
}

}  // namespace pal
