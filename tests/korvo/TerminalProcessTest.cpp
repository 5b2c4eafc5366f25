// The real korvo on a pseudo-terminal, as a person at a terminal runs it: what it says it waits for, a
// question that is shown on the terminal when standard error goes elsewhere, Ctrl-C and Ctrl-D against
// the quit guard's question, a hang-up while the licence question waits, and what an unknown word is
// told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/KorvoProcessFixture.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace terminal_process_test {

constexpr const char* kWaitsLine = "type \"help\" for the words; \"close\" or Ctrl-C quits";

class TerminalTest : public testing_support::KorvoProcessTest {
 protected:
  // korvo as the foreground job of a new terminal session: the terminal is its standard input and
  // output, and its standard error too unless errorToPipe (as korvo 2>file). Nothing answers a question
  // by a policy: the person at the terminal does.
  void Start(bool errorToPipe, std::map<std::string, std::string> env = {}) {
    env.emplace("KORVO_DIALOG_ANSWER", "");
    std::string terminalName;
    master_ = testing_support::OpenPseudoTerminal(terminalName);
    ASSERT_GE(master_, 0);
    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const testing_support::CStrings argv({KORVO_PROGRAM});
    const testing_support::CStrings envp(testing_support::ChildEnvironment(Env(std::move(env))));
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // Only async-signal-safe calls from here on.
      const int slave = testing_support::TakeControllingTerminal(terminalName.c_str());
      if (slave < 0) ::_exit(90);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(errorToPipe ? err[1] : slave, 2);
      ::execve(argv.First(), argv.Get(), envp.Get());
      ::_exit(91);
    }
    ::close(err[1]);
    if (errorToPipe) {
      errRead_ = err[0];
    } else {
      ::close(err[0]);
    }
  }

  void Type(const std::string& line) {
    ASSERT_EQ(::write(master_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

  void TearDown() override {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      testing_support::WaitChild(pid_);
    }
    for (int fd : {master_, errRead_})
      if (fd >= 0) ::close(fd);
    KorvoProcessTest::TearDown();
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int errRead_ = -1;
};

}  // namespace terminal_process_test

using terminal_process_test::kWaitsLine;
using terminal_process_test::TerminalTest;
using testing_support::ReadUntil;
using testing_support::WaitChild;

TEST_F(TerminalTest, AHangUpWhileTheLicenceQuestionWaitsClosesItUnansweredAndEnds) {
  // The answer that the closed input gives and the exit that the hang-up asks for once raced: in about
  // one run of ten the answer came behind the exit and the launch failed fast (0x800701AB, exit 171).
  // A policy that would accept the licence answers nobody who was asked on the terminal.
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Start(true, {{"KORVO_DIALOG_ANSWER", run % 2 == 0 ? "primary" : ""}});
    std::string screen, log;
    ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2")) << screen;
    ::close(std::exchange(master_, -1));  // the terminal hangs up
    ASSERT_EQ(WaitChild(pid_), 0);
    pid_ = -1;
    testing_support::Drain(errRead_, log);
    ::close(std::exchange(errRead_, -1));
    EXPECT_NE(log.find("\"License Agreement\" closed without an answer"), std::string::npos) << log;
    EXPECT_EQ(log.find("answered by policy"), std::string::npos) << log;
    EXPECT_EQ(log.find("window 1 \"Korvo\": shown"), std::string::npos) << log;
    EXPECT_FALSE(testing_support::StoredSettings(root_ / "data").contains("AgreedToEULA")) << log;
    std::filesystem::remove_all(root_ / "data");
  }
}

TEST_F(TerminalTest, CtrlDAtTheWordPromptIsACloseRequestAndLaterQuestionsAreAskedOnTheTerminal) {
  {
    auto first = StartOwner();  // accepts the licence by the policy
    first->Signal(SIGTERM);
    ASSERT_EQ(first->Wait(), 0);
  }
  // Every close is declined by the policy here: had the terminal been taken for gone, only SIGKILL
  // would end the program.
  const std::string profile = Profile("m", R"({"framework": {"downloadsRunning": true},
      "ui": {"dialogAnswers": {"Downloads are in progress": "Don't quit"}}})");
  Start(false, {{"KORVO_MACHINE", profile}});
  std::string screen;
  ASSERT_TRUE(ReadUntil(master_, screen, kWaitsLine)) << screen;
  Type("\x04");
  ASSERT_TRUE(ReadUntil(master_, screen, "close requested (Ctrl-D)")) << screen;
  const auto from = screen.find("close requested (Ctrl-D)");
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2", from)) << screen;
  Type("2\n");  // don't quit
  ASSERT_TRUE(ReadUntil(master_, screen, "stays open (the close was cancelled)", from)) << screen;
  Type("\x04");
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2", screen.find("stays open", from))) << screen;
  Type("1\n");  // quit
  EXPECT_EQ(WaitChild(pid_), 0);
  pid_ = -1;
  EXPECT_EQ(screen.find("answered by policy"), std::string::npos) << screen;
}

