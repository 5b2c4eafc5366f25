// The machine profile's fields for the start of the shell: the native processor, the named objects of
// other programs, the launcher's answer and the jump list.
#include <gtest/gtest.h>

#include <string>

#include "ProfileRefusal.h"
#include "platform/profile/MachineProfile.h"

using namespace pal;

// Each section is written in its JSON form and checked in its parsed form: the query error 50
// arrives as a plain number, the launcher and jump-list failures arrive as hex text that becomes
// an HRESULT, and members the text leaves out keep their defaults.
TEST(ShellProfile, ReadsTheProcessorNamedObjectsLauncherAndJumpList) {
  const Machine m = ParseMachineProfile(R"({
    "os": {"nativeMachine": "ARM64", "nativeMachineQueryError": 50},
    "namedObjects": [{"name": "Grellow-x", "accessDenied": true}, {"name": "Other", "type": "event"}],
    "launcher": {"result": false, "failure": "0x80070005"},
    "jumpList": {"supported": false, "loadYieldsNone": true, "saveFailure": "0x80004005",
                 "prefill": {"systemGroupKind": "Frequent", "items": [{"arguments": "/a", "displayName": "A"}]}}
  })",
                                        "p.json", "/profiles");
  EXPECT_EQ(m.os.nativeMachine, L"ARM64");
  EXPECT_EQ(m.os.nativeMachineQueryError, ERROR_NOT_SUPPORTED);
  ASSERT_EQ(m.namedObjects.size(), 2u);
  EXPECT_TRUE(m.namedObjects[0].accessDenied);
  // The first named object gives no "type", so it takes the mutex kind.
  EXPECT_EQ(m.namedObjects[0].type, NamedObjectType::Mutex);
  EXPECT_EQ(m.namedObjects[1].type, NamedObjectType::Event);
  EXPECT_FALSE(m.launcher.result);
  EXPECT_EQ(m.launcher.failure, E_ACCESSDENIED);
  EXPECT_FALSE(m.jumpList.supported);
  EXPECT_TRUE(m.jumpList.loadYieldsNone);
  EXPECT_EQ(m.jumpList.saveFailure, E_FAIL);
  // The profile writes no loadFailure, so it keeps a default that tests false.
  EXPECT_FALSE(m.jumpList.loadFailure);
  EXPECT_EQ(m.jumpList.prefill.systemGroupKind, JumpListSystemGroupKind::Frequent);
  ASSERT_EQ(m.jumpList.prefill.items.size(), 1u);
  EXPECT_EQ(m.jumpList.prefill.items[0].displayName, L"A");
}

TEST(ShellProfile, AFieldOfTheWrongShapeStopsWithOneLine) {
  // Each case breaks one field in one way: a value outside its set ("amd64"), a negative unsigned
  // number, an object where an array belongs and the reverse, an empty name, an unknown type, a
  // number where true or false belongs, a success code "0x00000001" where a failure code is
  // required, and a misspelled member.
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {R"({"os": {"nativeMachine": "amd64"}})",
       "machine profile p.json: at /os/nativeMachine: expected \"x86\", \"x64\", \"ARM\" or \"ARM64\", found string "
       "\"amd64\""},
      {R"({"os": {"nativeMachineQueryError": -1}})",
       "machine profile p.json: at /os/nativeMachineQueryError: expected an unsigned 32-bit number, found number -1"},
      {R"({"namedObjects": {"name": "x"}})", "machine profile p.json: at /namedObjects: expected an array"},
      {R"({"namedObjects": [{"name": ""}]})",
       "machine profile p.json: at /namedObjects/0/name: expected an object name of 1 to 260 characters"},
      {R"({"namedObjects": [{"name": "x", "type": "file"}]})",
       "machine profile p.json: at /namedObjects/0/type: expected \"mutex\", \"event\", \"semaphore\" or \"section\""},
      {R"({"namedObjects": [{"name": "x", "accessDenied": "yes"}]})",
       "machine profile p.json: at /namedObjects/0/accessDenied: expected true or false"},
      {R"({"launcher": {"result": 1}})", "machine profile p.json: at /launcher/result: expected true or false"},
      {R"({"launcher": {"failure": "0x00000001"}})",
       "machine profile p.json: at /launcher/failure: expected a failure result code"},
      {R"({"jumpList": {"saveFailure": "fail"}})",
       "machine profile p.json: at /jumpList/saveFailure: expected a result code"},
      {R"({"jumpList": {"prefill": {"items": [{"kind": "link"}]}}})",
       "machine profile p.json: at /jumpList/prefill/items/0/kind: expected \"arguments\" or \"separator\", found "
       "string \"link\""},
      {R"({"jumpList": {"prefill": []}})",
       "machine profile p.json: at /jumpList/prefill: expected an object, found array []"},
      {R"({"jumpList": {"suported": false}})", "machine profile p.json: at /jumpList/suported: unknown member"},
  };
  // SCOPED_TRACE adds the case's text to any failure report, so the report shows which case broke.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = profile_refusal::ParseError(c.text, "p.json", "/profiles");
    // A refusal must be a single line; a newline anywhere fails the case.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Only the start of the line is compared, so the "suported" case passes whether or not a list
    // of known members follows "unknown member".
    EXPECT_EQ(line.substr(0, std::string(c.line).size()), c.line);
  }
}
