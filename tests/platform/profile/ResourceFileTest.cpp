/*
 * Checks the resource file parser, whose file is an object whose "mainMap" names one of the maps
 * under "maps", each map being a tree of objects with string leaves. Each mistake stops with a
 * single ResourceFileError line that names the file, the place and the expectation, and a missing
 * file is named with the system's reason. Parsed maps and resources keep the file's order, the
 * built-in resources parse, and nesting past 100 levels is refused at the first level beyond the
 * limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/profile/ResourceFile.h"

using namespace pal;

namespace {

struct BadFile {
  const char* text;
  const char* line;  // the error line, up to the parser's own words for syntax errors
};

const BadFile kBadFiles[] = {
    {"{\"mainMap\": \"A\",", "resource file r.json: at line 1, column 17: expected well-formed JSON"},
    {"[]", "resource file r.json: at /: expected an object with \"mainMap\" and \"maps\", found array []"},
    {R"({"mainMap": "A"})", "resource file r.json: at /: expected a member \"maps\", found object {\"mainMap\":\"A\"}"},
    {R"({"maps": {"A": {}}})",
     "resource file r.json: at /: expected a member \"mainMap\", found object {\"maps\":{\"A\":{}}}"},
    {R"({"mainMap": "A", "maps": {"A": {}}, "extra": 1})",
     "resource file r.json: at /extra: expected one of the members description, mainMap, maps, found an unknown "
     "member"},
    {R"({"mainMap": "A", "maps": {}})",
     "resource file r.json: at /maps: expected an object of one or more resource maps, found object {}"},
    {R"({"mainMap": "B", "maps": {"A": {}}})",
     "resource file r.json: at /mainMap: expected the name of a map under /maps, found string \"B\""},
    {R"({"mainMap": "A", "maps": {"A": "text"}})",
     "resource file r.json: at /maps/A: expected an object of resources (a resource map), found string \"text\""},
    {R"({"mainMap": "A", "maps": {"A": {"Resources": {"AppDisplayName": 3}}}})",
     "resource file r.json: at /maps/A/Resources/AppDisplayName: expected a string resource or an object of resources, "
     "found number 3"},
    {R"({"mainMap": "A", "maps": {"A": {"Resources": [1]}}})",
     "resource file r.json: at /maps/A/Resources: expected a string resource or an object of resources, found array "
     "[1]"},
    {R"({"mainMap": "A", "maps": {"A": {"Resources": {"a/b": "x"}}}})",
     "resource file r.json: at /maps/A/Resources/a~1b: expected a resource name that is not empty and holds no \"/\", "
     "found \"a/b\""},
    {R"({"mainMap": "A", "maps": {"A": {"Resources": {"": "x"}}}})",
     "resource file r.json: at /maps/A/Resources/: expected a resource name that is not empty and holds no \"/\", "
     "found \"\""},
    {R"({"mainMap": "A", "maps": {"A": {"Resources": {"Title": "x", "title": "y"}}}})",
     "resource file r.json: at /maps/A/Resources/title: expected a name that no other member of the object has "
     "(ignoring "
     "letter case), found \"title\" a second time"},
    {R"({"mainMap": "A", "maps": {"A": {"Resources": {"Title": "x"}, "Other": {}, "Resources": {}}}})",
     "resource file r.json: at /maps/A/Resources: expected a member name used once in its object, found \"Resources\" "
     "a "
     "second time"},
    {"{\"mainMap\": \"A\", \"maps\": {\"A\": {\"R\": \"\xC3\"}}}", "resource file r.json: at line 1, column"},
    {R"({"mainMap": "A", "maps": {"A": {}, "a": {}}})",
     "resource file r.json: at /maps/a: expected a name that no other member of the object has (ignoring letter case), "
     "found \"a\" a second time"},
    {R"({"mainMap": "A", "maps": {"A": {"R": {"\u001b[2J": 1}}}})",
     "resource file r.json: at /maps/A/R/\\u001B[2J: expected a string resource or an object of resources, found "
     "number 1"},
};

}  // namespace

// ADD_FAILURE rather than FAIL, because FAIL would return from the test and skip the remaining
// cases.
TEST(ResourceFile, EveryMistakeStopsWithOneLineNamingFilePlaceAndExpectation) {
  for (const auto& c : kBadFiles) {
    SCOPED_TRACE(c.text);
    try {
      ParsePackageResources(c.text, "r.json");
      ADD_FAILURE() << "accepted";
    } catch (const ResourceFileError& e) {
      const std::string line = e.what();
      EXPECT_EQ(line.find('\n'), std::string::npos);
      EXPECT_EQ(line.substr(0, std::string(c.line).size()), c.line);
    }
  }
}

TEST(ResourceFile, AMissingFileIsNamed) {
  try {
    LoadPackageResourcesFile("/nonexistent/korvo/resources.json");
    FAIL();
  } catch (const ResourceFileError& e) {
    EXPECT_STREQ(e.what(),
                 "resource file /nonexistent/korvo/resources.json: cannot be read: No such file or directory");
  }
}

// The file lists "Fw" before "Main" and "B" before "A", so the parsed order that is checked is the
// file's order, not a sorted one.
TEST(ResourceFile, MapsSubtreesAndStringsKeepTheFilesOrder) {
  const auto r = ParsePackageResources(
      R"({"mainMap": "Main", "maps": {"Fw": {"Resources": {}}, "Main": {"Resources": {"B": "b", "A": "\u00e9"}}}})",
      "r.json");
  ASSERT_EQ(r.maps.size(), 2u);
  EXPECT_EQ(r.mainMap, L"Main");
  EXPECT_EQ(r.maps[0].name, L"Fw");
  // Child is asked for "resources" in lower case and still finds "Resources", so child lookup
  // ignores case.
  const ResourceNode* resources = r.maps[1].Child(L"resources");
  ASSERT_NE(resources, nullptr);
  ASSERT_EQ(resources->children.size(), 2u);
  EXPECT_EQ(resources->children[0].name, L"B");
  EXPECT_TRUE(resources->children[1].isString);
  EXPECT_EQ(resources->children[1].value, L"\u00E9");
}

TEST(ResourceFile, TheBuiltInResourcesParse) {
  // A default-constructed Machine loads the built-in resources, and the name of their main map is
  // checked.
  const auto resources = LoadPackageResources(Machine{});
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->mainMap, L"ZelvinInc.KorvoWin");
}

// The prefix is 31 columns and each {"a": adds 6 columns and one level after the two outer
// objects, so the 99th inner object, the 101st level, opens at column 32 + 6 × 98 = 620.
TEST(ResourceFile, ADeepTreeIsRefusedWithOneLineAtTheLevelBeyondTheLimit) {
  // A tree a hundred thousand levels deep once took memory with the square of its depth and crashed.
  std::string text = R"({"mainMap": "A", "maps": {"A": )";
  for (int i = 0; i < 100000; ++i) text += R"({"a": )";
  text += "\"x\"" + std::string(100000, '}') + "}}";
  try {
    ParsePackageResources(text, "r.json");
    FAIL() << "accepted";
  } catch (const ResourceFileError& e) {
    EXPECT_STREQ(e.what(),
                 "resource file r.json: at line 1, column 620: expected objects and arrays nested at most 100 deep");
  }
}
