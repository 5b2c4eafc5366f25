/*
 * Brings a window forward by joining the calling thread's input to the foreground thread's,
 * raising and showing the window, then detaching. The XAML overloads only turn the window into its
 * handle first.
 */
#include "shared_utils/WindowHelpers.h"

namespace SharedUtils {

bool ForceWindowToForeground(pal::HWND handle) {
  if (handle == nullptr) return false;
  // With no foreground window this gives thread id 0, and the attach then fails.
  const pal::DWORD foregroundThread = pal::GetWindowThreadProcessId(pal::GetForegroundWindow(), nullptr);
  const pal::DWORD currentThread = pal::GetCurrentThreadId();
  const pal::BOOL attached = pal::AttachThreadInput(foregroundThread, currentThread, pal::TRUE);
  const pal::BOOL raised = pal::BringWindowToTop(handle);
  const bool minimized = (pal::GetWindowLongW(handle, pal::GWL_STYLE) & pal::WS_MINIMIZE) != 0;
  // SW_RESTORE brings a minimised window back to its size, where SW_SHOW alone would leave it
  // minimised.
  const pal::BOOL wasVisible = pal::ShowWindow(handle, minimized ? pal::SW_RESTORE : pal::SW_SHOW);
  // Detach whatever happened above, so the threads never stay joined.
  const pal::BOOL detached = pal::AttachThreadInput(foregroundThread, currentThread, pal::FALSE);
  return attached != 0 && raised != 0 && wasVisible != 0 && detached != 0;
}

pal::HWND GetWindowHandle(const std::shared_ptr<pal::Window>& window) {
  if (!window) return nullptr;
  return pal::As<pal::IWindowNative>(window)->WindowHandle();
}

bool ForceWindowToForeground(const std::shared_ptr<pal::Window>& window) {
  return ForceWindowToForeground(GetWindowHandle(window));
}

}  // namespace SharedUtils
