#include "platform/runtime/JsonInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/JsonPointer.h"

namespace pal {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kShownNameBytes = 40;

// Writes a JSON text of node into out, stopping soon after out holds more than limit bytes.
void DumpBounded(const Json& node, std::string& out, std::size_t limit) {
  auto dumpString = [&](const std::string& text) {
    out += '"';
    for (char c : text) {
      if (out.size() > limit) return;
      if (c == '"' || c == '\\')
        out += '\\', out += c;
      else if (static_cast<unsigned char>(c) < 0x20)
        out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
      else
        out += c;
    }
    out += '"';
  };
  switch (node.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = node.begin(); it != node.end(); ++it) {
        if (out.size() > limit) return;
        if (!first) out += ',';
        first = false;
        dumpString(it.key());
        out += ':';
        DumpBounded(it.value(), out, limit);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : node) {
        if (out.size() > limit) return;
        if (!first) out += ',';
        first = false;
        DumpBounded(element, out, limit);
      }
      out += ']';
      break;
    }
    case Json::value_t::string: dumpString(node.get_ref<const std::string&>()); break;
    default: out += node.dump(); break;
  }
}

// Builds the document from the parser's events. Members gather in a frame of their own while their
// object is open and move into it once, at its end: no member is ever looked up or copied, and each
// object indexes its names only when it grows large enough for a search to matter.
class DocumentBuilder {
 public:
  bool null() { return Put(Json(nullptr)); }
  bool boolean(bool v) { return Put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Put(Json(v)); }
  bool string(std::string& v) { return Put(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return false; }  // JSON text has none

  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }

  bool key(std::string& name) {
    Frame& frame = frames_.back();
    // A small object is searched at once; a large one is checked as a whole when it ends.
    if (frame.members.size() < kSearchedMembers) {
      for (const auto& member : frame.members)
        if (member.first == name) return Repeated(name);
    }
    frame.members.emplace_back(std::move(name), Json());
    return true;
  }

  bool end_object() {
    if (const std::string* repeated = FirstRepeatedName(frames_.back())) return Repeated(*repeated);
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    Json object(Json::value_t::object);
    auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
    members.reserve(frame.members.size());
    for (auto& [name, value] : frame.members) members.emplace_back(std::move(name), std::move(value));
    return Put(std::move(object));
  }

  bool end_array() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return Put(Json(std::move(frame.elements)));
  }

  bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& e) {
    errorPosition_ = position;
    errorToken_ = lastToken;
    errorId_ = e.id;
    errorText_ = e.what();
    return false;
  }

  Json Take() { return std::move(result_); }
  bool TooDeep() const { return tooDeep_; }
  const std::optional<std::string>& Duplicate() const { return duplicate_; }
  const std::string& DuplicateName() const { return duplicateName_; }
  std::size_t ErrorPosition() const { return errorPosition_; }
  const std::string& ErrorToken() const { return errorToken_; }
  int ErrorId() const { return errorId_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  static constexpr std::size_t kSearchedMembers = 16;

  struct Frame {
    bool isObject = false;
    std::vector<std::pair<std::string, Json>> members;
    Json::array_t elements;
  };

  bool Open(bool isObject) {
    if (frames_.size() >= kMaxJsonNesting) {
      tooDeep_ = true;
      return false;
    }
    frames_.push_back(Frame{isObject, {}, {}});
    return true;
  }

  bool Put(Json value) {
    if (frames_.empty()) {
      result_ = std::move(value);
      return true;
    }
    Frame& frame = frames_.back();
    if (frame.isObject)
      frame.members.back().second = std::move(value);
    else
      frame.elements.push_back(std::move(value));
    return true;
  }

  bool Repeated(const std::string& name) {
    duplicate_ = Pointer() + "/" + JsonPointerToken(name);
    duplicateName_ = name;
    return false;
  }

  // Of the names that a large object repeats, the one whose second use comes first; null when none.
  static const std::string* FirstRepeatedName(const Frame& frame) {
    if (frame.members.size() <= kSearchedMembers) return nullptr;
    std::vector<std::size_t> order(frame.members.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return frame.members[a].first < frame.members[b].first; });
    std::size_t first = order.size();
    for (std::size_t i = 1; i < order.size(); ++i)
      if (frame.members[order[i]].first == frame.members[order[i - 1]].first) first = std::min(first, order[i]);
    return first == order.size() ? nullptr : &frame.members[first].first;
  }

  // The place of the value being read: each open object's current member, each open array's index.
  std::string Pointer() const {
    std::string pointer;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
      const Frame& frame = frames_[i];
      pointer += '/';
      pointer += frame.isObject ? JsonPointerToken(frame.members.back().first) : std::to_string(frame.elements.size());
    }
    return pointer;
  }

  std::vector<Frame> frames_;
  Json result_;
  bool tooDeep_ = false;
  std::optional<std::string> duplicate_;
  std::string duplicateName_;
  std::size_t errorPosition_ = 0;
  std::string errorToken_;
  int errorId_ = 0;
  std::string errorText_;
};

