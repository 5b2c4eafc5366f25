/*
 * Tests ParseJsonInput and its helpers for reading JSON input. A refusal carries where it happened
 * (line and column, or a JSON pointer for a repeated name) and what was expected. The error line
 * stays printable ASCII and short, and it names its position once. Nesting up to kMaxJsonNesting
 * is read, and member order is kept. JsonInteger yields a value only when it fits the requested
 * type, and TextForLine and DescribeJson escape and shorten text for a log line.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/runtime/JsonInput.h"

using namespace pal;

namespace {

// An empty array nested depth levels deep; depth 3 gives "[[[]]]".
std::string NestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An object of count members "k0", "k1", ..., then extra text before its end.
std::string ManyMembers(int count, const std::string& extra = "") {
  std::string text = "{";
  // Commas go before every member but the first, so count 2 gives {"k0":0,"k1":1} once extra and
  // the closing brace are added.
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":" + std::to_string(i));
  return text + extra + "}";
}

// Every byte printable ASCII: nothing raw from the input reaches the line.
bool PlainAscii(const std::string& line) {
  // Where char is signed, bytes above 0x7F are negative, so the lower bound also rejects them.
  for (char c : line)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

TEST(JsonInput, RefusesWithThePlaceAndWhatWasExpected) {
  struct Case {
    std::string text;
    std::string where;
    std::string expected;  // the start of it
  };
  // Positions are 1-based. For NestedArrays(kMaxJsonNesting + 1), the refusal is at column 101,
  // the first bracket past the allowed depth of 100.
  const Case cases[] = {
      {R"({"os": {"major": 1e400}})", "line 1, column 18", "a number of finite size, found 1e400"},
      {"[-1e400]", "line 1, column 2", "a number of finite size, found -1e400"},
      {"[1" + std::string(5000, '0') + "e400]", "line 1, column 2", "a number of finite size, found 100000000000"},
      {NestedArrays(kMaxJsonNesting + 1), "line 1, column 101", "objects and arrays nested at most 100 deep"},
      {"{\"a\": [0, {\"b\": 1, \"b\": 2}]}", "/a/1/b",
       "a member name used once in its object, found \"b\" a second time"},
      // A large object is checked when it ends; the first name used a second time is named.
      {ManyMembers(40, ",\"k30\":0,\"k7\":0"), "/k30", "a member name used once in its object, found \"k30\""},
      {"{\"a\": 1,}", "line 1, column 9", "well-formed JSON (syntax error while parsing object key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    try {
      ParseJsonInput(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const JsonInputError& e) {
      EXPECT_EQ(e.Where(), c.where);
      EXPECT_EQ(e.Expected().substr(0, c.expected.size()), c.expected);
      // Even the 5000-digit number quotes only its first digits, so only the start of the
      // expectation is compared and the whole is held to 300 characters.
      EXPECT_LE(e.Expected().size(), 300u);
    }
  }
}

TEST(JsonInput, AParseErrorNamesItsPositionOnceAndQuotesNoRawByte) {
  // The inputs are a truncated UTF-8 sequence inside a string, a control byte inside a literal,
  // and an unterminated 100000-character string ending in DEL; none of these raw bytes may reach
  // the message.
  for (const std::string& text :
       std::vector<std::string>{"{\"a\": \"\xC3\"}", "{\"a\": tru\x01}", "[\"" + std::string(100000, 'x') + "\x7F"}) {
    try {
      ParseJsonInput(text);
      ADD_FAILURE() << "accepted";
    } catch (const JsonInputError& e) {
      const std::string line = e.what();
      EXPECT_TRUE(PlainAscii(line)) << line;
      // find and rfind agree only when the text occurs at most once, so the position is not
      // repeated in the message.
      EXPECT_EQ(line.find("line "), line.rfind("line ")) << line;
      EXPECT_EQ(line.find("column"), line.rfind("column")) << line;
      EXPECT_LE(line.size(), 300u);
    }
  }
}

TEST(JsonInput, ReadsTheDeepestNestingAllowedAndKeepsTheOrderOfMembers) {
  EXPECT_NO_THROW(ParseJsonInput(NestedArrays(kMaxJsonNesting)));
  const auto doc = ParseJsonInput(R"({"z": 1, "a": {"y": [true, null], "b": "t"}, "m": -2})");
  std::string order;
  // Iteration follows insertion order, not key order, so the keys read z, a, m.
  for (auto it = doc.begin(); it != doc.end(); ++it) order += it.key();
  EXPECT_EQ(order, "zam");
  EXPECT_EQ(doc.dump(), R"({"z":1,"a":{"y":[true,null],"b":"t"},"m":-2})");
  const auto many = ParseJsonInput(ManyMembers(1000));
  ASSERT_EQ(many.size(), 1000u);
  // back() is the last member, k999 with value 999, so order holds across a thousand members.
  EXPECT_EQ(many.back(), 999);
}

TEST(JsonInput, IntegersAreReadOnlyWithinTheirTypesRange) {
  // By index: 2^64-1, 2^63, -1, 2^32-1, 2^32, -2^31, the floating 2.0, and 2^64, one past the
  // uint64 maximum.
  const auto doc = ParseJsonInput(
      R"([18446744073709551615, 9223372036854775808, -1, 4294967295, 4294967296, -2147483648, 2.0, 18446744073709551616])");
  EXPECT_EQ(JsonInteger<std::int32_t>(doc[0]), std::nullopt);  // never wraps to -1
  EXPECT_EQ(JsonInteger<std::int64_t>(doc[0]), std::nullopt);
  EXPECT_EQ(JsonInteger<std::uint64_t>(doc[0]), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(JsonInteger<std::int64_t>(doc[1]), std::nullopt);
  EXPECT_EQ(JsonInteger<std::uint32_t>(doc[2]), std::nullopt);
  EXPECT_EQ(JsonInteger<std::int32_t>(doc[2]), -1);
  EXPECT_EQ(JsonInteger<std::uint32_t>(doc[3]), 4294967295u);
  EXPECT_EQ(JsonInteger<std::int32_t>(doc[3]), std::nullopt);
  EXPECT_EQ(JsonInteger<std::uint32_t>(doc[4]), std::nullopt);
  EXPECT_EQ(JsonInteger<std::int32_t>(doc[5]), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(JsonInteger<std::uint16_t>(doc[5]), std::nullopt);
  // 2.0 is read as a floating-point number, so no integer type accepts it even though it is whole.
  EXPECT_EQ(JsonInteger<std::int32_t>(doc[6]), std::nullopt);
  // 2^64 is refused even for uint64 rather than wrapping to 0.
  EXPECT_EQ(JsonInteger<std::uint64_t>(doc[7]), std::nullopt);
}

TEST(JsonInput, QuotedInputIsEscapedAndCutShort) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\x1B[31m", "a\\u000Ab\\u001B[31m"},
      {"\xC3( \xFF", "\\xC3( \\xFF"},
      {"caf\xC3\xA9 \xE2\x80\xA8", "caf\xC3\xA9 \\u2028"},
      {std::string(100, 'x'), std::string(37, 'x') + "..."},
      {std::string(36, 'x') + "\xC3\xA9\xC3\xA9z", std::string(36, 'x') + "..."},  // never half a character
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(TextForLine(raw), shown);
  // DescribeJson names the type, then gives the compact text cut short. The key's newline appears
  // as nlohmann dumps it, with lowercase hex.
  EXPECT_EQ(DescribeJson(ParseJsonInput(NestedArrays(90))), "array [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[...");
  EXPECT_EQ(DescribeJson(ParseJsonInput("{\"a\\nb\": \"" + std::string(2000000, 'y') + "\"}")),
            "object {\"a\\u000ab\":\"yyyyyyyyyyyyyyyyyyyyyyyy...");
  // A default ordered_json is null and is described by its type alone.
  EXPECT_EQ(DescribeJson(nlohmann::ordered_json()), "null");
}
