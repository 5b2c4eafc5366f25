/*
 * Builds the JSON object model from nlohmann SAX events and writes it back as compact text.
 * JsonObject keeps its members in insertion order in members_, with index_ mapping each name to
 * its position there. Parse and TryParse share ParseObject, which accepts only an object at the
 * top. Stringify calls WriteTo, which walks the model recursively.
 */
#include "platform/runtime/Json.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/runtime/Text.h"

namespace pal {

namespace {

// Every getter asked for a type its value does not hold ends here with E_ILLEGAL_METHOD_CALL.
[[noreturn]] void WrongType() {
  throw HResultError(E_ILLEGAL_METHOD_CALL, L"the JSON value is not of the requested type");
}

// Builds the object model straight from the parser's events, so that no intermediate document is made and
// the nesting depth is checked before each container opens.
class ModelBuilder {
 public:
  using Json = nlohmann::json;

  bool null() { return Add(JsonValue::CreateNullValue()); }
  bool boolean(bool value) { return Add(JsonValue::CreateBooleanValue(value)); }
  // Integers become doubles and lose exactness past 2^53, so 9007199254740993 is stored as
  // 9007199254740992.
  bool number_integer(Json::number_integer_t value) { return Number(static_cast<double>(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Number(static_cast<double>(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return Number(value); }
  bool string(Json::string_t& value) { return Add(JsonValue::CreateStringValue(FromUtf8(value))); }
  // Binary values have no JSON text form and are rejected.
  bool binary(Json::binary_t&) { return Fail(WEB_E_INVALID_JSON_STRING); }

  // Open checks the depth, and Add attaches the new container to its parent or makes it the root.
  // The frame is pushed last, so the values that follow go into it.
  bool start_object(std::size_t) {
    auto object = JsonObject::Create();
    if (!Open()) return false;
    if (!Add(object)) return false;
    frames_.push_back(Frame{object, nullptr, {}});
    return true;
  }
  // The name waits in the open frame until the next Add uses it.
  bool key(Json::string_t& name) {
    frames_.back().key = FromUtf8(name);
    return true;
  }
  bool end_object() {
    frames_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    auto array = JsonArray::Create();
    if (!Open()) return false;
    if (!Add(array)) return false;
    frames_.push_back(Frame{nullptr, array, {}});
    return true;
  }
  bool end_array() {
    frames_.pop_back();
    return true;
  }
  // Returning false stops the parser, and sax_parse then answers false.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // 406 is the parser's "number overflow".
    return Fail(error.id == 406 ? WEB_E_INVALID_JSON_NUMBER : WEB_E_INVALID_JSON_STRING);
  }

  // Set by the first top-level value. A scalar or array document is rejected later by ParseObject.
  JsonValuePtr root;
  HRESULT failure = S_OK;

 private:
  struct Frame {
    JsonObjectPtr object;
    JsonArrayPtr array;
    std::wstring key;
  };

  // Non-finite values are turned away here with WEB_E_INVALID_JSON_NUMBER, before
  // CreateNumberValue could throw E_INVALIDARG.
  bool Number(double value) {
    if (!std::isfinite(value)) return Fail(WEB_E_INVALID_JSON_NUMBER);
    return Add(JsonValue::CreateNumberValue(value));
  }
  // frames_.size() counts the containers open now, so at most kMaxJsonNesting can be open at once
  // and the next one fails.
  bool Open() { return frames_.size() < kMaxJsonNesting || Fail(WEB_E_INVALID_JSON_STRING); }
  bool Add(JsonValuePtr value) {
    if (frames_.empty()) {
      root = std::move(value);
    } else if (auto& frame = frames_.back(); frame.object) {
      // A repeated name keeps its first place and takes the last value, as setting it again would.
      frame.object->SetNamedValue(frame.key, std::move(value));
    } else {
      frame.array->Append(std::move(value));
    }
    return true;
  }
  // Records the code and stops parsing. Only the last code recorded is kept.
  bool Fail(HRESULT code) {
    failure = code;
    return false;
  }

  std::vector<Frame> frames_;
};

// The parsed object, or the code of the failure.
std::pair<JsonObjectPtr, HRESULT> ParseObject(std::wstring_view text) {
  ModelBuilder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(ToUtf8(text), &builder);
  } catch (const nlohmann::json::exception&) {
    ok = false;
  }
  // Only nlohmann exceptions are caught. When the failure recorded no code of its own, the answer
  // is WEB_E_INVALID_JSON_STRING.
  if (!ok) return {nullptr, builder.failure != S_OK ? builder.failure : WEB_E_INVALID_JSON_STRING};
  // Well-formed text whose top value is an array or scalar is still rejected.
  if (!builder.root || builder.root->ValueType() != JsonValueType::Object) return {nullptr, WEB_E_INVALID_JSON_STRING};
  return {builder.root->GetObject(), S_OK};
}

void WriteString(std::wstring& out, std::wstring_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back(L'"');
  for (wchar_t c : text) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\b': out += L"\\b"; break;
      case L'\f': out += L"\\f"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default:
        if (c >= 0 && c < 0x20) {
          out += L"\\u00";
          out.push_back(static_cast<wchar_t>(kHex[c >> 4]));
          out.push_back(static_cast<wchar_t>(kHex[c & 0xF]));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back(L'"');
}

}  // namespace

// The base class answers every typed getter with WrongType. Each value class overrides only what
// it holds.
double IJsonValue::GetNumber() const { WrongType(); }
std::wstring IJsonValue::GetString() const { WrongType(); }
bool IJsonValue::GetBoolean() const { WrongType(); }
JsonObjectPtr IJsonValue::GetObject() const { WrongType(); }
JsonArrayPtr IJsonValue::GetArray() const { WrongType(); }

std::wstring IJsonValue::Stringify() const {
  std::wstring out;
  WriteTo(out);
  return out;
}

// The Boolean kind keeps its value in number_ as 1 or 0, and text_ stays empty for non-strings.
std::shared_ptr<JsonValue> JsonValue::CreateNullValue() {
  return std::make_shared<JsonValue>(Private{}, JsonValueType::Null, 0.0, std::wstring());
}
std::shared_ptr<JsonValue> JsonValue::CreateBooleanValue(bool value) {
  return std::make_shared<JsonValue>(Private{}, JsonValueType::Boolean, value ? 1.0 : 0.0, std::wstring());
}
std::shared_ptr<JsonValue> JsonValue::CreateNumberValue(double value) {
  // JSON has no literal for NaN or infinity, so such numbers are refused.
  if (!std::isfinite(value)) throw HResultError(E_INVALIDARG, L"a JSON number must be finite");
  return std::make_shared<JsonValue>(Private{}, JsonValueType::Number, value, std::wstring());
}
std::shared_ptr<JsonValue> JsonValue::CreateStringValue(std::wstring value) {
  return std::make_shared<JsonValue>(Private{}, JsonValueType::String, 0.0, std::move(value));
}

double JsonValue::GetNumber() const {
  if (type_ != JsonValueType::Number) WrongType();
  return number_;
}
std::wstring JsonValue::GetString() const {
  if (type_ != JsonValueType::String) WrongType();
  return text_;
}
bool JsonValue::GetBoolean() const {
  if (type_ != JsonValueType::Boolean) WrongType();
  return number_ != 0.0;
}

void JsonValue::WriteTo(std::wstring& out) const {
  switch (type_) {
    case JsonValueType::Null: out += L"null"; return;
    case JsonValueType::Boolean: out += number_ != 0.0 ? L"true" : L"false"; return;
    case JsonValueType::String: WriteString(out, text_); return;
    default: {
      // Zero is written without its sign: "-0" reads back as the integer 0, so that the text of a parsed
      // document stays the same however often it is read and written.
      if (number_ == 0.0) {
        out.push_back(L'0');
        return;
      }
      // The shortest text that reads back as the same double.
      char buffer[64];
      // to_chars writes only ASCII, so each byte widens to one wide character: 0.1 gives "0.1" and
      // 1e21 gives "1e+21".
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number_);
      for (const char* p = buffer; p != end; ++p) out.push_back(static_cast<wchar_t>(*p));
      return;
    }
  }
}

JsonObjectPtr JsonObject::Parse(std::wstring_view text) {
  auto [object, failure] = ParseObject(text);
  // The exception carries the code from ParseObject: WEB_E_INVALID_JSON_NUMBER, or
  // WEB_E_INVALID_JSON_STRING.
  if (!object) throw HResultError(failure, L"the text is not a valid JSON object");
  return object;
}

// On failure, result is left untouched.
bool JsonObject::TryParse(std::wstring_view text, JsonObjectPtr& result) {
  auto [object, failure] = ParseObject(text);
  if (!object) return false;
  result = std::move(object);
  return true;
}

bool JsonObject::HasKey(std::wstring_view name) const { return index_.find(std::wstring(name)) != index_.end(); }

JsonValuePtr JsonObject::GetNamedValue(std::wstring_view name) const {
  auto found = index_.find(std::wstring(name));
  if (found == index_.end())
    throw HResultError(WEB_E_JSON_VALUE_NOT_FOUND, L"the JSON object has no member of that name");
  // index_ holds the member's position in members_.
  return members_[found->second].second;
}

JsonValuePtr JsonObject::GetNamedValue(std::wstring_view name, JsonValuePtr fallback) const {
  auto found = index_.find(std::wstring(name));
  // A missing name returns the fallback, which may be null, instead of throwing.
  return found == index_.end() ? std::move(fallback) : members_[found->second].second;
}

void JsonObject::SetNamedValue(std::wstring_view name, JsonValuePtr value) {
  if (!value) throw HResultError(E_POINTER, L"a JSON member needs a value");
  // try_emplace records the current size only for a new name. Setting a, b, then a again keeps the
  // order a, b, with a's last value.
  auto [slot, added] = index_.try_emplace(std::wstring(name), members_.size());
  if (added) {
    members_.emplace_back(slot->first, std::move(value));
  } else {
    members_[slot->second].second = std::move(value);
  }
}

// shared_from_this in a const member yields a pointer to const, so the const is cast away. This
// needs the object to be owned by a shared_ptr.
JsonObjectPtr JsonObject::GetObject() const { return std::const_pointer_cast<JsonObject>(shared_from_this()); }

// Members are written in insertion order, with no whitespace between tokens.
void JsonObject::WriteTo(std::wstring& out) const {
  out.push_back(L'{');
  bool first = true;
  for (const auto& [name, value] : members_) {
    if (!first) out.push_back(L',');
    first = false;
    WriteString(out, name);
    out.push_back(L':');
    value->WriteTo(out);
  }
  out.push_back(L'}');
}

JsonValuePtr JsonArray::GetAt(std::size_t index) const {
  // Any index from size() up throws E_BOUNDS, so an empty array always throws.
  if (index >= items_.size()) throw HResultError(E_BOUNDS, L"the index is past the end of the JSON array");
  return items_[index];
}

void JsonArray::Append(JsonValuePtr value) {
  if (!value) throw HResultError(E_POINTER, L"a JSON array item needs a value");
  items_.push_back(std::move(value));
}

JsonArrayPtr JsonArray::GetArray() const { return std::const_pointer_cast<JsonArray>(shared_from_this()); }

void JsonArray::WriteTo(std::wstring& out) const {
  out.push_back(L'[');
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i != 0) out.push_back(L',');
    items_[i]->WriteTo(out);
  }
  out.push_back(L']');
}

}  // namespace pal
