// Probes of the machine that the start-up checks run before the main window shows: the Windows build,
// the Media Feature Pack and the installed WebView2 runtime. They only read, and cache nothing: every
// call asks the system again. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace SharedUtils {

// The build number of Windows (the low 16 bits of the reported build). Throws E_UNEXPECTED, recorded
// in the failure log at its own site, when the version cannot be read or is older than Windows 10.
std::uint16_t GetOsBuildNumber();

// True when the Media Feature Pack's registry marker is there, or the system directory holds
// mfplat.dll. Never throws.
bool IsMediaFeaturePackInstalled();

// The installed WebView2 runtime's version; empty when there is none. Asks the runtime first and the
// registry when that query fails.
std::wstring GetWebView2Version();

// The runtime's version from the registry: the machine-wide entry, else the user's; "0.0.0.0" counts
// as none.
std::wstring GetWebView2VersionFromRegistry();

}  // namespace SharedUtils
