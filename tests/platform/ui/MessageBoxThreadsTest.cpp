// A modal message box on an interactive terminal: it waits for the answer typed there.
#include <gtest/gtest.h>

#include "TerminalInput.h"
#include "platform/ui/MessageBox.h"
#include "support/UiTestSupport.h"

using namespace pal;
using terminal_input::Pipe;
using testing_support::TestTerminal;

TEST(Terminal, AModalMessageBoxWaitsForTheTerminalsAnswer) {
  Pipe input;
  TestTerminal terminal(true, input.ReadEnd());
  // The first question starts the reader, so an answer typed ahead waits in the pipe for it.
  input.Write("no\n");
  EXPECT_EQ(MessageBoxW(nullptr, L"Quit now?", L"Korvo", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_TRUE(terminal.Printed(L"message box [question] \"Korvo\":"));
}
