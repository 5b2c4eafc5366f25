// The real korvo owner and the signals and terminals around it: a reader of its output that has gone,
// SIGHUP, a signal before the program is ready or while it starts, and a start in the background of a
// terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/KorvoProcessFixture.h"

using testing_support::ChildEnvironment;
using testing_support::CStrings;
using testing_support::ExitCodeOf;
using testing_support::kOwnerLine;
using testing_support::ReadUntil;
using testing_support::WaitChild;

namespace signals_process_test {

class SignalsTest : public testing_support::KorvoProcessTest {
 protected:
  // korvo with standard output and error on one pipe (as `korvo 2>&1 | ...`) and the given signals
  // blocked when it starts (as a parent may leave them). Answers the pid; outRead_ is the pipe's end.
  pid_t Spawn(const std::vector<int>& blocked = {}) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = testing_support::Spawn({KORVO_PROGRAM}, ChildEnvironment(Env()), out[1], out[1], blocked);
    ::close(out[1]);
    outRead_ = out[0];
    return pid;
  }

  void TearDown() override {
    if (outRead_ >= 0) ::close(outRead_);
    KorvoProcessTest::TearDown();
  }

  int outRead_ = -1;
};

}  // namespace signals_process_test

using signals_process_test::SignalsTest;

TEST_F(SignalsTest, AReaderOfTheOutputThatHasGoneDoesNotKillTheOwner) {
  // korvo 2>&1 | head -c 100: the reader takes the first line and goes.
  const pid_t owner = Spawn();
  std::string out;
  ASSERT_TRUE(ReadUntil(outRead_, out, kOwnerLine)) << out;
  ::close(std::exchange(outRead_, -1));
  auto second = Activate({"--protocol", "korvo://to-nobody"});
  EXPECT_EQ(second->Wait(), 0);
  ::kill(owner, SIGTERM);          // its close request prints lines too
  EXPECT_EQ(WaitChild(owner), 0);  // not 141 (SIGPIPE)
}

TEST_F(SignalsTest, ASignalBeforeTheProgramIsReadyIsACloseRequest) {
  // The signal waits blocked across exec, as one that comes in the first milliseconds would find the
  // program without its handling; the program takes it once the application runs.
  const pid_t owner = Spawn({SIGTERM});
  ASSERT_EQ(::kill(owner, SIGTERM), 0);
  EXPECT_EQ(WaitChild(owner), 0);
  std::string out;
  EXPECT_TRUE(ReadUntil(outRead_, out, "close requested (SIGTERM)")) << out;
}

TEST_F(SignalsTest, ACloseDuringTheStartEndsItWhereItStandsOrGoesThroughTheWindow) {
  // The signal comes after each line of a first run's start in turn. Before the main window is shown,
  // the close ends the start: no question, no window and no licence stored after the close line. Once it
  // is shown, the close goes through the window: closed, the geometry saved, then the exit.
  const std::string shownLine = "window 1 \"Korvo\": shown";
  for (const int signal : {SIGTERM, SIGINT}) {
    const std::string closeLine = signal == SIGTERM ? "close requested (SIGTERM)" : "close requested (Ctrl-C)";
    // After no line at all, the signal waits blocked across exec for the program's first moment; a first
    // run prints 10 lines up to its main page.
    for (int lines = 0; lines <= 10; ++lines) {
      SCOPED_TRACE(closeLine + " after line " + std::to_string(lines));
      std::filesystem::remove_all(root_ / "data");
      const pid_t owner = lines == 0 ? Spawn({signal}) : Spawn();
      std::string out;
      std::size_t from = 0;
      for (int line = 0; line < lines && ReadUntil(outRead_, out, "\n", from); ++line) from = out.find('\n', from) + 1;
      ASSERT_EQ(::kill(owner, signal), 0);
      EXPECT_EQ(WaitChild(owner), 0);
      testing_support::Drain(outRead_, out);
      ::close(std::exchange(outRead_, -1));
      const auto close = out.find(closeLine);
      ASSERT_NE(close, std::string::npos) << out;
      const auto settings = testing_support::StoredSettings(root_ / "data");
      const auto licence = out.find("dialog \"License Agreement\"");
      if (out.find(closeLine + ", no window is shown: exiting") == close) {
        EXPECT_EQ(out.find(shownLine), std::string::npos) << out;
        EXPECT_EQ(out.find("dialog ", close), std::string::npos) << out;
        EXPECT_EQ(settings.contains("AgreedToEULA"), licence < close) << out;
        EXPECT_FALSE(settings.contains("InitialWindowWidth")) << out;
      } else {
        EXPECT_LT(out.find(shownLine), close) << out;
        EXPECT_NE(out.find("window 1 \"Korvo\": closed", close), std::string::npos) << out;
        EXPECT_TRUE(settings.contains("InitialWindowWidth")) << out;
      }
      EXPECT_NE(out.find("application: exiting", close), std::string::npos) << out;
    }
  }
}

TEST_F(SignalsTest, SighupClosesLikeSigterm) {
  auto owner = StartOwner();
  owner->Signal(SIGHUP);
  EXPECT_EQ(owner->Wait(), 0);
  EXPECT_NE(owner->Err().find("close requested (SIGHUP)"), std::string::npos) << owner->Err();
}

TEST_F(SignalsTest, AnOwnerStartedInTheBackgroundOfATerminalIsNotStoppedByIt) {
  // A session with a terminal whose foreground job is a stand-in shell; korvo runs as a background job
  // of it (korvo &), with the terminal as its standard input and output.
  std::string terminalName;
  const int master = testing_support::OpenPseudoTerminal(terminalName);
  ASSERT_GE(master, 0);
  int err[2], report[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const CStrings argv({KORVO_PROGRAM});
  const CStrings envp(ChildEnvironment(Env()));
  constexpr int kJobStopped = 100;

  const pid_t shell = ::fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    // Only async-signal-safe calls from here on.
    const int slave = testing_support::TakeControllingTerminal(terminalName.c_str());
    if (slave < 0) ::_exit(90);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(err[1], 2);
      ::execve(argv.First(), argv.Get(), envp.Get());
      ::_exit(91);
    }
    ::setpgid(job, job);
    [[maybe_unused]] auto n = ::write(report[1], &job, sizeof(job));
    int status = 0;
    ::waitpid(job, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      ::kill(job, SIGKILL);
      ::_exit(kJobStopped);
    }
    ::_exit(ExitCodeOf(status));
  }
  ::close(err[1]);
  ::close(report[1]);
  pid_t job = -1;
  ASSERT_EQ(::read(report[0], &job, sizeof(job)), static_cast<ssize_t>(sizeof(job)));

  std::string errors;
  ASSERT_TRUE(ReadUntil(err[0], errors, kOwnerLine)) << errors;
  // A key press on the terminal: input for the foreground job, not for korvo.
  ASSERT_EQ(::write(master, "close\n", 6), 6);
  auto second = Activate({"--protocol", "korvo://while-in-background"});
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(ReadUntil(err[0], errors, "korvo://while-in-background")) << errors;
  EXPECT_EQ(::waitpid(shell, nullptr, WNOHANG), 0) << "korvo was stopped by the terminal or ended";

  ::kill(job, SIGTERM);
  EXPECT_EQ(WaitChild(shell), 0);
  for (int fd : {master, err[0], report[0]}) ::close(fd);
}
