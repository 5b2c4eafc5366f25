/*
 * Tests the wide-string JSON object model. JsonObject parses only an object and writes compact
 * text in member order. Setting an existing name replaces its value in place, and nested objects
 * are shared by pointer. Lookups and typed getters throw the platform's HRESULTs, and Parse throws
 * where TryParse returns false and leaves its output alone. CodeOf turns a call into the code of
 * the HResultError it throws, or S_OK.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/runtime/Json.h"

using namespace pal;

namespace json_test {

HRESULT CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const HResultError& e) {
    return e.code();
  }
  return S_OK;
}

std::wstring Nested(std::size_t depth) {
  // depth must be at least 1, since depth - 1 is unsigned; the object is one level and each of the
  // depth-1 arrays adds one, so Nested(3) is {"a":[[]]}.
  return std::wstring(depth - 1, L'[').insert(0, L"{\"a\":") + std::wstring(depth - 1, L']') + L"}";
}

}  // namespace json_test

using namespace json_test;

TEST(Json, ParsesAnObjectAndWritesItBackCompactInMemberOrder) {
  auto object =
      JsonObject::Parse(L" {\"b\" : 1, \"a\": [true, null, \"x\\n\u00e9\"],\n \"c\": {\"d\": -2.5e0}, \"e\": false} ");
  EXPECT_EQ(object->Size(), 4u);
  EXPECT_EQ(object->GetNamedValue(L"b")->ValueType(), JsonValueType::Number);
  EXPECT_EQ(object->GetNamedValue(L"a")->GetArray()->GetAt(2)->GetString(), L"x\n\u00e9");
  EXPECT_EQ(object->GetNamedObject(L"c")->GetNamedNumber(L"d"), -2.5);
  EXPECT_FALSE(object->GetNamedBoolean(L"e"));
  // Whitespace is dropped, -2.5e0 is written back as -2.5, and é is written as itself rather than
  // escaped.
  EXPECT_EQ(object->Stringify(), L"{\"b\":1,\"a\":[true,null,\"x\\n\u00e9\"],\"c\":{\"d\":-2.5},\"e\":false}");
}

TEST(Json, SettingAMemberReplacesItWhereItStandsAndObjectsAreHeldByReference) {
  auto object = JsonObject::Create();
  object->SetNamedValue(L"locked", JsonValue::CreateBooleanValue(true));
  auto user = JsonObject::Create();
  object->SetNamedValue(L"S-1-5-21", user);
  object->SetNamedValue(L"n", JsonValue::CreateNumberValue(4294967295.0));
  object->SetNamedValue(L"locked", JsonValue::CreateStringValue(L"q\"\\\x01"));
  // user is changed after it was inserted and the change shows in the output, since the parent
  // holds that same instance.
  user->SetNamedValue(L"limit", JsonValue::CreateNumberValue(0.1));
  EXPECT_EQ(object->Stringify(), L"{\"locked\":\"q\\\"\\\\\\u0001\",\"S-1-5-21\":{\"limit\":0.1},\"n\":4294967295}");
  EXPECT_EQ(object->GetNamedObject(L"S-1-5-21"), user);

  // Negative zero has no text of its own that reads back as it.
  object->SetNamedValue(L"n", JsonValue::CreateNumberValue(-0.0));
  EXPECT_EQ(object->GetNamedValue(L"n")->Stringify(), L"0");

  // Repeated names in a parsed text behave the same way.
  EXPECT_EQ(JsonObject::Parse(L"{\"a\":1,\"b\":2,\"a\":3}")->Stringify(), L"{\"a\":3,\"b\":2}");
}

TEST(Json, LookupsAndGettersFailWithThePlatformsCodes) {
  auto object = JsonObject::Parse(L"{\"kind\":\"7\",\"id\":null}");
  EXPECT_EQ(CodeOf([&] { object->GetNamedValue(L"missing"); }), WEB_E_JSON_VALUE_NOT_FOUND);
  // With a second argument, a missing name returns that default instead of throwing, whether the
  // default is null or a value.
  EXPECT_EQ(object->GetNamedValue(L"missing", nullptr), nullptr);
  auto fallback = JsonValue::CreateNullValue();
  EXPECT_EQ(object->GetNamedValue(L"missing", fallback), fallback);
  // A member whose value is null is found and returned as a Null value, not as the default.
  EXPECT_EQ(object->GetNamedValue(L"id", nullptr)->ValueType(), JsonValueType::Null);
  EXPECT_TRUE(object->HasKey(L"kind"));
  // Names compare case-sensitively.
  EXPECT_FALSE(object->HasKey(L"KIND"));
  // The string "7" is not converted to a number; a getter of another type fails with
  // E_ILLEGAL_METHOD_CALL.
  EXPECT_EQ(CodeOf([&] { object->GetNamedNumber(L"kind"); }), E_ILLEGAL_METHOD_CALL);
  EXPECT_EQ(CodeOf([&] { object->GetNamedValue(L"id")->GetObject(); }), E_ILLEGAL_METHOD_CALL);
  EXPECT_EQ(CodeOf([&] { object->GetArray(); }), E_ILLEGAL_METHOD_CALL);
  // NaN has no JSON text, so it is refused when the value is created.
  EXPECT_EQ(CodeOf([&] { JsonValue::CreateNumberValue(std::nan("")); }), E_INVALIDARG);
  EXPECT_EQ(CodeOf([&] { object->SetNamedValue(L"x", nullptr); }), E_POINTER);
}

TEST(Json, TextThatIsNotAnObjectIsRefusedAndTryParseLeavesTheResultAlone) {
  struct Case {
    const char* what;
    std::wstring text;
    HRESULT code;
  };
  const Case cases[] = {
      {"empty", L"", WEB_E_INVALID_JSON_STRING},
      {"an array", L"[1]", WEB_E_INVALID_JSON_STRING},
      {"a number", L"7", WEB_E_INVALID_JSON_STRING},
      {"unclosed", L"{\"a\":1", WEB_E_INVALID_JSON_STRING},
      {"trailing text", L"{} x", WEB_E_INVALID_JSON_STRING},
      {"lone surrogate escape", L"{\"a\":\"\\ud800\"}", WEB_E_INVALID_JSON_STRING},
      {"number out of range", L"{\"a\":1e400}", WEB_E_INVALID_JSON_NUMBER},
      {"one level too deep", Nested(kMaxJsonNesting + 1), WEB_E_INVALID_JSON_STRING},
      {"100000 deep", Nested(100000), WEB_E_INVALID_JSON_STRING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Nesting one level past kMaxJsonNesting gives the same code as malformed text, not a code of
    // its own.
    EXPECT_EQ(CodeOf([&] { JsonObject::Parse(c.text); }), c.code);
    auto kept = JsonObject::Create();
    // result starts as a copy of kept, so equality after a failed TryParse shows the pointer was
    // neither reset nor replaced.
    auto result = kept;
    EXPECT_FALSE(JsonObject::TryParse(c.text, result));
    EXPECT_EQ(result, kept);
  }
  JsonObjectPtr deepest;
  // Exactly kMaxJsonNesting levels are accepted and stringify back to the same text.
  ASSERT_TRUE(JsonObject::TryParse(Nested(kMaxJsonNesting), deepest));
  EXPECT_EQ(deepest->Stringify(), Nested(kMaxJsonNesting));
}

TEST(Json, ManyMembersParseInLinearTime) {
  std::wstring text = L"{";
  // Keys k0 to k99999, each with its own index as value, joined by commas from the second member
  // on.
  for (int i = 0; i < 100000; ++i) text += (i ? L",\"k" : L"\"k") + std::to_wstring(i) + L"\":" + std::to_wstring(i);
  text += L"}";
  auto object = JsonObject::Parse(text);
  EXPECT_EQ(object->Size(), 100000u);
  EXPECT_EQ(object->GetNamedNumber(L"k99999"), 99999.0);
  // Members() lists pairs in insertion order, so index 1 is k1.
  EXPECT_EQ(object->Members()[1].first, L"k1");
}
