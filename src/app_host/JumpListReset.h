// The reset of the application's taskbar jump list at every launch: no custom entries and no system
// group (recent or frequent items) afterwards. Started on the UI thread and not awaited; it returns at
// its first suspension and the caller learns nothing of its outcome. A failure is recorded in the
// failure log and the launch goes on.
#pragma once

#include "platform/async/Async.h"

namespace AppCommon {

pal::fire_and_forget ClearJumpList();

}  // namespace AppCommon
