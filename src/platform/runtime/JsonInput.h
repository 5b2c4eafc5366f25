// Reading JSON that comes from outside the process: machine profiles, resource files, settings files,
// jump lists, activation descriptions. Strict JSON, at most kMaxJsonNesting levels deep, no member named
// twice in one object, every number finite, in time and memory linear in the text. Objects keep the
// text's order of members; since an ordered object finds a member by searching, a reader walks the
// members of a large object instead of looking each one up. Also the pieces of error lines that quote
// such input, always cut short and escaped. Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/runtime/JsonNesting.h"
#include "platform/runtime/Text.h"  // TextForLine, which quotes such input

namespace pal {

class JsonInputError : public std::runtime_error {
 public:
  // where: "line L, column C" or a JSON pointer; expected: the rest of the line after "expected ".
  JsonInputError(std::string where, std::string expected);
  const std::string& Where() const { return where_; }
  const std::string& Expected() const { return expected_; }

 private:
  std::string where_;
  std::string expected_;
};

// Throws JsonInputError at the first fault.
nlohmann::ordered_json ParseJsonInput(std::string_view text);

// No profile or resource file of a real machine comes near this; a larger one is a mistake, and
// reading it whole would only exhaust memory.
constexpr std::size_t kMaxJsonFileBytes = 16 * 1024 * 1024;

// The contents of a JSON file of at most kMaxJsonFileBytes (also a pipe, read to its end); nothing
// when it cannot be read, with why in *problem (the system's reason, or the bound it passes).
std::optional<std::string> ReadJsonFile(const std::filesystem::path& file, std::string* problem);

// A node for an error line: its type and the start of its JSON text ("object {\"a\":1,...").
std::string DescribeJson(const nlohmann::ordered_json& node);

// The integer a node holds when it is one that T can hold; nothing for anything else (a fraction, a
// value out of T's range, a number beyond 64 bits that the parser kept as a floating-point value).
template <typename T>
std::optional<T> JsonInteger(const nlohmann::ordered_json& node) {
  static_assert(std::numeric_limits<T>::is_integer);
  if (node.is_number_unsigned()) {
    const auto v = node.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(v);
  } else if (node.is_number_integer()) {
    const auto v = node.get<std::int64_t>();  // the parser keeps every non-negative integer as unsigned
    if constexpr (std::numeric_limits<T>::is_signed) {
      if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
          v <= static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return static_cast<T>(v);
    }
  }
  return std::nullopt;
}

}  // namespace pal
