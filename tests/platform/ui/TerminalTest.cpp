// Questions on the terminal: answers that are no offered button are asked again, questions wait their
// turn, a closed input or no terminal answers by the policy at once.
#include <gtest/gtest.h>

#include <future>

#include "TerminalInput.h"
#include "platform/runtime/Text.h"
#include "platform/ui/Terminal.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace pal;
using terminal_input::Pipe;
using testing_support::ScopedEnv;
using testing_support::TestTerminal;

namespace {

DialogRequest Question() {
  DialogRequest request;
  request.title = L"WebView2 missing";
  request.message = L"Korvo needs the WebView2 runtime.";
  request.buttons = {{L"More info", L"primary"}, {L"Quit", L"close"}};
  return request;
}

// The answer of an operation, waited for with a real-time safety bound.
std::future<int> AnswerOf(IAsyncOperation<int> operation) {
  auto promise = std::make_shared<std::promise<int>>();
  operation.Completed([promise](IAsyncOperation<int> op, AsyncStatus) { promise->set_value(op.GetResults()); });
  return promise->get_future();
}

}  // namespace

TEST(Terminal, AnswersThatAreNotOfferedButtonsAreAskedAgain) {
  Pipe input;
  TestTerminal terminal(true, input.ReadEnd());
  auto answer = AnswerOf(terminal->AskAsync(Question()));
  input.Write("7\nmaybe\n\nnone\n0\n  QUIT \n");
  ASSERT_TRUE(testing_support::Ready(answer));
  EXPECT_EQ(answer.get(), 1);
  for (const wchar_t* refused :
       {L"\"7\" is not", L"\"maybe\" is not", L"\"\" is not", L"\"none\" is not", L"\"0\" is not"})
    EXPECT_TRUE(terminal.Printed(refused)) << ToUtf8(refused);
  EXPECT_TRUE(terminal.Printed(L"answered on the terminal: [2] Quit"));
  ASSERT_EQ(terminal->Dialogs().size(), 1u);
  EXPECT_FALSE(terminal->Dialogs()[0].byPolicy);
}

TEST(Terminal, QuestionsAreAskedOneAfterAnotherInTheirOrder) {
  Pipe input;
  TestTerminal terminal(true, input.ReadEnd());
  auto first = AnswerOf(terminal->AskAsync(Question()));
  auto second = AnswerOf(terminal->AskAsync(Question()));
  input.Write("more info\n2\n");
  ASSERT_TRUE(testing_support::Ready(first));
  ASSERT_TRUE(testing_support::Ready(second));
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(second.get(), 1);
}

TEST(Terminal, AClosedInputAnswersByThePolicyAndNeverWaits) {
  ScopedEnv policy("KORVO_DIALOG_ANSWER", "primary");
  Pipe input;
  TestTerminal terminal(true, input.ReadEnd());
  auto pending = AnswerOf(terminal->AskAsync(Question()));
  input.CloseWriteEnd();
  ASSERT_TRUE(testing_support::Ready(pending));
  EXPECT_EQ(pending.get(), 0);
  // Later questions do not wait for the closed input either.
  auto later = terminal->AskAsync(Question());
  EXPECT_EQ(later.Status(), AsyncStatus::Completed);
  EXPECT_TRUE(terminal.Printed(L"the terminal's input is closed; answered by policy (KORVO_DIALOG_ANSWER: primary)"));
}

TEST(Terminal, WithoutATerminalTheAnswerIsThereAtOnce) {
  ScopedEnv noPolicy("KORVO_DIALOG_ANSWER", nullptr);
  TestTerminal terminal;  // not interactive: standard input is never read
  auto operation = terminal->AskAsync(Question());
  EXPECT_EQ(operation.Status(), AsyncStatus::Completed);
  EXPECT_EQ(operation.GetResults(), kDismissed);
  EXPECT_TRUE(terminal.Printed(L"no terminal is attached; answered by policy (default: none)"));
}
