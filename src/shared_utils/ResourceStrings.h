// Localized strings of the package's resources, by key, and the one placeholder {0} of their templates.
// Missing maps and keys are no errors: they give an empty string and a line on the debugger output;
// failing platform calls throw HResultError. Any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/profile/ResourceManager.h"

namespace SharedUtils {

// The default map and the context for lookups. Destroying it releases the context, then the map.
struct ResourceStringLoader {
  std::shared_ptr<pal::ResourceMap> map;
  std::shared_ptr<pal::ResourceContext> context;

  // The string at key in the map named mapName (looked up afresh), or in `map` for an empty name.
  std::wstring GetString(std::wstring_view key, std::wstring_view mapName = {}) const;
};

// The first map's subtree of that name in the resource manager's order (for an empty name, the main
// map's "Resources"); null with a debugger line when there is none.
std::shared_ptr<pal::ResourceMap> FindResourceMap(std::wstring_view name);

// A copy of the process-wide loader, built on the first call; a failed build is tried again next call.
ResourceStringLoader GetResourceStringLoader();

std::wstring GetResourceString(std::wstring_view key, std::wstring_view mapName = {});

// Every {0} of the template replaced by the argument, literally; both are taken up to their first NUL.
std::wstring FormatResourceString(std::wstring resourceTemplate, std::wstring argument);

}  // namespace SharedUtils
