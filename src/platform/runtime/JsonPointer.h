// The places of our JSON files' error lines are JSON pointers; a member name becomes one reference
// token of such a pointer ("~" as "~0", "/" as "~1"), escaped and cut short like every piece of input
// that an error line quotes (TextForLine). Pure function.
#pragma once

#include <string>
#include <string_view>

namespace pal {

std::string JsonPointerToken(std::string_view key);

}  // namespace pal
