/*
 * Parses a package-resources JSON document into a list of resource maps, each a tree of
 * ResourceNode. Errors throw ResourceFileError with the file and a JSON pointer. A DuplicateFinder
 * watches the parse events and reports the first member whose name repeats within its object,
 * ignoring letter case; that check runs before any structure check. The top level may hold only
 * description, mainMap and maps; maps must be a non-empty object of objects, and mainMap must name
 * one of them. LoadPackageResources reads the machine's file on each call, or shares one parse of
 * the built-in text.
 */
#include "platform/ResourceFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/Text.h"
#include "platform/JsonPointer.h"

namespace pal {

namespace embedded {
// The built-in resources text used when the machine names no file.
extern const char* const kPackageResourcesJson;
}

namespace {

using Json = nlohmann::ordered_json;

// Like the profile reader's Describe, but null prints as just "null".
std::string Describe(const Json& node) {
  if (node.is_null()) return "null";
  std::string text = node.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return fmt::format("{} {}", node.type_name(), text);
}

[[noreturn]] void Fail(const std::string& file, const std::string& pointer, std::string_view expected,
                       std::string_view found) {
  throw ResourceFileError(
      fmt::format("resource file {}: at {}: expected {}, found {}", file, pointer.empty() ? "/" : pointer, expected, found));
}

// Tracks the members of each open object while the parser reads them, because the parsed document keeps
// only one of two members with the same name and the platform's names ignore letter case.
class DuplicateFinder {
 public:
  // Depths as the parser reports them: an object starts and ends at its own depth; its keys come one deeper.
  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    // frames_[d] is the container that started at depth d. In {"a":{"x":1},"b":2}, the inner
    // object makes a second frame, key "x" lands in frames_[1], and the inner end trims back to
    // one frame, so key "b" is checked in frames_[0].
    const auto d = static_cast<std::size_t>(depth);
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // Drops frames left over from an earlier sibling at this depth before the new frame is
        // pushed.
        frames_.resize(d);
        frames_.push_back(Frame{event == Json::parse_event_t::object_start, {}, {}});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames_.resize(d);
        break;
      case Json::parse_event_t::key: {
        // Skips a key with no enclosing object frame.
        if (d == 0 || d > frames_.size() || !frames_[d - 1].isObject) break;
        auto& frame = frames_[d - 1];
        frame.key = parsed.get<std::string>();
        // Names are compared after ASCII lowercasing, so "Name" and "name" collide. Only the first
        // duplicate found is kept.
        const auto folded = ToLowerAscii(FromUtf8(frame.key));
        for (const auto& seen : frame.seen)
          if (seen == folded && !found_) found_ = Duplicate{Pointer(d), frame.key};
        frame.seen.push_back(folded);
        break;
      }
      default:
        break;
    }
    // Returning true keeps every value in the parsed document.
    return true;
  }

  struct Duplicate {
    std::string pointer;
    std::string name;
  };
  const std::optional<Duplicate>& Found() const { return found_; }

 private:
  struct Frame {
    bool isObject = false;
    std::string key;
    std::vector<std::wstring> seen;
  };

  // Builds the path from the keys of the enclosing objects; an array adds "-" because element
  // indexes are not tracked. "X" repeating "x" inside {"a":{"x":1,"X":2}} gives "/a/X".
  std::string Pointer(std::size_t depth) const {
    std::string pointer;
    for (std::size_t i = 0; i < depth && i < frames_.size(); ++i)
      pointer += "/" + (frames_[i].isObject ? JsonPointerToken(frames_[i].key) : std::string("-"));
    return pointer;
  }

  std::vector<Frame> frames_;
  std::optional<Duplicate> found_;
};

// A string becomes a leaf, and an object becomes a node whose children keep the document's member
// order. Every other JSON type fails. Child names must be non-empty and hold no '/'.
ResourceNode ReadNode(const Json& node, const std::string& name, const std::string& file, const std::string& pointer) {
  ResourceNode out;
  out.name = FromUtf8(name);
  if (node.is_string()) {
    out.isString = true;
    out.value = FromUtf8(node.get_ref<const std::string&>());
    return out;
  }
  if (!node.is_object()) Fail(file, pointer, "a string resource or an object of resources", Describe(node));
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string childPointer = pointer + "/" + JsonPointerToken(it.key());
    if (it.key().empty() || it.key().find('/') != std::string::npos)
      Fail(file, childPointer, "a resource name that is not empty and holds no \"/\"", fmt::format("\"{}\"", it.key()));
    out.children.push_back(ReadNode(it.value(), it.key(), file, childPointer));
  }
  return out;
}

}  // namespace

