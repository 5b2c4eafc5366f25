// The call site of a failure, captured as a default argument. pal::SourceLocation needs a compiler
// builtin that clang 14 lacks, so this takes the older builtins that both supported compilers have.
#pragma once

#include <cstdint>

namespace pal {

struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                          const char* function = __builtin_FUNCTION()) noexcept {
    return SourceLocation{file, static_cast<std::uint32_t>(line), function};
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint32_t line() const noexcept { return line_; }
  constexpr const char* function_name() const noexcept { return function_; }

  const char* file_ = "";
  std::uint32_t line_ = 0;
  const char* function_ = "";
};

}  // namespace pal
