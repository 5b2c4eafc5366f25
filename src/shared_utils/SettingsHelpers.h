// Removal of a value from the package's local settings, for the host's preference options. Any thread
// that may use the application data.
#pragma once

#include <string_view>

namespace SharedUtils {

// Removes the key from the local settings' values when it is there; a missing key changes nothing.
// A failing store throws its HRESULT.
void RemoveSetting(std::wstring_view key);

}  // namespace SharedUtils
