/*
 * Tests the table of terminal words. Split cuts a line into its first word and the trimmed rest.
 * Run looks that word up without regard to case, hands the rest to the word's handler and returns
 * whether the word was known. A failing handler is printed, and its run still completes. RunSteps
 * runs lines in their order, each one after the previous word's action has completed. The
 * profile's ui.steps are read in order and refused when they are malformed or too large. The Words
 * fixture registers words through static calls and removes them again after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/Async.h"
#include "platform/profile/MachineProfile.h"
#include "platform/ui/TerminalWords.h"
#include "support/UiTestSupport.h"

using namespace pal;

namespace terminal_words_test {

// Words added for one test and removed after it.
class Words : public testing::Test {
 protected:
  // The description is the word followed by ": a test word", which is what the help word prints
  // for it.
  void Add(const std::wstring& word, TerminalWords::Handler handler) {
    TerminalWords::Add(word, word + L": a test word", std::move(handler));
    added_.push_back(word);
  }
  // TerminalWords is reached only through static calls, so each added word is removed here to keep
  // one test's words out of the next.
  void TearDown() override {
    for (const auto& w : added_) TerminalWords::Remove(w);
  }

  // Collects what the words print, so tests can check it with Printed.
  testing_support::TestTerminal terminal_;
  std::vector<std::wstring> added_;
};

}  // namespace terminal_words_test

using namespace terminal_words_test;

// Leading blanks, tabs and a trailing carriage return are stripped, but the blanks inside the rest
// are kept. For example, "  tab \tinfo  extra words \r" gives "tab" and "info  extra words". A
// line of blanks only gives an empty word and an empty rest.
TEST(TerminalWordsSplit, AWordAndTheRestWithoutSurroundingBlanks) {
  const struct {
    const wchar_t* line;
    const wchar_t* word;
    const wchar_t* rest;
  } cases[] = {
      {L"play 42", L"play", L"42"},
      {L"  tab \tinfo  extra words \r", L"tab", L"info  extra words"},
      {L"diagnostics", L"diagnostics", L""},
      {L"", L"", L""},
      {L" \t ", L"", L""},
  };
  for (const auto& c : cases) {
    const auto [word, rest] = TerminalWords::Split(c.line);
    EXPECT_EQ(word, c.word) << testing::PrintToString(std::wstring(c.line));
    EXPECT_EQ(rest, c.rest) << testing::PrintToString(std::wstring(c.line));
  }
}

// "ECHO" matches echo, but "echoes" does not, because the whole word must match. A blank line runs
// nothing and returns false.
TEST_F(Words, ALineRunsItsWordWithTheRestIgnoringCase) {
  std::vector<std::wstring> heard;
  Add(L"echo", [&](const std::wstring& rest) {
    heard.push_back(rest);
    return MakeCompletedAction();
  });
  EXPECT_TRUE(TerminalWords::Run(L"echo one two"));
  EXPECT_TRUE(TerminalWords::Run(L"ECHO"));
  EXPECT_FALSE(TerminalWords::Run(L"echoes x"));
  EXPECT_FALSE(TerminalWords::Run(L"   "));
  EXPECT_EQ(heard, (std::vector<std::wstring>{L"one two", L""}));
  // help is always a known word, and it lists each word with the description given to Add.
  EXPECT_TRUE(TerminalWords::Run(L"help"));
  EXPECT_TRUE(terminal_.Printed(L"echo: a test word"));
}

// One handler throws before returning an action, and the other returns an action that fails later.
// Both are printed as the word, then "failed with" and the HRESULT in hex, with the message after
// it when there is one.
TEST_F(Words, AFailingWordIsPrintedAndItsRunStillCompletes) {
  Add(L"fails", [](const std::wstring&) -> IAsyncAction { throw HResultError(E_ACCESSDENIED, L"not allowed"); });
  Add(L"failslater", [](const std::wstring&) { return MakeFailedAction(E_FAIL); });
  for (const wchar_t* line : {L"fails", L"failslater"}) {
    IAsyncAction done;
    ASSERT_TRUE(TerminalWords::Run(line, &done));
    EXPECT_EQ(done.Status(), AsyncStatus::Completed);
  }
  EXPECT_TRUE(terminal_.Printed(L"fails: failed with 0x80070005: not allowed"));
  EXPECT_TRUE(terminal_.Printed(L"failslater: failed with 0x80004005"));
}

// The slow word hands out an action that stays pending until its completer is called. This shows
// that RunSteps stops there until slow's action completes.
TEST_F(Words, StepsRunInOrderEachAfterThePreviousAnswered) {
  std::vector<std::wstring> ran;
  std::optional<AsyncCompleter<void>> pending;
  Add(L"slow", [&](const std::wstring&) {
    ran.push_back(L"slow");
    auto [action, completer] = MakePendingAction();
    pending.emplace(std::move(completer));
    return action;
  });
  Add(L"fast", [&](const std::wstring& rest) {
    ran.push_back(L"fast " + rest);
    return MakeCompletedAction();
  });
  const auto steps = RunSteps({L"fast 1", L"slow", L"nonsense", L"fast 2"});
  // An unknown line does not stop the steps. It is echoed with "> " and followed by a hint, and
  // then the next step runs.
  EXPECT_EQ(ran, (std::vector<std::wstring>{L"fast 1", L"slow"}));  // waiting for slow's answer
  // Completing slow's action lets the remaining steps run. steps.get() then waits for them to
  // finish.
  pending->Complete();
  // The continuation went to the pool: this thread has no queue.
  ASSERT_NO_THROW(steps.get());
  EXPECT_EQ(ran, (std::vector<std::wstring>{L"fast 1", L"slow", L"fast 2"}));
  EXPECT_TRUE(terminal_.Printed(L"> nonsense"));
  EXPECT_TRUE(terminal_.Printed(L"(\"nonsense\" is not a known word; \"help\" lists them)"));
}

// Steps must be an array of strings. A 4097-character step and a list of 1001 steps are both
// refused, so the limits lie at or below 4096 and 1000.
TEST(ProfileSteps, AreReadInOrderAndBounded) {
  const auto machine = ParseMachineProfile(R"({"ui": {"steps": ["play 42", "diagnostics close"]}})", "m.json", ".");
  EXPECT_EQ(machine.ui.steps, (std::vector<std::wstring>{L"play 42", L"diagnostics close"}));
  const std::string tooLong = "[\"" + std::string(4097, 'x') + "\"]";
  std::string tooMany = "[";
  // Builds ["q","q",…] with 1001 entries. The comma is left off only before the first entry.
  for (int i = 0; i < 1001; ++i) tooMany += (i ? ",\"q\"" : "\"q\"");
  tooMany += "]";
  for (const std::string& steps : {std::string("\"play\""), std::string("[1]"), tooLong, tooMany}) {
    EXPECT_THROW(ParseMachineProfile(R"({"ui": {"steps": )" + steps + "}}", "m.json", "."), ProfileError);
  }
}
