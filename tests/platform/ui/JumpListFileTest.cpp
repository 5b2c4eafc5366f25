// The jump list's file: it reads back what it writes, refuses everything else, is left as it is when
// the same list is saved again, is never written through a link, and a save removes what killed saves left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "JumpListSamples.h"
#include "platform/machine/Machine.h"
#include "platform/ui/JumpListFile.h"
#include "support/ChildProcess.h"
#include "support/TempDataRoot.h"
#include "support/UiTestSupport.h"

using namespace pal;
using namespace jump_list_samples;

// The round trip compares whole JumpListData values, so every field of both sample items, the
// separator's empty strings too, has to survive encoding and decoding.
TEST(JumpListFile, ReadsBackWhatItWritesAndRefusesEverythingElse) {
  EXPECT_EQ(DecodeJumpList(EncodeJumpList(SampleList())), SampleList());
  // head is a valid opening of format and version that ends in a comma, so each case built on it
  // gets past those two checks and fails on the member it adds, whose path starts the error.
  const std::string head = R"({"format": "korvo jump list", "version": 1, )";
  const struct {
    std::string text;
    const char* error;
  } bad[] = {
      {"[]", "at /: expected an object, found array []"},
      {R"({"format": "other", "version": 1})", "at /format: expected \"korvo jump list\""},
      {R"({"format": "korvo jump list", "version": 2})", "at /version: expected 1"},
      {head + R"("systemGroupKind": "recent"})", "at /systemGroupKind: expected \"None\", \"Frequent\" or \"Recent\""},
      {head + R"("items": [{"kind": "separator", "arguments": "x"}]})",
       "at /items/0/arguments: expected no member beside \"kind\" in a separator"},
      {head + R"("items": [{"arguments": 7}]})", "at /items/0/arguments: expected UTF-8 text, found number 7"},
      {head + R"("items": [{"displayName": ")" + std::string(kMaxJumpListTextLength + 1, 'a') + "\"}]}",
       "at /items/0/displayName: expected a text of at most 2048 characters"},
      {head + R"("items": [[[]]]})", "at /items/0: expected an entry object, found array [[]]"},
      {head + R"("extra": 1})", "at /extra: expected one of the members format, version, systemGroupKind, items"},
      {head + R"("systemGroupKind": "None", "systemGroupKind": "Recent"})",
       "at /systemGroupKind: expected a member name used once in its object, found \"systemGroupKind\" a second "
       "time"},
      {"{", "at line 1, column 2: expected well-formed JSON"},
      // The parser's words without its own prefix, at a line and column, and what it quotes escaped.
      {"{\"format\": \"a\xFF\"}",
       "at line 1, column 14: expected well-formed JSON (syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"a\\xFF')"},
  };
  // Only the start of each message is compared, so the decoder may add detail after the expected
  // words; a text that decodes without throwing is reported as accepted.
  for (const auto& c : bad) {
    // The trace keeps 80 characters because the display-name case is longer than 2048.
    SCOPED_TRACE(c.text.substr(0, 80));
    try {
      DecodeJumpList(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const JumpListFormatError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.error).size()), c.error);
    }
  }
  // Deep nesting is refused without recursing through it.
  EXPECT_THROW(DecodeJumpList(head + R"("items": )" + std::string(100000, '[')), JumpListFormatError);
}

// The inode tells whether the file was replaced: storing an equal list keeps the inode, so the
// second save did not write the file again, while a changed list leaves a file with a new inode
// that reads back as the changed list.
TEST(JumpListFile, SavingTheSameListAgainLeavesTheFileAsItIs) {
  testing_support::TempDataRoot root;
  const auto family = FamilyOf(DefaultMachine());
  // A failed stat is reported, but the lambda still returns the zeroed inode of st.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(JumpListFilePath(family).c_str(), &st), 0);
    return st.st_ino;
  };
  StoreJumpList(family, SampleList());
  const auto first = inode();
  StoreJumpList(family, SampleList());
  EXPECT_EQ(inode(), first);
  auto changed = SampleList();
  changed.systemGroupKind = JumpListSystemGroupKind::Frequent;
  StoreJumpList(family, changed);
  EXPECT_NE(inode(), first);
  EXPECT_EQ(ReadStoredJumpList(family), changed);
}

TEST(JumpListFile, ASaveStepsAroundALinkAtItsTemporaryNameAndRemovesWhatKilledSavesLeft) {
  testing_support::TempDataRoot root;
  const auto family = FamilyOf(DefaultMachine());
  const auto file = JumpListFilePath(family);
  const auto folder = file.parent_path();
  std::filesystem::create_directories(folder);
  // Planted where this process's save puts its temporary file first, pointing at someone else's file.
  const auto victim = root.Path() / "victim.txt";
  { std::ofstream(victim) << "untouched"; }
  std::filesystem::create_symlink(victim, folder / ("jumplist.json.tmp-" + std::to_string(::getpid()) + "-0"));
  // A truncated file named with the id of a process that has ended stands for a save killed
  // mid-write; the store must remove it.
  const auto killed = folder / ("jumplist.json.tmp-" + std::to_string(testing_support::EndedProcessId()));
  { std::ofstream(killed) << "{\"format\": \"korvo"; }
  StoreJumpList(family, SampleList());
  // The victim still reading untouched shows nothing was written through the link, and the target
  // not being a symlink shows the link was not moved into place.
  EXPECT_EQ(testing_support::ReadText(victim), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(ReadStoredJumpList(family), SampleList());
  EXPECT_FALSE(std::filesystem::exists(killed));
}