std::string LineAndColumn(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n')
      ++line, column = 1;
    else
      ++column;
  }
  return fmt::format("line {}, column {}", line, column);
}

// The offset of the bracket that opens one level more than allowed; the parser read every byte before it.
std::size_t OffsetOfDeepNesting(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxJsonNesting) return i;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return text.size();
}

// The parser's own words without the position it repeats ("parse error at line 1, column 2: ...") and
// with the text it quotes escaped and cut short.
std::string ParserWords(const std::string& what, const std::string& token) {
  std::string words = what;
  if (words.starts_with("[json.exception.")) {
    if (const auto end = words.find("] "); end != std::string::npos) words.erase(0, end + 2);
  }
  if (words.starts_with("parse error")) {
    if (const auto colon = words.find(": "); colon != std::string::npos) words.erase(0, colon + 2);
  }
  if (const auto quoted = words.find("; last read: '"); quoted != std::string::npos)
    words = TextForLine(words.substr(0, quoted), 200) + "; last read: '" + TextForLine(token) + "'";
  return TextForLine(words, 240);
}

}  // namespace

JsonInputError::JsonInputError(std::string where, std::string expected)
    : std::runtime_error(fmt::format("at {}: expected {}", where, expected)),
      where_(std::move(where)),
      expected_(std::move(expected)) {}

nlohmann::ordered_json ParseJsonInput(std::string_view text) {
  DocumentBuilder builder;
  if (Json::sax_parse(text.begin(), text.end(), &builder)) return builder.Take();
  if (builder.TooDeep())
    throw JsonInputError(LineAndColumn(text, OffsetOfDeepNesting(text)),
                         fmt::format("objects and arrays nested at most {} deep", kMaxJsonNesting));
  if (builder.Duplicate())
    throw JsonInputError(*builder.Duplicate(),
                         fmt::format("a member name used once in its object, found \"{}\" a second time",
                                     TextForLine(builder.DuplicateName())));
  const std::size_t offset = builder.ErrorPosition() == 0 ? 0 : builder.ErrorPosition() - 1;
  // A number too large for a double (1e400): say so plainly, at the number's start (the parser stops
  // after it); the parser's own text would repeat the whole number.
  if (builder.ErrorId() == 406)
    throw JsonInputError(
        LineAndColumn(text, builder.ErrorPosition() - std::min(builder.ErrorPosition(), builder.ErrorToken().size())),
        fmt::format("a number of finite size, found {}", TextForLine(builder.ErrorToken())));
  throw JsonInputError(LineAndColumn(text, offset),
                       fmt::format("well-formed JSON ({})", ParserWords(builder.ErrorText(), builder.ErrorToken())));
}

std::optional<std::string> ReadJsonFile(const std::filesystem::path& file, std::string* problem) {
  // Opened without waiting: a FIFO that nobody writes would otherwise block the open for ever, where a
  // program should say in one line that its file holds nothing. Reads wait again afterwards, so a pipe
  // that is being written (a shell's <(...)) is read to its end.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *problem = std::strerror(errno);
    return std::nullopt;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    *problem = std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  BoundedRead read = ReadBounded(fd, kMaxJsonFileBytes);
  ::close(fd);
  if (read.error != 0) {
    *problem = std::strerror(read.error);
    return std::nullopt;
  }
  if (read.tooLarge) {
    *problem = fmt::format("expected a JSON file of at most {} bytes", kMaxJsonFileBytes);
    return std::nullopt;
  }
  return std::move(read.bytes);
}

std::string JsonPointerToken(std::string_view key) {
  std::string token;
  for (char c : key) {
    if (c == '~')
      token += "~0";
    else if (c == '/')
      token += "~1";
    else
      token += c;
    if (token.size() > 4 * kShownNameBytes) break;  // the line shows far less; keep what is escaped bounded too
  }
  return TextForLine(token, kShownNameBytes);
}

std::string DescribeJson(const nlohmann::ordered_json& node) {
  constexpr std::size_t kShown = 40;
  if (node.is_null()) return "null";
  std::string text;
  DumpBounded(node, text, kShown);
  return fmt::format("{} {}", node.type_name(), TextForLine(text, kShown));
}

}  // namespace pal
