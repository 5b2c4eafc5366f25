// The platform's JSON object model (JsonObject, JsonArray, JsonValue): values held by reference as
// runtime objects, numbers as doubles, members kept in the order they were first set. Parsing is bounded
// in nesting depth and linear in its input. Not synchronised: one thread at a time per object tree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/runtime/Errors.h"
#include "platform/runtime/Inspectable.h"
#include "platform/runtime/JsonNesting.h"

namespace pal {

// The platform's codes for JSON failures.
constexpr HRESULT WEB_E_INVALID_JSON_STRING = MakeHr(0x83750007);
constexpr HRESULT WEB_E_INVALID_JSON_NUMBER = MakeHr(0x83750008);
constexpr HRESULT WEB_E_JSON_VALUE_NOT_FOUND = MakeHr(0x83750009);

// The platform's numbering.
enum class JsonValueType : int { Null = 0, Boolean = 1, Number = 2, String = 3, Array = 4, Object = 5 };

class JsonObject;
class JsonArray;

// Any JSON value. A getter of the wrong type throws E_ILLEGAL_METHOD_CALL, as the platform does.
class IJsonValue : public IInspectable {
 public:
  virtual JsonValueType ValueType() const = 0;
  virtual double GetNumber() const;
  virtual std::wstring GetString() const;
  virtual bool GetBoolean() const;
  virtual std::shared_ptr<JsonObject> GetObject() const;
  virtual std::shared_ptr<JsonArray> GetArray() const;
  // Compact text: no white space between tokens, members in their order.
  std::wstring Stringify() const;
  std::wstring ToString() const { return Stringify(); }

  // Appends the compact text of the value to out.
  virtual void WriteTo(std::wstring& out) const = 0;
};

using JsonValuePtr = std::shared_ptr<IJsonValue>;
using JsonObjectPtr = std::shared_ptr<JsonObject>;
using JsonArrayPtr = std::shared_ptr<JsonArray>;

// A null, Boolean, number or string.
class JsonValue final : public IJsonValue {
 public:
  static std::shared_ptr<JsonValue> CreateNullValue();
  static std::shared_ptr<JsonValue> CreateBooleanValue(bool value);
  // A NaN or an infinity has no JSON text: E_INVALIDARG.
  static std::shared_ptr<JsonValue> CreateNumberValue(double value);
  static std::shared_ptr<JsonValue> CreateStringValue(std::wstring value);

  JsonValueType ValueType() const override { return type_; }
  double GetNumber() const override;
  std::wstring GetString() const override;
  bool GetBoolean() const override;
  std::wstring GetRuntimeClassName() const override { return L"Windows.Data.Json.JsonValue"; }
  void WriteTo(std::wstring& out) const override;

  struct Private {};
  JsonValue(Private, JsonValueType type, double number, std::wstring text)
      : type_(type), number_(number), text_(std::move(text)) {}

 private:
  JsonValueType type_;
  double number_;      // the number, or 1/0 for a Boolean
  std::wstring text_;  // the string
};

class JsonObject final : public IJsonValue, public std::enable_shared_from_this<JsonObject> {
 public:
  static JsonObjectPtr Create() { return std::make_shared<JsonObject>(); }

  // The object of text; anything else (another JSON type, malformed or too deeply nested text) throws
  // WEB_E_INVALID_JSON_STRING, or WEB_E_INVALID_JSON_NUMBER for a number out of the double range.
  static JsonObjectPtr Parse(std::wstring_view text);
  // As Parse, but failure answers false and leaves result alone.
  static bool TryParse(std::wstring_view text, JsonObjectPtr& result);

  std::size_t Size() const { return members_.size(); }
  bool HasKey(std::wstring_view name) const;
  // A missing member throws WEB_E_JSON_VALUE_NOT_FOUND.
  JsonValuePtr GetNamedValue(std::wstring_view name) const;
  // A missing member answers fallback (which may be null).
  JsonValuePtr GetNamedValue(std::wstring_view name, JsonValuePtr fallback) const;
  JsonObjectPtr GetNamedObject(std::wstring_view name) const { return GetNamedValue(name)->GetObject(); }
  std::wstring GetNamedString(std::wstring_view name) const { return GetNamedValue(name)->GetString(); }
  double GetNamedNumber(std::wstring_view name) const { return GetNamedValue(name)->GetNumber(); }
  bool GetNamedBoolean(std::wstring_view name) const { return GetNamedValue(name)->GetBoolean(); }
  // Replaces the value of an existing member where it stands, or appends a new member. A null value is
  // E_POINTER.
  void SetNamedValue(std::wstring_view name, JsonValuePtr value);
  // The members in their order.
  const std::vector<std::pair<std::wstring, JsonValuePtr>>& Members() const { return members_; }

  JsonValueType ValueType() const override { return JsonValueType::Object; }
  JsonObjectPtr GetObject() const override;
  std::wstring GetRuntimeClassName() const override { return L"Windows.Data.Json.JsonObject"; }
  void WriteTo(std::wstring& out) const override;

 private:
  std::vector<std::pair<std::wstring, JsonValuePtr>> members_;
  std::unordered_map<std::wstring, std::size_t> index_;  // name -> position in members_
};

class JsonArray final : public IJsonValue, public std::enable_shared_from_this<JsonArray> {
 public:
  static JsonArrayPtr Create() { return std::make_shared<JsonArray>(); }

  std::size_t Size() const { return items_.size(); }
  // An index past the end is E_BOUNDS.
  JsonValuePtr GetAt(std::size_t index) const;
  // A null value is E_POINTER.
  void Append(JsonValuePtr value);

  JsonValueType ValueType() const override { return JsonValueType::Array; }
  JsonArrayPtr GetArray() const override;
  std::wstring GetRuntimeClassName() const override { return L"Windows.Data.Json.JsonArray"; }
  void WriteTo(std::wstring& out) const override;

 private:
  std::vector<JsonValuePtr> items_;
};

}  // namespace pal
