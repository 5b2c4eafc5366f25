// Top-level windows as handles: the window-manager questions and requests that bringing a window to
// the foreground involves. The windows of other programs and the foreground window come from the
// machine; windows of this process (the window model's among them) get their handles from
// CreateWindowHandle, owned by the creating thread.
// Window state is process-wide. Whenever another machine is installed, the other programs' windows
// and the foreground window start afresh from it; this process's windows stay as they are.
// Any thread; calls are serialised.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"
#include "platform/win32/WindowHandle.h"

namespace pal {

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

constexpr int GWL_STYLE = -16;
constexpr LONG WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr LONG WS_VISIBLE = 0x10000000;
constexpr LONG WS_MINIMIZE = 0x20000000;
constexpr LONG WS_MAXIMIZE = 0x01000000;

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_INDEX = 1413;

// The thread that calls, as the window manager numbers threads.
DWORD GetCurrentThreadId();

HWND GetForegroundWindow();
// The thread that owns the window (0 for an invalid handle); *lpdwProcessId, when asked, its process.
DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId);
// Attaches (or detaches) idAttach's input to idAttachTo's. Fails for one thread with itself, for a
// thread id of no known thread, for a detach of threads that are not attached, and always on a
// machine that refuses it.
BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach);
// Raises the window to the top; a visible window also becomes the foreground window when the calling
// thread may set it (it owns the foreground window, its input is attached to that window's thread, or
// there is no foreground window).
BOOL BringWindowToTop(HWND hWnd);
// Answers whether the window was visible before the call (not whether the call worked). SW_RESTORE
// brings a minimised window back to its earlier size (maximised, when it was) and a maximised one to
// its normal size. The window model keeps no state of its own for either: the handle holds it.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
LONG GetWindowLongW(HWND hWnd, int nIndex);
BOOL IsWindow(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
// Under the same rule as BringWindowToTop; FALSE when the calling thread may not set the foreground.
BOOL SetForegroundWindow(HWND hWnd);

// A handle for a new window of this process, owned by the calling thread.
HWND CreateWindowHandle(bool visible, bool minimized);
BOOL DestroyWindow(HWND hWnd);

// ---- the window model's side ---------------------------------------------------------------------

// What a request by handle (ShowWindow, BringWindowToTop, SetForegroundWindow) did to a window of
// this process. Minimized, Maximized and Restored say which of the three it is in now, when that
// changed (Restored: neither minimised nor maximised).
enum class WindowHandleChange { Shown, Hidden, Minimized, Maximized, Restored, Activated };
// Told on the calling thread, outside the table's lock, after the change. There is one observer: the
// window model, which shows or activates its window in turn.
using WindowHandleObserver = void (*)(HWND hWnd, WindowHandleChange change);
void SetWindowHandleObserver(WindowHandleObserver observer);

// What the window model did to its window, recorded without telling the observer, so that the
// handle's style shows it. Activating makes the window the foreground window; a foreground window that
// is deactivated, hidden or minimised hands the foreground back to the machine's foreground window
// (when it is still there). A window maximised while minimised is maximised when it is restored.
void NoteWindowState(HWND hWnd, std::optional<bool> visible, std::optional<bool> active,
                     std::optional<bool> minimized = std::nullopt, std::optional<bool> maximized = std::nullopt);

}  // namespace pal
