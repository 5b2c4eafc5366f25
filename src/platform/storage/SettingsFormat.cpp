#include "platform/storage/SettingsFormat.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Text.h"
#include "platform/JsonPointer.h"

namespace pal {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFormatName = "korvo local settings";
constexpr int kFormatVersion = 1;

Json EncodeFloating(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return v;
}

// A Single as the shortest decimal that reads back as the same float (0.1 rather than
// 0.10000000149011612), when the double of that decimal still rounds to it.
Json EncodeSingle(float v) {
  if (!std::isfinite(v)) return EncodeFloating(v);
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  double shortest = 0;
  std::from_chars(text, result.ptr, shortest);
  return static_cast<float>(shortest) == v ? shortest : static_cast<double>(v);
}

Json EncodeValue(const SettingValue& data) {
  Json value = std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::wstring>) return ToUtf8(v);
        else if constexpr (std::is_same_v<T, float>) return EncodeSingle(v);
        else if constexpr (std::is_same_v<T, double>) return EncodeFloating(v);
        else return v;
      },
      data);
  Json out = Json::object();
  out["type"] = ToUtf8(SettingTypeName(SettingTypeOf(data)));
  out["value"] = std::move(value);
  return out;
}

Json EncodeNode(const SettingsNode& node) {
  Json values = Json::object();
  for (const auto& [key, data] : node.values) values[ToUtf8(key)] = EncodeValue(data);
  Json containers = Json::object();
  for (const auto& [name, child] : node.containers) containers[ToUtf8(name)] = EncodeNode(child);
  Json out = Json::object();
  out["values"] = std::move(values);
  out["containers"] = std::move(containers);
  return out;
}

[[noreturn]] void Fail(const std::string& where, std::string_view what) {
  throw SettingsFormatError(fmt::format("at {}: {}", where.empty() ? "/" : where, what));
}

template <typename T>
T DecodeInteger(const Json& v, const std::string& where) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
  } else if (v.is_number_integer()) {
    const auto s = v.get<std::int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (s >= std::numeric_limits<T>::min() && s <= std::numeric_limits<T>::max()) return static_cast<T>(s);
    }
  }
  Fail(where, fmt::format("expected an integer from {} to {}", +std::numeric_limits<T>::min(),
                          +std::numeric_limits<T>::max()));
}

double DecodeFloating(const Json& v, const std::string& where, double limit) {
  if (v.is_number()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && std::fabs(d) <= limit) return d;
  } else if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  Fail(where, "expected a number in range, \"NaN\", \"Infinity\" or \"-Infinity\"");
}

SettingValue DecodeValue(const Json& entry, const std::string& where) {
  if (!entry.is_object() || entry.size() != 2 || !entry.contains("type") || !entry.contains("value"))
    Fail(where, "expected an object with exactly \"type\" and \"value\"");
  const Json& typeNode = entry["type"];
  if (!typeNode.is_string()) Fail(where + "/type", "expected a type name");
  std::optional<PropertyType> type;
  std::wstring typeName;
  if (TryFromUtf8(typeNode.get_ref<const std::string&>(), typeName)) {
    type = SettingTypeFromName(typeName);
    if (type && SettingTypeName(*type) != typeName) type.reset();  // the file spells types exactly
  }
  if (!type) Fail(where + "/type", fmt::format("unknown type {}", typeNode.dump()));
  const Json& v = entry["value"];
  const std::string at = where + "/value";
  switch (*type) {
    case PropertyType::Boolean:
      if (!v.is_boolean()) Fail(at, "expected true or false");
      return v.get<bool>();
    case PropertyType::Int32: return DecodeInteger<std::int32_t>(v, at);
    case PropertyType::UInt32: return DecodeInteger<std::uint32_t>(v, at);
    case PropertyType::Int64: return DecodeInteger<std::int64_t>(v, at);
    case PropertyType::Single:
      return static_cast<float>(DecodeFloating(v, at, static_cast<double>(std::numeric_limits<float>::max())));
    case PropertyType::Double: return DecodeFloating(v, at, std::numeric_limits<double>::max());
    case PropertyType::String: {
      std::wstring text;
      if (!v.is_string() || !TryFromUtf8(v.get_ref<const std::string&>(), text)) Fail(at, "expected UTF-8 text");
      return text;
    }
    default: break;
  }
  Fail(where, "unknown type");
}

std::wstring DecodeName(const std::string& key, const std::string& where) {
  std::wstring name;
  if (!TryFromUtf8(key, name)) Fail(where, "expected a UTF-8 name");
  return name;
}

SettingsNode DecodeNode(const Json& node, const std::string& where, std::size_t depth) {
  if (depth > kMaxContainerDepth) Fail(where, fmt::format("containers nest at most {} deep", kMaxContainerDepth));
  if (!node.is_object()) Fail(where, "expected an object");
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (it.key() != "values" && it.key() != "containers" && !(depth == 0 && (it.key() == "format" || it.key() == "version")))
      Fail(where + "/" + JsonPointerToken(it.key()), "unknown member");
  }
  SettingsNode out;
  if (auto values = node.find("values"); values != node.end()) {
    if (!values->is_object()) Fail(where + "/values", "expected an object");
    for (auto it = values->begin(); it != values->end(); ++it) {
      const std::string at = where + "/values/" + JsonPointerToken(it.key());
      std::wstring key = DecodeName(it.key(), at);
      if (auto problem = CheckSettingKey(key); !problem.empty()) Fail(at, ToUtf8(problem));
      SettingValue data = DecodeValue(it.value(), at);
      if (auto problem = CheckSettingValue(data); !problem.empty()) Fail(at, ToUtf8(problem));
      if (!out.values.emplace(std::move(key), std::move(data)).second)
        Fail(at, "a second value of the same name (names ignore letter case)");
    }
  }
  if (auto containers = node.find("containers"); containers != node.end()) {
    if (!containers->is_object()) Fail(where + "/containers", "expected an object");
    for (auto it = containers->begin(); it != containers->end(); ++it) {
      const std::string at = where + "/containers/" + JsonPointerToken(it.key());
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
  doc["values"] = std::move(body["values"]);
  doc["containers"] = std::move(body["containers"]);
  return doc.dump(2) + "\n";
}

SettingsNode DecodeSettings(std::string_view text) {
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw SettingsFormatError(fmt::format("not well-formed JSON ({})", e.what()));
  }
  if (!doc.is_object()) Fail("", "expected an object");
  auto format = doc.find("format");
  if (format == doc.end() || *format != kFormatName) Fail("/format", fmt::format("expected \"{}\"", kFormatName));
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() || *version != kFormatVersion)
    Fail("/version", fmt::format("expected {}", kFormatVersion));
  return DecodeNode(doc, "", 0);
}

}  // namespace pal
