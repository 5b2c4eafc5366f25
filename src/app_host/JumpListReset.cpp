#include "app_host/JumpListReset.h"

#include "platform/runtime/FailureLog.h"
#include "platform/ui/JumpList.h"

namespace AppCommon {
namespace {

// The reset's failures are reported at a fixed place of the host's common unit, whatever the build.
constexpr char kResetFailureFile[] = "AppCommon";
constexpr std::uint32_t kResetFailureLine = 77;

}  // namespace

pal::fire_and_forget ClearJumpList() {
  // The support query sits inside the catch-all too: a reset that cannot even ask must not end the
  // launch either.
  try {
    if (!pal::JumpList::IsSupported()) co_return;
    auto list = co_await pal::JumpList::LoadCurrentAsync();
    if (!list) co_return;
    list->SystemGroupKind(pal::JumpListSystemGroupKind::None);
    list->Items()->Clear();
    co_await list->SaveAsync();
  } catch (...) {
    pal::LogFailureAt(pal::CaughtHr(), pal::CaughtMessage(), kResetFailureFile, kResetFailureLine);
  }
}

}  // namespace AppCommon
