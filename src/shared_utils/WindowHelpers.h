// A XAML window's native handle, and bringing a window to the foreground from a process that may not
// own the foreground: the calling thread borrows the foreground thread's input for the moment it
// raises and shows the window. Runs on the UI thread that owns the window.
#pragma once

#include <memory>

#include "platform/ui/Window.h"
#include "platform/win32/WindowHandles.h"

namespace SharedUtils {

// The window's native handle, through the platform's native-window interface; null for a null window.
// A failed interface query or handle read throws its HRESULT.
pal::HWND GetWindowHandle(const std::shared_ptr<pal::Window>& window);

// Raises, shows (restoring a minimised window) and activates the window. Answers the conjunction of
// the four raw results (attach, raise, show, detach), so it can be false although the window came
// forward: showing answers whether the window was visible before, and attaching fails when the
// foreground window is the calling thread's own. A null handle answers false without any other call.
bool ForceWindowToForeground(pal::HWND handle);

// The same for a XAML window, by its handle (GetWindowHandle's errors propagate).
bool ForceWindowToForeground(const std::shared_ptr<pal::Window>& window);

}  // namespace SharedUtils
