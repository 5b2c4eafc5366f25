// Bringing a window to the foreground from a process that may not own the foreground: the calling
// thread borrows the foreground thread's input for the moment it raises and shows the window.
// Runs on the UI thread that owns the window.
#pragma once

#include "platform/win32/WindowHandles.h"

// Raises, shows (restoring a minimised window) and activates the window. Answers the conjunction of
// the four raw results (attach, raise, show, detach), so it can be false although the window came
// forward: showing answers whether the window was visible before, and attaching fails when the
// foreground window is the calling thread's own. A null handle answers false without any other call.
bool ForceWindowToForeground(pal::HWND handle);