TEST_F(TerminalTest, AnUnknownWordIsNamedAndTheHintOffersWhatACloseWouldCloseNow) {
  {
    auto first = StartOwner();  // accepts the licence by the policy
    first->Signal(SIGTERM);
    ASSERT_EQ(first->Wait(), 0);
  }
  Start(false);
  std::string screen;
  ASSERT_TRUE(ReadUntil(master_, screen, kWaitsLine)) << screen;
  Type("pl\x1b[31may 42\n");  // the word is shown, its escape made visible
  ASSERT_TRUE(ReadUntil(master_, screen,
                        "\"pl\\u001B[31may\" is not a known word (\"close\" closes window 1 \"Korvo\"; \"help\" lists "
                        "every word)"))
      << screen;

  // The main window closes while the diagnostics window stays: the program says what it runs on for,
  // and the hint offers that window.
  Type("diagnostics\n");
  ASSERT_TRUE(ReadUntil(master_, screen, "\"Diagnostics\": activated")) << screen;
  const std::size_t from = screen.size();
  Type("close\n");
  ASSERT_TRUE(ReadUntil(master_, screen, "window 1 \"Korvo\": closed", from)) << screen.substr(from);
  ASSERT_TRUE(ReadUntil(master_, screen,
                        "the program runs on while window 3 \"Diagnostics\" is open: \"close\" or "
                        "Ctrl-C closes it",
                        from))
      << screen.substr(from);
  Type("what\n");
  ASSERT_TRUE(
      ReadUntil(master_, screen, "\"what\" is not a known word (\"close\" closes window 3 \"Diagnostics\"", from))
      << screen.substr(from);
  Type("close\n");
  EXPECT_EQ(WaitChild(pid_), 0);
  pid_ = -1;
}

TEST_F(TerminalTest, CtrlCWhileTheLicenceQuestionWaitsClosesItAndEnds) {
  Start(false);
  std::string screen;
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2")) << screen;
  ::kill(pid_, SIGINT);
  ASSERT_TRUE(ReadUntil(master_, screen, "the program is ending: \"License Agreement\" closed without an answer"))
      << screen;
  EXPECT_EQ(WaitChild(pid_), 0);
  pid_ = -1;
  testing_support::Drain(master_, screen);
  EXPECT_LT(screen.find("close requested (Ctrl-C), no window is shown: exiting"),
            screen.find("closed without an answer"));
}

TEST_F(TerminalTest, LinksThatWaitThroughADeclinedLicenceQuestionAreOpenedByTheNextOwner) {
  Start(false);
  std::string screen;
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2")) << screen;
  if (!WaitsOnASocket(pid_).has_value()) GTEST_SKIP() << "the kernel does not tell where a thread waits";
  std::vector<std::unique_ptr<testing_support::ProgramRun>> senders;
  for (int i = 0; i < 3; ++i)
    senders.push_back(Activate({"--protocol", "korvo://waited/" + std::to_string(i)}, {{"KORVO_DIAGNOSTICS", "1"}}));
  ASSERT_TRUE(testing_support::Eventually(
      [&] {
        for (const auto& sender : senders)
          if (!WaitsOnASocket(sender->Pid()).value_or(false)) return false;
        return true;
      },
      std::chrono::seconds(8)));
  Type("2\n");  // Decline
  EXPECT_EQ(WaitChild(pid_), 0);
  pid_ = -1;
  // One of them starts as the owner with its link, the others hand theirs to it.
  const auto opened = [&](const std::string& link) {
    for (const auto& sender : senders)
      if (sender->Err().find("main page navigates to \"" + link + "\"") != std::string::npos) return true;
    return false;
  };
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(testing_support::Eventually([&] { return opened("korvo://waited/" + std::to_string(i)); },
                                            testing_support::kHangBound))
        << i;
  // Each was told that the owner is closing, or found it gone when its message had not reached the
  // owner before the end: either way it went back to the key, and none ended as if its link were taken.
  for (const auto& sender : senders) {
    if (sender->Wait(std::chrono::seconds(0)) == -1) sender->Signal(SIGTERM);
    EXPECT_EQ(sender->Wait(), 0) << sender->Err();
  }
}