// A linear, case-insensitive search returning the first match; parsing has already rejected
// case-insensitive duplicates.
const ResourceNode* ResourceNode::Child(std::wstring_view childName) const {
  for (const auto& child : children)
    if (EqualsIgnoreCase(child.name, childName)) return &child;
  return nullptr;
}

PackageResources ParsePackageResources(std::string_view text, const std::string& fileName) {
  Json doc;
  DuplicateFinder duplicates;
  try {
    // std::ref makes the parser call this finder rather than a copy, so Found() sees what it
    // recorded.
    doc = Json::parse(text, std::ref(duplicates));
  } catch (const Json::parse_error& e) {
    // Same line and column counting as the machine profile's Parse.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') ++line, column = 1;
      else ++column;
    }
    throw ResourceFileError(fmt::format("resource file {}: at line {}, column {}: expected well-formed JSON ({})",
                                        fileName, line, column, e.what()));
  }
  // Checked before the structure, since the parsed document holds only one member of each
  // duplicated pair.
  if (const auto& duplicate = duplicates.Found())
    Fail(fileName, duplicate->pointer, "a name that no other member of the object has (ignoring letter case)",
         fmt::format("\"{}\" a second time", duplicate->name));

  if (!doc.is_object()) Fail(fileName, "", "an object with \"mainMap\" and \"maps\"", Describe(doc));
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "mainMap" && it.key() != "maps" && it.key() != "description")
      Fail(fileName, "/" + JsonPointerToken(it.key()), "one of the members description, mainMap, maps", "an unknown member");
  // description is optional but must be a string when present.
  if (doc.contains("description") && !doc["description"].is_string())
    Fail(fileName, "/description", "a string", Describe(doc["description"]));
  if (!doc.contains("maps")) Fail(fileName, "", "a member \"maps\"", Describe(doc));
  if (!doc.contains("mainMap")) Fail(fileName, "", "a member \"mainMap\"", Describe(doc));

  const Json& maps = doc["maps"];
  // An empty maps object is rejected.
  if (!maps.is_object() || maps.empty()) Fail(fileName, "/maps", "an object of one or more resource maps", Describe(maps));
  PackageResources out;
  for (auto it = maps.begin(); it != maps.end(); ++it) {
    const std::string pointer = "/maps/" + JsonPointerToken(it.key());
    if (!it.value().is_object()) Fail(fileName, pointer, "an object of resources (a resource map)", Describe(it.value()));
    out.maps.push_back(ReadNode(it.value(), it.key(), fileName, pointer));
  }

  const Json& mainMap = doc["mainMap"];
  // mainMap must match a key of maps exactly, letter case included.
  if (!mainMap.is_string() || !maps.contains(mainMap.get_ref<const std::string&>()))
    Fail(fileName, "/mainMap", "the name of a map under /maps", Describe(mainMap));
  out.mainMap = FromUtf8(mainMap.get_ref<const std::string&>());
  return out;
}

PackageResources LoadPackageResourcesFile(const std::filesystem::path& file) {
  // Binary mode hands the bytes to the parser unchanged.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ResourceFileError(fmt::format("resource file {}: cannot be read: expected a readable JSON file", file.string()));
  std::ostringstream text;
  text << in.rdbuf();
  return ParsePackageResources(text.str(), file.string());
}

std::shared_ptr<const PackageResources> LoadPackageResources(const Machine& machine) {
  // A named file is read and parsed again on every call.
  if (!machine.resourcesFile.empty())
    return std::make_shared<const PackageResources>(LoadPackageResourcesFile(machine.resourcesFile));
  // The built-in text is parsed once and the same object is shared by every caller.
  static const auto builtIn =
      std::make_shared<const PackageResources>(ParsePackageResources(embedded::kPackageResourcesJson, "(built-in resources)"));
  return builtIn;
}

}  // namespace pal
