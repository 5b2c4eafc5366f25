/*
 * Turns the tree of local settings into JSON text and back. EncodeSettings writes the format name
 * and version beside the root's "values" and "containers" objects; each value becomes an object of
 * its type name and value, and each container nests the same two objects. DecodeSettings parses
 * the text, checks the header, then walks DecodeNode down the tree, applying the same name and
 * value checks as writes do and throwing SettingsFormatError with the JSON pointer of the first
 * bad piece. Floating values keep their exact bits, and IdenticalSettings compares two trees bit
 * for bit.
 */
#include "platform/storage/SettingsFormat.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "platform/runtime/JsonInput.h"
#include "platform/runtime/JsonPointer.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFormatName = "korvo local settings";
// Reading demands this exact format name and version; a file of any other version is refused
// rather than guessed at.
constexpr int kFormatVersion = 1;

// Values at or beyond this magnitude round to infinity as a Single: its largest value plus half a unit
// in its last place (the largest value is odd, so the tie rounds up).
constexpr double kSingleOverflow = 0x1.ffffffp127;

// An unsigned integer as wide as the floating type, for bit_cast; a 4-byte type gets 32 bits and
// anything else 64.
template <typename T>
using BitsOf = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

// Infinities by name; a NaN as "NaN" when it is the type's usual quiet NaN, else with its exact bits
// ("NaN:0xFFC00000"), so that its sign and payload come back too.
template <typename T>
Json EncodeNonFinite(T v) {
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  const auto bits = std::bit_cast<BitsOf<T>>(v);
  // Compared as bits because a NaN never equals itself; a NaN with its sign bit set or another
  // payload falls through to the hex form, padded to 8 digits for a float and 16 for a double.
  if (bits == std::bit_cast<BitsOf<T>>(std::numeric_limits<T>::quiet_NaN())) return "NaN";
  return fmt::format("NaN:0x{:0{}X}", bits, 2 * sizeof(T));
}

template <typename T>
std::optional<T> DecodeNonFinite(const std::string& text) {
  if (text == "NaN") return std::numeric_limits<T>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<T>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<T>::infinity();
  constexpr std::string_view kPrefix = "NaN:0x";
  // Exactly 8 or 16 hex digits must follow, so "NaN:0x1" is refused.
  if (!text.starts_with(kPrefix) || text.size() != kPrefix.size() + 2 * sizeof(T)) return std::nullopt;
  BitsOf<T> bits = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data() + kPrefix.size(), end, bits, 16);
  if (error != std::errc() || ptr != end) return std::nullopt;
  const T v = std::bit_cast<T>(bits);
  // Bits that make an ordinary number or an infinity are refused, so the hex form carries only
  // NaNs.
  if (!std::isnan(v)) return std::nullopt;
  return v;
}

Json EncodeDouble(double v) { return std::isfinite(v) ? Json(v) : EncodeNonFinite(v); }

// A Single as the shortest decimal that reads back as the same float (0.1 rather than
// 0.10000000149011612), when the double of that decimal still rounds to it.
Json EncodeSingle(float v) {
  if (!std::isfinite(v)) return EncodeNonFinite(v);
  char text[32];
  // to_chars gives the shortest text that reads back as the same float; 0.1f gives "0.1", whose
  // double 0.1 casts back to 0.1f, so 0.1 is written.
  const auto result = std::to_chars(text, text + sizeof text, v);
  double shortest = 0;
  std::from_chars(text, result.ptr, shortest);
  // The range test comes first because casting a double beyond a float's range is undefined; when
  // the decimal fails either test, the float's exact double value is written instead.
  return std::fabs(shortest) < kSingleOverflow && static_cast<float>(shortest) == v ? shortest : static_cast<double>(v);
}

Json EncodeValue(const SettingValue& data) {
  Json value = std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::wstring>)
          return ToUtf8(v);
        else if constexpr (std::is_same_v<T, float>)
          return EncodeSingle(v);
        else if constexpr (std::is_same_v<T, double>)
          return EncodeDouble(v);
        else
          return v;
      },
      data);
  Json out = Json::object();
  // Decoding accepts only this exact spelling of the type name.
  out["type"] = ToUtf8(SettingTypeName(SettingTypeOf(data)));
  out["value"] = std::move(value);
  return out;
}

// Appends a member whose name the object does not have yet, without searching the object for it.
void AppendMember(Json& object, std::string name, Json value) {
  // Pushing straight onto the ordered object's vector keeps encoding linear in the number of
  // members; a repeated name here would give a document with two members of one name.
  static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>())
      .emplace_back(std::move(name), std::move(value));
}