TEST_F(TerminalTest, AQuestionReadFromTheTerminalIsShownThereWhenStandardErrorGoesElsewhere) {
  Start(true);
  std::string screen, log;
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2 or a button's name:")) << screen;
  EXPECT_NE(screen.find("dialog \"License Agreement\":"), std::string::npos) << screen;
  ASSERT_TRUE(ReadUntil(errRead_, log, "choose 1-2 or a button's name:")) << log;  // and in the log as before
  Type("maybe\n");
  ASSERT_TRUE(ReadUntil(master_, screen, "\"maybe\" is not one of the offered buttons")) << screen;
  Type("accept\n");
  ASSERT_TRUE(ReadUntil(master_, screen, "answered on the terminal: [1] Accept")) << screen;
  // Once the main window is there, the program says what it waits for: in the log, and on the terminal
  // too, since the person there answers it; the window's own status lines go to the log only.
  ASSERT_TRUE(ReadUntil(errRead_, log, testing_support::kOwnerLine)) << log;
  ASSERT_TRUE(ReadUntil(errRead_, log, kWaitsLine)) << log;
  EXPECT_LT(log.find(testing_support::kOwnerLine), log.find(kWaitsLine));
  ASSERT_TRUE(ReadUntil(master_, screen, kWaitsLine)) << screen;
  Type("close\n");
  EXPECT_EQ(WaitChild(pid_), 0);
  pid_ = -1;
  testing_support::Drain(master_, screen);
  testing_support::Drain(errRead_, log);
  EXPECT_EQ(screen.find("window 1"), std::string::npos) << screen;
  EXPECT_NE(log.find("close requested (\"close\" typed on the terminal)"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '"') % 2, 0);  // sanity: whole lines
}

TEST_F(TerminalTest, CtrlCWaitsForTheQuitGuardsAnswerAndASecondOneEndsTheProcess) {
  const std::string profile = Profile("m", R"({"framework": {"downloadsRunning": true}})");
  Start(false, {{"KORVO_MACHINE", profile}});
  std::string screen;
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2")) << screen;
  Type("1\n");  // the licence
  ASSERT_TRUE(ReadUntil(master_, screen, kWaitsLine)) << screen;

  // The first Ctrl-C asks; the window's fate is told once the answer is known.
  std::size_t from = screen.size();
  ::kill(pid_, SIGINT);
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2", from)) << screen;
  testing_support::Drain(master_, screen);
  EXPECT_EQ(screen.find("stays open", from), std::string::npos) << screen.substr(from);
  Type("2\n");  // don't quit
  ASSERT_TRUE(ReadUntil(master_, screen, "stays open (the close was cancelled)", from)) << screen.substr(from);
  EXPECT_LT(screen.find("answered on the terminal: [2]", from), screen.find("stays open", from));

  // Answered, the first signal is over: the next Ctrl-C asks again, and a second one while that
  // question is open ends the process.
  from = screen.size();
  ::kill(pid_, SIGINT);
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2", from)) << screen.substr(from);
  ::kill(pid_, SIGINT);
  EXPECT_EQ(WaitChild(pid_), 128 + SIGINT);
  pid_ = -1;
}

TEST_F(TerminalTest, ACloseThatIsNoSignalAsksOnceMoreWhileAQuestionIsOpen) {
  {
    auto first = StartOwner();  // accepts the licence by the policy
    first->Signal(SIGTERM);
    ASSERT_EQ(first->Wait(), 0);
  }
  // Two closes from the profile's steps: the second one, while the first one's question is open, asks
  // once more, and each close tells its outcome once it is known.
  const std::string profile =
      Profile("m", R"({"framework": {"downloadsRunning": true}, "ui": {"steps": ["close", "close"]}})");
  Start(false, {{"KORVO_MACHINE", profile}});
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const std::string closeLine = "close requested (\"close\" from the profile's steps)";
  const std::string stays = "stays open (the close was cancelled)";
  std::string screen;
  while (count(screen, closeLine) < 2)
    ASSERT_TRUE(ReadUntil(master_, screen, closeLine, screen.rfind(closeLine) + 1)) << screen;
  testing_support::Drain(master_, screen);
  EXPECT_EQ(count(screen, "choose 1-2"), 1u) << screen;
  EXPECT_EQ(screen.find("stays open"), std::string::npos) << screen;
  Type("2\n");  // don't quit: the second close's question comes next
  ASSERT_TRUE(ReadUntil(master_, screen, "answered on the terminal: [2]")) << screen;
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2", screen.find("answered on the terminal: [2]"))) << screen;
  Type("2\n");
  while (count(screen, stays) < 2) ASSERT_TRUE(ReadUntil(master_, screen, stays, screen.rfind(stays) + 1)) << screen;
  EXPECT_EQ(count(screen, "choose 1-2"), 2u) << screen;
  Type("close\n");
  ASSERT_TRUE(ReadUntil(master_, screen, "choose 1-2", screen.rfind(stays))) << screen;
  Type("1\n");  // quit
  EXPECT_EQ(WaitChild(pid_), 0);
  pid_ = -1;
}

TEST_F(TerminalTest, ACloseFromTheProfilesStepsNamesItsSource) {
  const std::string profile = Profile("m", R"({"ui": {"steps": ["close"]}})");
  auto run = Korvo({}, {{"KORVO_MACHINE", profile}});
  EXPECT_EQ(run->Wait(), 0);
  EXPECT_NE(run->Err().find("close requested (\"close\" from the profile's steps)"), std::string::npos) << run->Err();
  EXPECT_EQ(run->Err().find("typed on the terminal"), std::string::npos) << run->Err();
  EXPECT_EQ(run->Err().find(kWaitsLine), std::string::npos);  // nobody reads a terminal here
}
