// Native window handles (the platform's HWND): an opaque value per window, mapped back to its window
// model. Any thread may look a handle up.
#pragma once

namespace pal {

struct HWND__;
using HWND = HWND__*;

}  // namespace pal