Json EncodeNode(const SettingsNode& node) {
  // The node's names are unique ignoring letter case, so their UTF-8 texts are unique too.
  Json values = Json::object();
  values.get_ref<Json::object_t&>().reserve(node.values.size());
  // Members are written in the node's iteration order.
  for (const auto& [key, data] : node.values) AppendMember(values, ToUtf8(key), EncodeValue(data));
  Json containers = Json::object();
  containers.get_ref<Json::object_t&>().reserve(node.containers.size());
  for (const auto& [name, child] : node.containers) AppendMember(containers, ToUtf8(name), EncodeNode(child));
  Json out = Json::object();
  out["values"] = std::move(values);
  out["containers"] = std::move(containers);
  return out;
}

[[noreturn]] void Fail(const std::string& where, std::string_view what) {
  // An empty pointer is the document root, printed as "/".
  throw SettingsFormatError(fmt::format("at {}: {}", where.empty() ? "/" : where, what));
}

// Where a piece of the document lies: a step below its parent's place. Spelt out as a JSON pointer only
// for an error line, so reading keeps no text per value.
struct Place {
  const Place* parent;
  std::string_view step;

  std::string Pointer() const {
    // The root Place has no parent and gives the empty pointer; a value "x" in container "c" is
    // reported at "/containers/c/values/x".
    if (parent == nullptr) return std::string();
    return parent->Pointer() + "/" + JsonPointerToken(step);
  }
};

[[noreturn]] void Fail(const Place& where, std::string_view what) { Fail(where.Pointer(), what); }

template <typename T>
T DecodeInteger(const Json& v, const Place& where) {
  if (const auto number = JsonInteger<T>(v)) return *number;
  // The message names the type's range, as from -2147483648 to 2147483647 for Int32.
  Fail(where, fmt::format("expected an integer from {} to {}", +std::numeric_limits<T>::min(),
                          +std::numeric_limits<T>::max()));
}

constexpr std::string_view kExpectedFloating = "expected a number in range, \"NaN\", \"Infinity\" or \"-Infinity\"";

double DecodeDouble(const Json& v, const Place& where) {
  if (v.is_number()) return v.get<double>();  // the parser refuses numbers beyond a double's range
  if (v.is_string())
    if (auto special = DecodeNonFinite<double>(v.get_ref<const std::string&>())) return *special;
  Fail(where, kExpectedFloating);
}

float DecodeSingle(const Json& v, const Place& where) {
  if (v.is_number()) {
    const double d = v.get<double>();
    // A number that would round to infinity as a float is refused rather than turned into
    // infinity; an infinity must be written as the string.
    if (std::fabs(d) < kSingleOverflow) return static_cast<float>(d);
  } else if (v.is_string()) {
    if (auto special = DecodeNonFinite<float>(v.get_ref<const std::string&>())) return *special;
  }
  Fail(where, kExpectedFloating);
}

SettingValue DecodeValue(const Json& entry, const Place& where) {
  // Extra members are refused as well as missing ones.
  if (!entry.is_object() || entry.size() != 2 || !entry.contains("type") || !entry.contains("value"))
    Fail(where, "expected an object with exactly \"type\" and \"value\"");
  const Json& typeNode = entry["type"];
  if (!typeNode.is_string()) Fail(Place{&where, "type"}, "expected a type name");
  std::optional<PropertyType> type;
  std::wstring typeName;
  if (TryFromUtf8(typeNode.get_ref<const std::string&>(), typeName)) {
    type = SettingTypeFromName(typeName);
    if (type && SettingTypeName(*type) != typeName) type.reset();  // the file spells types exactly
  }
  if (!type)
    Fail(Place{&where, "type"},
         fmt::format("unknown type \"{}\"", TextForLine(typeNode.get_ref<const std::string&>())));
  const Json& v = entry["value"];
  const Place at{&where, "value"};
  switch (*type) {
    case PropertyType::Boolean:
      if (!v.is_boolean()) Fail(at, "expected true or false");
      return v.get<bool>();
    case PropertyType::Int32: return DecodeInteger<std::int32_t>(v, at);
    case PropertyType::UInt32: return DecodeInteger<std::uint32_t>(v, at);
    case PropertyType::Int64: return DecodeInteger<std::int64_t>(v, at);
    case PropertyType::Single: return DecodeSingle(v, at);
    case PropertyType::Double: return DecodeDouble(v, at);
    case PropertyType::String: {
      std::wstring text;
      if (!v.is_string() || !TryFromUtf8(v.get_ref<const std::string&>(), text)) Fail(at, "expected UTF-8 text");
      return text;
    }
    default: break;
  }
  // A known property type that a setting cannot hold ends here, reported at the entry itself.
  Fail(where, "unknown type");
}

std::wstring DecodeName(const std::string& key, const Place& where) {
  std::wstring name;
  if (!TryFromUtf8(key, name)) Fail(where, "expected a UTF-8 name");
  return name;
}

