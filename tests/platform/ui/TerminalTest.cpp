// Questions on the terminal: answers that are no offered button are asked again, questions wait their
// turn, an input that closes closes what it was asked, Ctrl-D on a terminal is the end of input and not
// its end, and no terminal answers by the policy at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <string>

#include "TerminalInput.h"
#include "platform/runtime/Text.h"
#include "platform/ui/Terminal.h"
#include "support/ChildProcess.h"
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

TEST(Terminal, AQuestionAskedOnAnInputThatClosesIsClosedWithoutAnAnswerAndLaterOnesByThePolicy) {
  // The policy answers for nobody who was asked: a licence asked on a terminal that hangs up is not
  // accepted by it.
  ScopedEnv policy("KORVO_DIALOG_ANSWER", "primary");
  Pipe input;
  TestTerminal terminal(true, input.ReadEnd());
  auto pending = AnswerOf(terminal->AskAsync(Question()));
  input.CloseWriteEnd();
  ASSERT_TRUE(testing_support::Ready(pending));
  EXPECT_EQ(pending.get(), kDismissed);
  EXPECT_TRUE(terminal.Printed(L"the terminal's input is closed: \"WebView2 missing\" closed without an answer"));
  EXPECT_FALSE(terminal.Printed(L"answered by policy"));
  // Later questions do not wait for the closed input: nobody is asked them, and the policy answers.
  auto later = terminal->AskAsync(Question());
  ASSERT_EQ(later.Status(), AsyncStatus::Completed);
  EXPECT_EQ(later.GetResults(), 0);
  EXPECT_TRUE(terminal.Printed(L"the terminal's input is closed; answered by policy (KORVO_DIALOG_ANSWER: primary)"));
}

TEST(Terminal, CtrlDOnATerminalIsTheEndOfInputAndTheTerminalIsReadOn) {
  std::string name;
  const int master = testing_support::OpenPseudoTerminal(name);
  ASSERT_GE(master, 0);
  const int slave = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  const auto type = [master](const std::string& text) {
    ASSERT_EQ(::write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  {
    TestTerminal terminal(true, slave);
    std::promise<void> ended;
    terminal->SetEndOfInputHandler([&ended] { ended.set_value(); });
    terminal->SetLineHandler([](std::wstring) {});
    type("\x04");  // Ctrl-D at the start of a line
    auto endedFuture = ended.get_future();
    ASSERT_TRUE(testing_support::Ready(endedFuture));

    // Read on: a question asked later is answered on the terminal; Ctrl-D there closes it unanswered.
    auto answered = AnswerOf(terminal->AskAsync(Question()));
    type("2\n");
    ASSERT_TRUE(testing_support::Ready(answered));
    EXPECT_EQ(answered.get(), 1);
    auto closed = AnswerOf(terminal->AskAsync(Question()));
    type("\x04");
    ASSERT_TRUE(testing_support::Ready(closed));
    EXPECT_EQ(closed.get(), kDismissed);
    EXPECT_TRUE(terminal.Printed(L"Ctrl-D: \"WebView2 missing\" closed without an answer"));

    // A hang-up is no Ctrl-D: the question is closed, and nobody reads any more.
    auto hungUp = AnswerOf(terminal->AskAsync(Question()));
    ::close(master);
    ASSERT_TRUE(testing_support::Ready(hungUp));
    EXPECT_EQ(hungUp.get(), kDismissed);
    EXPECT_TRUE(terminal.Printed(L"the terminal's input is closed: \"WebView2 missing\" closed without an answer"));
    terminal->SetEndOfInputHandler(nullptr);
    terminal->SetLineHandler(nullptr);
  }
  ::close(slave);
}

TEST(Terminal, WithoutATerminalTheAnswerIsThereAtOnce) {
  ScopedEnv noPolicy("KORVO_DIALOG_ANSWER", nullptr);
  TestTerminal terminal;  // not interactive: standard input is never read
  auto operation = terminal->AskAsync(Question());
  EXPECT_EQ(operation.Status(), AsyncStatus::Completed);
  EXPECT_EQ(operation.GetResults(), kDismissed);
  EXPECT_TRUE(terminal.Printed(L"no terminal is attached; answered by policy (default: none)"));
}
