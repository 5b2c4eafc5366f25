/*
 * Tests MessageBoxW on a TestTerminal, which prints each box and records it in its dialog list. An
 * OK-only box answers OK at once. Other boxes take a policy answer when no terminal can be asked:
 * first the profile's answer for the box title, then the dialog-answer environment variable, then
 * the profile's default. With no policy, a box closes as Cancel, or as its last button when it has
 * no Cancel.
 */
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "platform/ui/MessageBox.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::ScopedEnv;
using testing_support::TestTerminal;

// byPolicy stays false because an OK-only box has nothing to ask; the printed line puts the icon
// in brackets and the caption in quotes.
TEST(MessageBox, AnOkOnlyBoxIsPrintedAndAnswersOkWithoutWaiting) {
  TestTerminal terminal;  // not interactive, and no policy: nothing could answer a question
  ScopedEnv noPolicy("KORVO_DIALOG_ANSWER", nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, L"This application requires a package identity.", L"Korvo", MB_ICONERROR), IDOK);
  EXPECT_TRUE(terminal.Printed(L"message box [error] \"Korvo\": This application requires a package identity."));
  auto dialogs = terminal->Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].request.title, L"Korvo");
  EXPECT_EQ(dialogs[0].request.icon, L"error");
  EXPECT_FALSE(dialogs[0].byPolicy);
}

TEST(MessageBox, WithoutATerminalThePolicyAnswers) {
  struct Case {
    UINT style;
    const char* policy;  // KORVO_DIALOG_ANSWER, null for none
    int expected;
  };
  // A policy names a button in any case or by its place counted from 1: "2" in Yes/No/Cancel is
  // No, while "3" in OK/Cancel names no button and so dismisses as Cancel.
  const Case cases[] = {
      {MB_YESNO, "yes", IDYES},         {MB_YESNO, "No", IDNO},
      {MB_YESNOCANCEL, "2", IDNO},      {MB_ABORTRETRYIGNORE, "retry", IDRETRY},
      {MB_OKCANCEL, nullptr, IDCANCEL},  // no policy: closed without a button
      {MB_YESNO, nullptr, IDNO},         // ... and without Cancel, the last button
      {MB_YESNO, "maybe", IDNO},         // an answer that names no button dismisses
      {MB_OKCANCEL, "3", IDCANCEL},
  };
  for (const auto& c : cases) {
    TestTerminal terminal;
    ScopedEnv policy("KORVO_DIALOG_ANSWER", c.policy);
    EXPECT_EQ(MessageBoxW(nullptr, L"Text", L"Caption", c.style), c.expected)
        << "style " << c.style << ", policy " << (c.policy ? c.policy : "(none)");
    ASSERT_EQ(terminal->Dialogs().size(), 1u);
    EXPECT_TRUE(terminal->Dialogs()[0].byPolicy);
    EXPECT_TRUE(terminal.Printed(L"no terminal is attached; answered by policy"));
  }
}

// The title Named has its own profile answer, which beats the variable's cancel; Other has none
// and gets cancel; once the variable is unset, the profile default yes answers.
TEST(MessageBox, TheProfileAnswersByTitleBeforeTheEnvironmentAndItsDefaultAfterIt) {
  Machine machine = DefaultMachine();
  machine.ui.dialogAnswers[L"Named"] = L"ok";
  machine.ui.dialogAnswer = L"yes";
  ScopedMachine scoped(machine);
  TestTerminal terminal;
  {
    ScopedEnv policy("KORVO_DIALOG_ANSWER", "cancel");
    EXPECT_EQ(MessageBoxW(nullptr, L"Text", L"Named", MB_OKCANCEL), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, L"Text", L"Other", MB_OKCANCEL), IDCANCEL);
  }
  ScopedEnv noPolicy("KORVO_DIALOG_ANSWER", nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, L"Text", L"Other", MB_YESNO), IDYES);
}

TEST(MessageBox, AnUnknownButtonSetFailsWithInvalidParameter) {
  TestTerminal terminal;
  SetLastError(0);
  // A style whose button set the box does not know returns 0 and records no dialog; last error was
  // zeroed first so the check sees the value the call set.
  EXPECT_EQ(MessageBoxW(nullptr, L"Text", nullptr, 0x7), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(terminal->Dialogs().empty());
}

TEST(MessageBox, ANullCaptionShowsError) {
  TestTerminal terminal;
  MessageBoxW(nullptr, nullptr, nullptr, MB_OK);
  ASSERT_EQ(terminal->Dialogs().size(), 1u);
  EXPECT_EQ(terminal->Dialogs()[0].request.title, L"Error");
}