SettingsNode DecodeNode(const Json& node, const Place& where, std::size_t depth) {
  // The root is depth 0, so a container exactly kMaxContainerDepth levels down is accepted and one
  // level deeper is refused, before its members are looked at.
  if (depth > kMaxContainerDepth) Fail(where, fmt::format("containers nest at most {} deep", kMaxContainerDepth));
  if (!node.is_object()) Fail(where, "expected an object");
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (it.key() != "values" && it.key() != "containers" &&
        !(depth == 0 && (it.key() == "format" || it.key() == "version")))
      Fail(Place{&where, it.key()}, "unknown member");
  }
  SettingsNode out;
  // A missing "values" or "containers" member means none.
  if (auto values = node.find("values"); values != node.end()) {
    const Place valuesAt{&where, "values"};
    if (!values->is_object()) Fail(valuesAt, "expected an object");
    for (auto it = values->begin(); it != values->end(); ++it) {
      const Place at{&valuesAt, it.key()};
      std::wstring key = DecodeName(it.key(), at);
      // The same checks as a write through the API, so a file edited by hand cannot hold a name or
      // value that Insert would refuse.
      if (auto problem = CheckSettingKey(key); !problem.empty()) Fail(at, ToUtf8(problem));
      SettingValue data = DecodeValue(it.value(), at);
      if (auto problem = CheckSettingValue(data); !problem.empty()) Fail(at, ToUtf8(problem));
      // Names that differ only in letter case are distinct JSON members but collide in the map,
      // and the second is refused.
      if (!out.values.emplace(std::move(key), std::move(data)).second)
        Fail(at, "a second value of the same name (names ignore letter case)");
    }
  }
  if (auto containers = node.find("containers"); containers != node.end()) {
    const Place containersAt{&where, "containers"};
    if (!containers->is_object()) Fail(containersAt, "expected an object");
    for (auto it = containers->begin(); it != containers->end(); ++it) {
      const Place at{&containersAt, it.key()};
      std::wstring name = DecodeName(it.key(), at);
      if (auto problem = CheckContainerName(name); !problem.empty()) Fail(at, ToUtf8(problem));
      if (!out.containers.emplace(std::move(name), DecodeNode(it.value(), at, depth + 1)).second)
        Fail(at, "a second container of the same name (names ignore letter case)");
    }
  }
  return out;
}

}  // namespace

std::string EncodeSettings(const SettingsNode& root) {
  Json doc = Json::object();
  doc["format"] = kFormatName;
  doc["version"] = kFormatVersion;
  Json body = EncodeNode(root);
  // The header members were inserted first, and the ordered object keeps insertion order, so they
  // lead the file.
  doc["values"] = std::move(body["values"]);
  doc["containers"] = std::move(body["containers"]);
  // Two-space indentation and a final newline.
  return doc.dump(2) + "\n";
}

SettingsNode DecodeSettings(std::string_view text) {
  Json doc;
  try {
    doc = ParseJsonInput(text);
  } catch (const JsonInputError& e) {
    // Parse errors are rethrown as SettingsFormatError, so callers catch one type for any bad
    // file.
    throw SettingsFormatError(e.what());
  }
  if (!doc.is_object()) Fail("", "expected an object");
  auto format = doc.find("format");
  // A format that is missing or not this string, such as a number, fails.
  if (format == doc.end() || *format != kFormatName) Fail("/format", fmt::format("expected \"{}\"", kFormatName));
  auto version = doc.find("version");
  // A version written as 1.0 is not an integer and is refused.
  if (version == doc.end() || !version->is_number_integer() || *version != kFormatVersion)
    Fail("/version", fmt::format("expected {}", kFormatVersion));
  return DecodeNode(doc, Place{nullptr, {}}, 0);
}

bool IdenticalValues(const SettingValue& a, const SettingValue& b) {
  // Different alternatives are different even with equal numbers: Int32 5 is not Int64 5.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_floating_point_v<T>)
          return std::bit_cast<BitsOf<T>>(x) == std::bit_cast<BitsOf<T>>(y);
        else
          return x == y;
      },
      a);
}

bool IdenticalSettings(const SettingsNode& a, const SettingsNode& b) {
  // Equal sizes first, so the lockstep walks below never run past the end of b.
  if (a.values.size() != b.values.size() || a.containers.size() != b.containers.size()) return false;
  // Keys are compared as exact text, so "Key" and "key" differ here although the map treats them
  // as one name.
  for (auto x = a.values.begin(), y = b.values.begin(); x != a.values.end(); ++x, ++y)
    if (x->first != y->first || !IdenticalValues(x->second, y->second)) return false;
  for (auto x = a.containers.begin(), y = b.containers.begin(); x != a.containers.end(); ++x, ++y)
    if (x->first != y->first || !IdenticalSettings(x->second, y->second)) return false;
  return true;
}

}  // namespace pal
