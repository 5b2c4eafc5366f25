// The common controls library's initialisation and GDI+'s start, as a program calls them once at
// launch. This machine draws nothing: the calls check their arguments and count, so that a run shows
// that they happened. Any thread.
#pragma once

#include <cstdint>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

constexpr DWORD ICC_STANDARD_CLASSES = 0x4000;

struct INITCOMMONCONTROLSEX {
  DWORD dwSize = 0;
  DWORD dwICC = 0;
};

void InitCommonControls();
// FALSE when the structure's size is not its own.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

enum class GpStatus : std::int32_t { Ok = 0, InvalidParameter = 2, UnsupportedGdiplusVersion = 17 };

struct GdiplusStartupInput {
  std::uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = 0;
  BOOL SuppressExternalCodecs = 0;
};

struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);

// How many successful calls of each kind this process made.
struct CommonControlsCounts {
  int initCommonControls = 0;
  int initCommonControlsEx = 0;
  int gdiplusStartups = 0;
};
CommonControlsCounts GetCommonControlsCounts();

}  // namespace pal
