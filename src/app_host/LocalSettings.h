// Typed access to the main program's values in the package's local settings. Readers are strict: a
// value stored with another type than the reader's counts as absent and yields the default, and
// numbers are never converted. Writers replace any value, of any type. Each call opens the store
// afresh and keeps nothing. The UI thread, or the thread of a later activation.
//
// Keys of the main program: the main window's geometry below, "RunningUnderAutomation", "AgreedToEULA",
// "ShowedWin11_22H2_Warning" (Boolean), and the keys named by preference options.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/runtime/Inspectable.h"

namespace AppCommon {

// The main window's geometry, read at the launch and saved when the window has closed: the position and
// the size (Single) and the state (Int32).
inline constexpr std::wstring_view kInitialWindowPositionXKey = L"InitialWindowPositionX";
inline constexpr std::wstring_view kInitialWindowPositionYKey = L"InitialWindowPositionY";
inline constexpr std::wstring_view kInitialWindowWidthKey = L"InitialWindowWidth";
inline constexpr std::wstring_view kInitialWindowHeightKey = L"InitialWindowHeight";
inline constexpr std::wstring_view kInitialWindowStateKey = L"InitialWindowState";

bool GetBoolSetting(std::wstring_view key);
float GetSingleSetting(std::wstring_view key, float defaultValue);
std::pair<float, float> GetInitialWindowPosition(float defaultX, float defaultY);
std::pair<float, float> GetInitialWindowSize(float defaultWidth, float defaultHeight);
std::int32_t GetInitialWindowState();

void SetBoolSetting(std::wstring_view key, bool value);
void SetSingleSetting(std::wstring_view key, float value);
// A null value removes the key; any other boxed value replaces what the key holds.
void SetSetting(std::wstring_view key, const pal::ObjectPtr& value);

}  // namespace AppCommon
