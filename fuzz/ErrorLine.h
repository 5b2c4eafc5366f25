// What every fuzz target asks of an error line made from its input: one line, no control characters,
// only valid UTF-8 (so no raw byte of the input), and bounded whatever the input's size.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/runtime/JsonInput.h"

namespace fuzz {

inline void CheckErrorLine(std::string_view line) {
  constexpr std::size_t kLongest = 16 * 1024;
  if (line.empty() || line.size() > kLongest) __builtin_trap();
  // The line's own escaping leaves a clean text unchanged.
  if (pal::TextForLine(line, kLongest + 1) != line) __builtin_trap();
}

}  // namespace fuzz
