/*
 * Turns package resource JSON into a tree of ResourceNode values. The top object may hold only
 * description, mainMap and maps, and each map is an object whose members are string resources or
 * nested objects of resources. Every problem throws a ResourceFileError naming the file, a JSON
 * pointer, what was expected and what was found. Sibling names must be unique ignoring ASCII
 * letter case, and ResourceNode::Child looks names up the same way. LoadPackageResources reads the
 * machine's resourcesFile when one is set, and otherwise parses the built-in text once and shares
 * it.
 */
#include "platform/profile/ResourceFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "platform/runtime/JsonInput.h"
#include "platform/runtime/JsonPointer.h"
#include "platform/runtime/Text.h"

namespace pal {

namespace embedded {
extern const char* const kPackageResourcesJson;
}

namespace {

using Json = nlohmann::ordered_json;

// An empty pointer is printed as "/" so that an error at the document root still shows a place.
[[noreturn]] void Fail(const std::string& file, const std::string& pointer, std::string_view expected,
                       std::string_view found) {
  throw ResourceFileError(fmt::format("resource file {}: at {}: expected {}, found {}", file,
                                      pointer.empty() ? "/" : pointer, expected, found));
}

// Where a node lies: its name under its parent's place. The JSON pointer is spelt out only for an error
// line, so a deep tree holds no text per level.
struct Place {
  const Place* parent;
  std::string_view name;

  // The pointer is built by recursing up to the root, which has no parent and an empty name and
  // yields "". For names that need no escaping, a map "Strings" under maps gives "/maps/Strings".
  std::string Pointer() const {
    std::string pointer = parent != nullptr ? parent->Pointer() : std::string();
    return name.empty() && parent == nullptr ? pointer : pointer + "/" + JsonPointerToken(name);
  }
};

struct NameLess {
  // Only A to Z are folded. Other characters compare by code unit, so "Title" and "TITLE" collide
  // but accented letters of different case do not.
  static wchar_t Fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y) { return Fold(x) < Fold(y); });
  }
};

// The platform's resource names ignore letter case, so two members that differ only in case collide.
void CheckNameUnique(std::set<std::wstring, NameLess>& seen, const std::wstring& name, const std::string& file,
                     const Place& place) {
  // insert returns false in second when an equivalent name is already in the set.
  if (!seen.insert(name).second)
    Fail(file, place.Pointer(), "a name that no other member of the object has (ignoring letter case)",
         fmt::format("\"{}\" a second time", TextForLine(place.name)));
}

// Recursion depth follows the nesting of the JSON. A child is read fully before its name is
// checked for a duplicate, so an error inside a child is reported before a duplicate-name error
// for that child.
ResourceNode ReadNode(const Json& node, const std::string& file, const Place& place) {
  ResourceNode out;
  out.name = FromUtf8(place.name);
  if (node.is_string()) {
    out.isString = true;
    out.value = FromUtf8(node.get_ref<const std::string&>());
    return out;
  }
  if (!node.is_object()) Fail(file, place.Pointer(), "a string resource or an object of resources", DescribeJson(node));
  std::set<std::wstring, NameLess> seen;
  for (auto it = node.begin(); it != node.end(); ++it) {
    const Place child{&place, it.key()};
    if (it.key().empty() || it.key().find('/') != std::string::npos)
      Fail(file, child.Pointer(), "a resource name that is not empty and holds no \"/\"",
           fmt::format("\"{}\"", TextForLine(it.key())));
    out.children.push_back(ReadNode(it.value(), file, child));
    CheckNameUnique(seen, out.children.back().name, file, child);
  }
  return out;
}

}  // namespace

// This is a linear search that returns the first child matching ignoring case, or nullptr when
// none matches.
const ResourceNode* ResourceNode::Child(std::wstring_view childName) const {
  for (const auto& child : children)
    if (EqualsIgnoreCase(child.name, childName)) return &child;
  return nullptr;
}

PackageResources ParsePackageResources(std::string_view text, const std::string& fileName) {
  Json doc;
  try {
    doc = ParseJsonInput(text);
  } catch (const JsonInputError& e) {
    throw ResourceFileError(fmt::format("resource file {}: {}", fileName, e.what()));
  }

  // The checks run in a fixed order: unknown members first, then the type of description, then a
  // missing maps, then a missing mainMap. That order decides which single error line appears.
  if (!doc.is_object()) Fail(fileName, "", "an object with \"mainMap\" and \"maps\"", DescribeJson(doc));
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "mainMap" && it.key() != "maps" && it.key() != "description")
      Fail(fileName, "/" + JsonPointerToken(it.key()), "one of the members description, mainMap, maps",
           "an unknown member");
  if (doc.contains("description") && !doc["description"].is_string())
    Fail(fileName, "/description", "a string", DescribeJson(doc["description"]));
  if (!doc.contains("maps")) Fail(fileName, "", "a member \"maps\"", DescribeJson(doc));
  if (!doc.contains("mainMap")) Fail(fileName, "", "a member \"mainMap\"", DescribeJson(doc));

  const Json& maps = doc["maps"];
  if (!maps.is_object() || maps.empty())
    Fail(fileName, "/maps", "an object of one or more resource maps", DescribeJson(maps));
  PackageResources out;
  const Place root{nullptr, ""};
  const Place mapsPlace{&root, "maps"};
  std::set<std::wstring, NameLess> seen;
  for (auto it = maps.begin(); it != maps.end(); ++it) {
    const Place place{&mapsPlace, it.key()};
    // A top-level map must be an object, although ReadNode alone would also accept a bare string.
    if (!it.value().is_object())
      Fail(fileName, place.Pointer(), "an object of resources (a resource map)", DescribeJson(it.value()));
    out.maps.push_back(ReadNode(it.value(), fileName, place));
    CheckNameUnique(seen, out.maps.back().name, fileName, place);
  }

  const Json& mainMap = doc["mainMap"];
  // contains compares exactly, so mainMap must match a maps key in its case, unlike resource name
  // lookups.
  if (!mainMap.is_string() || !maps.contains(mainMap.get_ref<const std::string&>()))
    Fail(fileName, "/mainMap", "the name of a map under /maps", DescribeJson(mainMap));
  out.mainMap = FromUtf8(mainMap.get_ref<const std::string&>());
  return out;
}

PackageResources LoadPackageResourcesFile(const std::filesystem::path& file) {
  std::string problem;
  const auto text = ReadJsonFile(file, &problem);
  if (!text) throw ResourceFileError(fmt::format("resource file {}: cannot be read: {}", file.string(), problem));
  return ParsePackageResources(*text, file.string());
}

std::shared_ptr<const PackageResources> LoadPackageResources(const Machine& machine) {
  if (!machine.resourcesFile.empty())
    return std::make_shared<const PackageResources>(LoadPackageResourcesFile(machine.resourcesFile));
  // The built-in resources are parsed once, on the first call without a resourcesFile, and every
  // later such call shares them. A configured file is read and parsed again on each call.
  static const auto builtIn = std::make_shared<const PackageResources>(
      ParsePackageResources(embedded::kPackageResourcesJson, "(built-in resources)"));
  return builtIn;
}

}  // namespace pal
