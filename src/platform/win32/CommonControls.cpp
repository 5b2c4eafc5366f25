/*
 * Counts the successful calls of each kind in three atomic counters, which GetCommonControlsCounts
 * reads back. A call that fails its argument checks leaves every counter unchanged.
 */
#include "platform/win32/CommonControls.h"

#include <atomic>

namespace pal {
namespace {
std::atomic<int> g_commonControlsInit{0};
std::atomic<int> g_commonControlsInitEx{0};
std::atomic<int> g_gdiplusStartups{0};
}  // namespace

void InitCommonControls() { ++g_commonControlsInit; }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // The size must be exactly this structure's size; for example, a dwSize left at 0 returns FALSE
  // and is not counted.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return 0;
  ++g_commonControlsInitEx;
  return 1;
}

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return GpStatus::InvalidParameter;
  // Only GDI+ version 1 is accepted; any other version is refused before anything is counted.
  if (input->GdiplusVersion != 1) return GpStatus::UnsupportedGdiplusVersion;
  // With the background thread suppressed the caller must take the hooks; this machine has none.
  if (input->SuppressBackgroundThread && !output) return GpStatus::InvalidParameter;
  *token = static_cast<ULONG_PTR>(++g_gdiplusStartups);
  // The token is the counter after its increment, so the first startup gets 1. The output hooks
  // come back null.
  if (output) *output = {};
  return GpStatus::Ok;
}

CommonControlsCounts GetCommonControlsCounts() {
  return {g_commonControlsInit.load(), g_commonControlsInitEx.load(), g_gdiplusStartups.load()};
}

}  // namespace pal
