/*
 * Tests the korvo-settings tool in-process through korvo_tools::Run. Result keeps standard output
 * and standard error apart, so a check can demand the error line on one stream and nothing on the
 * other. Each test first makes a TempDataRoot, so that both the tool and pal::ApplicationData work
 * under a fresh KORVO_DATA folder. Values the tool writes are read back through ApplicationData to
 * show that the apps see them as written. The tests cover typed writes, removal, other package
 * families, usage and value errors, chains of containers, help, and how control characters and
 * stray bytes are escaped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/runtime/PropertyValue.h"
#include "platform/storage/ApplicationData.h"
#include "support/OutputChecks.h"
#include "support/TempDataRoot.h"
#include "tools/korvo-settings/SettingsTool.h"

namespace {

struct Result {
  int code;
  std::string out;
  std::string err;
};

// Each call gets new streams; one call sees another's work only through the files under the data
// root.
Result Tool(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = korvo_tools::Run(args, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace

TEST(SettingsTool, WritesTypedValuesIntoContainersAsTheAppsReadThem) {
  testing_support::TempDataRoot root;
  // 4294967295 is the largest UInt32, so the top of the range is accepted and reads back
  // unchanged.
  EXPECT_EQ(Tool({"--container", "Restrictions", "write", "moviesLimit", "UInt32", "4294967295"}).code, 0);
  EXPECT_EQ(Tool({"--container", "Restrictions", "write", "restrictMovies", "Boolean", "true"}).code, 0);
  // The type name is accepted in lower case, and list shows it as Single.
  EXPECT_EQ(Tool({"write", "InitialWindowWidth", "single", "1280.5"}).code, 0);

  auto local = pal::ApplicationData::Current()->LocalSettings();
  auto restrictions = local->CreateContainer(L"Restrictions", pal::ApplicationDataCreateDisposition::Existing);
  EXPECT_EQ(pal::TryUnbox<std::uint32_t>(restrictions->Values()->Lookup(L"moviesLimit")), 4294967295u);
  EXPECT_EQ(pal::TryUnbox<bool>(restrictions->Values()->Lookup(L"restrictMovies")), true);
  EXPECT_EQ(pal::TryUnbox<float>(local->Values()->Lookup(L"InitialWindowWidth")), 1280.5f);

  // The value is listed before the container, which shows no value and none of its own entries.
  EXPECT_EQ(Tool({"list"}).out, "InitialWindowWidth\tSingle\t1280.5\nRestrictions\tContainer\n");
  EXPECT_EQ(Tool({"--container", "Restrictions", "read", "moviesLimit"}).out, "4294967295\n");
}

TEST(SettingsTool, RemovesValuesAndContainers) {
  testing_support::TempDataRoot root;
  Tool({"write", "Pref", "String", "on"});
  Tool({"--container", "Restrictions", "write", "x", "Int32", "-5"});
  EXPECT_EQ(Tool({"remove", "Pref"}).code, 0);
  // Removing a key that is already gone still exits with 0.
  EXPECT_EQ(Tool({"remove", "Pref"}).code, 0);  // already gone: no error
  EXPECT_EQ(Tool({"remove-container", "Restrictions"}).code, 0);
  EXPECT_EQ(Tool({"list"}).out, "");
}

TEST(SettingsTool, AnotherPackageFamilyHasItsOwnSettings) {
  testing_support::TempDataRoot root;
  const std::string other = "ZelvinInc.Pellund_q8fw2lmk7rd3x";
  // --create-package comes after the command word; it makes the family and writes k into it.
  EXPECT_EQ(Tool({"--package", other, "write", "--create-package", "k", "Boolean", "false"}).code, 0);
  // Prepared once, the family is known from then on.
  EXPECT_EQ(Tool({"--package", other, "read", "k"}).out, "false\n");
  EXPECT_EQ(Tool({"--package", other, "list"}).out, "k\tBoolean\tfalse\n");
  // The default family does not see k; reading an absent key exits with 1.
  EXPECT_EQ(Tool({"read", "k"}).code, 1);
  // The machine's own package needs no preparing.
  EXPECT_EQ(Tool({"--package", "ZelvinInc.KorvoWin_h3r5tz0kq7vsc", "write", "j", "Int32", "1"}).code, 0);
  // Naming the machine's own family reaches the same store as giving no --package at all.
  EXPECT_EQ(Tool({"read", "j"}).out, "1\n");
}

TEST(SettingsTool, UsageErrorsAreInTheToolsOwnWords) {
  testing_support::TempDataRoot root;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus", "list"}, "unknown option --bogus"},
      {{"list", "--bogus"}, "unknown option --bogus"},
      {{"list", "a", "b"}, "unexpected argument a"},
      {{"--container"}, "--container needs NAME"},
      {{"read"}, "read needs KEY"},
      {{"write", "k"}, "write needs KEY TYPE VALUE"},
      {{"write", "-k", "String", "x"},
       "write needs KEY TYPE VALUE; a word that begins with '-' follows \"--\", as in: write -- -k ..."},
  };
  // Options are checked before and after the command word alike; every usage error exits with 2
  // and ends with the pointer to --help.
  for (const auto& [args, text] : cases) {
    const Result r = Tool(args);
    EXPECT_EQ(r.code, 2) << text;
    EXPECT_EQ(r.err, "korvo-settings: " + text + " (korvo-settings --help shows the usage)\n");
  }
  // "--" ends the options, so "-k" is taken as a key.
  EXPECT_EQ(Tool({"write", "--", "-k", "String", "x"}).code, 0);
}

TEST(SettingsTool, AFamilyTheMachineDoesNotHaveIsOneLineAndNothingIsMade) {
  testing_support::TempDataRoot root;
  for (const std::vector<std::string>& command : {std::vector<std::string>{"list"},
                                                  {"read", "k"},
                                                  {"write", "k", "Int32", "1"},
                                                  {"remove", "k"},
                                                  {"jump-list"}}) {
    // The command words follow the unknown family, so each one is refused before it runs.
    std::vector<std::string> args{"--package", "ZelvinInc.Nosuch_q8fw2lmk7rd3x"};
    args.insert(args.end(), command.begin(), command.end());
    const Result r = Tool(args);
    EXPECT_EQ(r.code, 1) << command.front();
    EXPECT_EQ(r.err,
              "korvo-settings: no package family ZelvinInc.Nosuch_q8fw2lmk7rd3x on this machine (it has "
              "ZelvinInc.KorvoWin_h3r5tz0kq7vsc; write --create-package makes a new one)\n")
        << command.front();
    EXPECT_EQ(r.out, "") << command.front();
  }
  // Even write leaves no folder for the unknown family.
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "Packages" / "ZelvinInc.Nosuch_q8fw2lmk7rd3x"));
}

TEST(SettingsTool, MistakesGiveAClearLineAndAnExitCode) {
  testing_support::TempDataRoot root;
  // Exit code 2 is for arguments that cannot be used or parsed, as 2147483648 (one more than the
  // largest Int32) or 1e40 (past Single's range); 1 is for requests the store refuses, as an
  // absent key, a missing container, or a key of 256 characters.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{}, 2},
      {{"write", "k", "Int32", "2147483648"}, 2},
      {{"write", "k", "UInt32", "-1"}, 2},
      {{"write", "k", "Boolean", "yes"}, 2},
      {{"write", "k", "Single", "1e40"}, 2},
      {{"write", "k", "Guid", "x"}, 2},
      {{"write", "k", "Int32"}, 2},
      {{"frobnicate"}, 2},
      {{"--container"}, 2},
      {{"read", "absent"}, 1},
      {{"--container", "None", "list"}, 1},
      {{"--package", "../escape", "list"}, 1},
      {{"write", std::string(256, 'k'), "Int32", "1"}, 1},
      {{"lst"}, 2},
      {{"--bogus", "list"}, 2},
      {{"list", "extra"}, 2},
      {{"write", "", "Int32", "1"}, 2},
      {{"write", "k\xff", "Int32", "1"}, 2},
      {{"--container", "A\xff", "write", "k", "Int32", "1"}, 2},
      {{"remove-container", ""}, 2},
      {{"--package", "", "list"}, 2},
      // Refused deep in a chain of containers that do not exist yet: none of them is created.
      {{"--container", "A", "--container", "B", "write", std::string(256, 'k'), "Int32", "1"}, 1},
      {{"--container", "A", "--container", "B", "write", "k", "String", std::string(5000, 's')}, 1},
      {{"--container", "A", "--container", std::string(256, 'c'), "write", "k", "Int32", "1"}, 1},
  };
  for (const auto& [args, code] : cases) {
    const Result r = Tool(args);
    // The shown text is cut to 20 characters, so the 5000-character value does not flood a failure
    // message.
    const std::string shown = args.empty() ? "(none)" : args.back().substr(0, 20);
    EXPECT_EQ(r.code, code) << shown;
    // One line that says what was wrong, and nothing else.
    EXPECT_TRUE(r.err.starts_with("korvo-settings: ")) << r.err;
    EXPECT_TRUE(testing_support::OneLine(r.err));
    // No raw 0xFF byte of the input is echoed back in the error.
    EXPECT_EQ(r.err.find('\xff'), std::string::npos) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
  // The list is empty, so even the chain cases left no container A or B behind.
  EXPECT_EQ(Tool({"list"}).out, "");  // nothing was written by any of them
}

TEST(SettingsTool, AChainOfMissingContainersIsCreatedWithTheValue) {
  testing_support::TempDataRoot root;
  // Write makes both missing containers; read must name the same chain to find k.
  EXPECT_EQ(Tool({"--container", "A", "--container", "B", "write", "k", "Int32", "-5"}).code, 0);
  EXPECT_EQ(Tool({"--container", "A", "--container", "B", "read", "k"}).out, "-5\n");
  EXPECT_EQ(Tool({"--container", "A", "list"}).out, "B\tContainer\n");
}

TEST(SettingsTool, HelpAndVersionAnswerOnStandardOutput) {
  // Help goes to standard output with exit code 0, even when it follows a command word.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"write", "--help"}}) {
    const Result r = Tool(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Usage: korvo-settings"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_NE(Tool({"write", "--help"}).out.find("KEY TYPE VALUE"), std::string::npos);
  const Result version = Tool({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.out.starts_with("korvo-settings ")) << version.out;
}

TEST(SettingsTool, ListKeepsOneEntryPerLineWhateverTheTextHolds) {
  testing_support::TempDataRoot root;
  // Values that look like options are values once the key is given; a key like one follows "--".
  ASSERT_EQ(Tool({"write", "text", "String", "a\tb\nc\\d\r\x01"}).code, 0);
  ASSERT_EQ(Tool({"write", "--", "-k", "Int32", "-5"}).code, 0);
  // "-inf" comes after the key and the type, so it is a value and not an option.
  ASSERT_EQ(Tool({"write", "low", "Double", "-inf"}).code, 0);
  ASSERT_EQ(Tool({"--container", "tab\there", "write", "x", "Boolean", "true"}).code, 0);
  EXPECT_EQ(Tool({"list"}).out,
            "-k\tInt32\t-5\nlow\tDouble\t-inf\ntext\tString\ta\\tb\\nc\\\\d\\r\\x01\ntab\\there\tContainer\n");
  EXPECT_EQ(Tool({"read", "text"}).out, "a\tb\nc\\d\r\x01\n");  // read gives the value as stored
}

TEST(SettingsTool, NoControlCharacterOrStrayByteOfANameOrValueReachesTheTerminalRaw) {
  const struct {
    std::string text;
    std::string shown;  // in a list line and in an error line's quote
    bool storable;      // the store holds text only, so a byte that is not UTF-8 is never listed
  } cases[] = {
      {"csi\xC2\x9B"
       "2J",
       "csi\\xC2\\x9B2J", true},  // U+009B, the one-character CSI
      {"esc\x1B[31m", "esc\\x1B[31m", true},
      {"line\xE2\x80\xA8"
       "break",
       "line\\xE2\\x80\\xA8break", true},
      {"dir\\a\tb", "dir\\\\a\\tb", true},
      {"stray\x9B"
       "2J\xC3",
       "stray\\x9B2J\\xC3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // A new root for each case, so the list sees only this case's entry.
    testing_support::TempDataRoot root;
    // A sequence that is not UTF-8 cannot be stored, so only the error lines are checked for it.
    if (c.storable) {
      ASSERT_EQ(Tool({"write", c.text, "String", c.text}).code, 0);
      EXPECT_EQ(Tool({"list"}).out, c.shown + "\tString\t" + c.shown + "\n");
    }
    // The bad value is quoted with the same escaping that list uses.
    EXPECT_EQ(Tool({"write", "k", "Int32", c.text}).err,
              "korvo-settings: \"" + c.shown +
                  "\" is not an Int32 (-2147483648 to 2147483647) (korvo-settings --help shows the usage)\n");
    // The usage errors quote the user's words the same way.
    const std::pair<std::vector<std::string>, std::string> usage[] = {
        {{"write", "-q" + c.text},
         "write needs KEY TYPE VALUE; a word that begins with '-' follows \"--\", as in: write -- -q" + c.shown +
             " ..."},
        {{"list", "x" + c.text}, "unexpected argument x" + c.shown},
        {{"--x" + c.text, "list"}, "unknown option --x" + c.shown},
        {{"list", "--x" + c.text}, "unknown option --x" + c.shown},
    };
    // Each usage message quotes the user's word the same escaped way and ends with the pointer to
    // --help.
    for (const auto& [args, text] : usage)
      EXPECT_EQ(Tool(args).err, "korvo-settings: " + text + " (korvo-settings --help shows the usage)\n");
  }
}
