// The places of our JSON files' error lines are JSON pointers; a member name becomes one reference
// token of such a pointer ("~" as "~0", "/" as "~1"). Pure function.
#pragma once

#include <string>
#include <string_view>

namespace pal {

inline std::string JsonPointerToken(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

}  // namespace pal
