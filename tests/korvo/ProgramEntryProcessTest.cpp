// The real korvo binary: its gates, the single instance across processes and its exit codes, with a
// machine profile and temporary data and runtime folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/instance/ActivationArguments.h"
#include "platform/instance/ActivationWire.h"
#include "platform/instance/InstanceChannel.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/Text.h"
#include "support/ChildProcess.h"
#include "support/KorvoProcessFixture.h"
#include "support/OutputChecks.h"
#include "support/ProgramRun.h"

using testing_support::EndedWithOneLine;
using testing_support::kIdentityMessage;
using testing_support::kKey;
using testing_support::KorvoProcessTest;
using testing_support::kOwnerLine;
using testing_support::ProgramRun;
using namespace pal;

// Full elevation is refused before the single-instance key is created, both for a first launch and
// for a second launch while an owner runs.
TEST_F(KorvoProcessTest, AFullyElevatedMachineExitsOneBeforeAnyKeyExists) {
  const auto elevated = Profile("elevated", R"({"token": {"elevationType": "full"}})");
  // The whole output, stdout and stderr together, must be exactly this one line.
  const std::string refusal =
      "korvo: the process runs fully elevated (as administrator); the program does not run elevated\n";
  auto alone = Korvo({}, {{"KORVO_MACHINE", elevated}});
  EXPECT_EQ(alone->Wait(), 1);
  EXPECT_EQ(alone->Out() + alone->Err(), refusal);
  EXPECT_FALSE(KeyExists());

  // With an owner running, the elevated launch must not forward its link. This is checked from the
  // owner's stderr after it has ended, when that output is complete.
  auto owner = StartOwner();
  auto second = Korvo({"https://example.com/"}, {{"KORVO_MACHINE", elevated}});
  EXPECT_EQ(second->Wait(), 1);
  EXPECT_EQ(second->Out() + second->Err(), refusal);
  owner->Signal(SIGTERM);
  EXPECT_EQ(owner->Wait(), 0);
  EXPECT_EQ(owner->Err().find("activation received"), std::string::npos) << owner->Err();
}

// The identity message must be the only output, and no key may be created.
TEST_F(KorvoProcessTest, WithoutPackageIdentityExactlyOneMessageAndExitOne) {
  auto run = Korvo({}, {{"KORVO_MACHINE", Profile("unpackaged", R"({"package": null})")}});
  EXPECT_EQ(run->Wait(), 1);
  EXPECT_EQ(run->Err(), kIdentityMessage);
  EXPECT_EQ(run->Out(), "");
  EXPECT_FALSE(KeyExists());
}

TEST_F(KorvoProcessTest, WithoutTheRuntimeLibraryTheLoadersErrorIsTheExitCode) {
  auto run = Korvo({}, {{"KORVO_MACHINE",
                         Profile("noruntime", R"({"libraryLoadErrors": {"Microsoft.WindowsAppRuntime.dll": 126}})")}});
  // HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) 0x8007007E, as this system keeps its low byte
  EXPECT_TRUE(EndedWithOneLine(*run, 0x7E));
  EXPECT_FALSE(KeyExists());
  // Only the beginning and the end of the message are fixed; the text between them is not checked.
  const std::string err = run->Err();
  EXPECT_TRUE(err.starts_with("korvo: the platform runtime library Microsoft.WindowsAppRuntime.dll cannot be loaded: "))
      << err;
  EXPECT_TRUE(err.ends_with("(0x8007007E)\n")) << err;
}

TEST_F(KorvoProcessTest, ASecondLaunchForwardsEachKindUnchangedAndEndsWithZero) {
  auto owner = StartOwner();
  const std::string program = KORVO_PROGRAM;
  // The arguments include quotes, spaces, an ampersand, non-ASCII text, an empty string and a
  // trailing backslash. The expected launch activation is BuildCommandLine over the same argv,
  // program path first, so any change in quoting fails the comparison.
  const std::vector<std::string> launchArgs = {"/url", "https://example.com/watch?v=1&t=\"2\" x", "ünï ✓", "",
                                               "tail\\"};
  std::vector<std::wstring> launchArgv = {FromUtf8(program)};
  for (const auto& a : launchArgs) launchArgv.push_back(FromUtf8(a));

  const struct {
    std::vector<std::string> launcherArgs;  // empty: korvo itself with launchArgs
    std::shared_ptr<AppActivationArguments> expected;
  } cases[] = {
      {{}, MakeLaunchActivation(BuildCommandLine(launchArgv))},
      {{"--protocol", "korvo://title/42?from=mail&x=%20"},
       MakeProtocolActivation(std::make_shared<Uri>(L"korvo://title/42?from=mail&x=%20"))},
      {{"--file", "open", "/media/a film.mkv", "/tmp/b.mp4"},
       MakeFileActivation(L"open", {L"/media/a film.mkv", L"/tmp/b.mp4"})},
      {{"--toast", R"(action=play;dict={"toastIdentifier":"t1","toastKind":2})"},
       MakeToastActivation(LR"(action=play;dict={"toastIdentifier":"t1","toastKind":2})")},
      {{"--kind", "1"}, MakeOtherActivation(static_cast<ExtendedActivationKind>(1))},
      {{"--kind", "2147483647"}, MakeOtherActivation(static_cast<ExtendedActivationKind>(2147483647))},
      {{"--file", "play-with_2", "/tmp/b.mp4"}, MakeFileActivation(L"play-with_2", {L"/tmp/b.mp4"})},
  };
  // All cases share one owner; each second launch must end with 0, print nothing, and have its
  // activation logged by the owner.
  for (const auto& c : cases) {
    auto second = c.launcherArgs.empty() ? Korvo(launchArgs) : Activate(c.launcherArgs);
    EXPECT_EQ(second->Wait(), 0) << second->Err();
    EXPECT_EQ(second->Out() + second->Err(), "");  // it forwards and ends; it starts nothing
    // ReceivedLine renders the expected activation, and the owner must log that exact line.
    EXPECT_TRUE(owner->WaitForErr(ReceivedLine(*c.expected))) << owner->Err();
  }
  // SIGINT must end the owner with 0, as SIGTERM does in the other tests.
  owner->Signal(SIGINT);
  EXPECT_EQ(owner->Wait(), 0);
}

TEST_F(KorvoProcessTest, AnOwnerThatNeverAnswersLetsTheSecondLaunchEndWithZeroAfterTenSecondsAndLosesIt) {
  auto owner = StartOwner();
  // The stopped owner never answers, so the second launch can only end when its own wait runs out.
  owner->Signal(SIGSTOP);
  // The second launch runs on a machine whose clock is 50 times fast: its ten seconds take 200 ms.
  const auto fast = Profile("fast", R"({"clock": {"rate": 50}})");
  const auto begin = std::chrono::steady_clock::now();
  auto second = Korvo({"korvo://lost"}, {{"KORVO_MACHINE", fast}, {"KORVO_DIAGNOSTICS", "1"}});
  EXPECT_EQ(second->Wait(), 0);
  const auto waited = std::chrono::steady_clock::now() - begin;
  // It gave up because its wait ran out, which it cannot have done in less real time than this.
  EXPECT_NE(second->Err().find("korvo: the running instance did not take the activation within 10 seconds; "
                               "ending without it\n"),
            std::string::npos)
      << second->Err();
  // 10 seconds at a clock rate of 50 is 200 ms of real time, the least the launch can have taken.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  // On the real clock it would have waited the whole ten seconds: less shows the machine's clock timed it.
  EXPECT_LT(waited, std::chrono::seconds(10));
  // The launch that gave up is lost for good: the owner, going on, must not act on it later.
  owner->Signal(SIGCONT);
  // After SIGCONT, a new launch must still be taken, which shows the owner kept running.
  auto later = Korvo({"korvo://later"});
  EXPECT_EQ(later->Wait(), 0);
  EXPECT_TRUE(owner->WaitForErr("korvo://later")) << owner->Err();
  owner->Signal(SIGTERM);
  EXPECT_EQ(owner->Wait(), 0);
  // Checked after the owner has ended, so its full output shows the abandoned link was never acted
  // on.
  EXPECT_EQ(owner->Err().find("korvo://lost"), std::string::npos) << owner->Err();
}

// A SIGKILLed owner leaves its socket file behind; a new owner must take over the key anyway, and
// activations must reach it.
TEST_F(KorvoProcessTest, ADeadOwnersKeyIsTakenOver) {
  auto dead = StartOwner();
  dead->Signal(SIGKILL);
  dead->Wait();
  ASSERT_TRUE(std::filesystem::exists(SocketPath()));  // left behind

  auto owner = StartOwner();
  auto second = Activate({"--protocol", "korvo://after"});
  EXPECT_EQ(second->Wait(), 0);
  // Kind 4 is the Protocol kind, which carries its uri.
  EXPECT_TRUE(owner->WaitForErr("korvo: activation received (Protocol): {\"kind\":4,\"uri\":\"korvo://after\"}"))
      << owner->Err();
}

TEST_F(KorvoProcessTest, AMalformedMessageIsDroppedAndTheOwnerGoesOn) {
  auto owner = StartOwner({{"KORVO_DIAGNOSTICS", "1"}});
  // A raw client writes one frame directly: a four-byte length, low byte first, then the payload.
  // Here the length is 8, matching the eight bytes of text that follow.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", SocketPath().c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  const std::uint8_t garbage[] = {8, 0, 0, 0, 'n', 'o', 't', ' ', 'o', 'u', 'r', 's'};
  ASSERT_EQ(::send(fd, garbage, sizeof(garbage), MSG_NOSIGNAL), static_cast<ssize_t>(sizeof(garbage)));
  std::uint8_t ack[4];
  // With MSG_WAITALL, recv returns 0 only on an orderly close before the four acknowledgement
  // bytes arrive.
  EXPECT_EQ(::recv(fd, ack, sizeof(ack), MSG_WAITALL), 0);  // closed without an acknowledgement
  ::close(fd);
  EXPECT_TRUE(owner->WaitForErr("AppInstance: dropped a malformed activation message: no activation message"))
      << owner->Err();

  // A valid activation after the malformed one shows the owner kept listening.
  auto second = Activate({"--toast", "still here"});
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(
      owner->WaitForErr("korvo: activation received (ToastNotification): {\"kind\":1010,\"argument\":\"still here\"}"));
  const std::string err = owner->Err();
  // Since the toast line was found, equal first and last positions mean exactly one "activation
  // received"; the malformed message produced none.
  EXPECT_EQ(err.find("activation received"), err.rfind("activation received")) << err;  // only the valid one
}

TEST_F(KorvoProcessTest, AConnectionFromAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  auto owner = StartOwner({{"KORVO_DIAGNOSTICS", "1"}});
  // The payload is well formed and carries the right key, so a refusal can only come from the
  // peer's identity.
  const auto payload =
      EncodeActivationMessage(kKey, *MakeProtocolActivation(std::make_shared<Uri>(L"korvo://intruder")));
  // The three low bytes of the payload size are sent low byte first, and the fourth byte is 0. A
  // 300-byte payload, for example, gives {44, 1, 0, 0}.
  std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(payload.size()),
                                     static_cast<std::uint8_t>(payload.size() >> 8),
                                     static_cast<std::uint8_t>(payload.size() >> 16), 0};
  frame.insert(frame.end(), payload.begin(), payload.end());
  const std::string path = SocketPath().string();

  // The child takes another identity, so the owner sees a different peer uid on the same socket.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another user (nobody) who can still reach the socket file: the peer's identity is what counts.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 0) != 0) _exit(10);
    ::setfsuid(0);
    // The child exits 10 when it cannot change identity, 11 when it cannot connect, 12 on an
    // acknowledgement and 0 on a refusal, so the parent's check tells the failures apart.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) _exit(11);
    ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::uint8_t ack[4];
    _exit(::recv(fd, ack, sizeof(ack), MSG_WAITALL) <= 0 ? 0 : 12);  // closed (or reset) without an acknowledgement
  }
  EXPECT_EQ(testing_support::WaitChild(child), 0);
  // The owner must log the refused uid, and the intruder's link must never appear in its output.
  EXPECT_TRUE(owner->WaitForErr("AppInstance: refused a connection from uid 65534")) << owner->Err();
  owner->Signal(SIGTERM);
  EXPECT_EQ(owner->Wait(), 0);
  EXPECT_EQ(owner->Err().find("korvo://intruder"), std::string::npos);
}

// Each bad invocation must end with code 2 and exactly one stderr line: the launcher's prefix, the
// reason, then a pointer to --help.
TEST_F(KorvoProcessTest, TheLauncherRefusesWhatIsNotAnActivation) {
  // One line that says, in the launcher's own words, what was wrong and where the help is.
  const std::string kindExpects = "--kind expects a number in plain decimal digits up to 2147483647, not ";
  const std::string noVerb = "is no verb (a verb is a word such as open or play)";
  // Each pair maps launcher arguments to the reason text expected between the fixed prefix and
  // suffix.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "give exactly one of --protocol, --file, --toast and --kind"},
      {{"--protocol", "no scheme"}, "--protocol needs a URI with a scheme, as in korvo://..."},
      {{"--kind", "4"}, "kind 4 carries data: use its own option"},
      {{"--toast"}, "--toast needs ARGUMENT"},
      {{"--file"}, "--file needs VERB PATH"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--protocol", "korvo://x", "--protocol", "korvo://y"}, "--protocol is given more than once"},
      {{"--protocol", "korvo://x", "--toast", "y"}, "give exactly one of --protocol, --file, --toast and --kind"},
      {{"--protocol", "korvo://x", "extra"}, "unexpected argument extra"},
      // Only a plain decimal number is a kind: nothing else is read as one that was not meant.
      {{"--kind", "x"}, kindExpects + "\"x\""},
      {{"--kind", "0x10"}, kindExpects + "\"0x10\""},
      {{"--kind", " 5"}, kindExpects + "\" 5\""},
      {{"--kind", "5 "}, kindExpects + "\"5 \""},
      {{"--kind", "+5"}, kindExpects + "\"+5\""},
      {{"--kind", "-5"}, kindExpects + "\"-5\""},
      {{"--kind", "010"}, kindExpects + "\"010\""},
      {{"--kind", ""}, kindExpects + "\"\""},
      {{"--kind", "2147483648"}, kindExpects + "\"2147483648\""},
      {{"--kind", "99999999999999999999"}, kindExpects + "\"99999999999999999999\""},
      // The verb comes first, and at least one file after it.
      {{"--file", "open"}, "--file needs at least one file after the verb, as in: --file open film.mkv"},
      {{"--file", "film.mkv"}, "--file takes the verb first, then the files: \"film.mkv\" " + noVerb},
      {{"--file", "/media/a.mkv", "/media/b.mkv"},
       "--file takes the verb first, then the files: \"/media/a.mkv\" " + noVerb},
      {{"--file", "a film", "/media/b.mkv"}, "--file takes the verb first, then the files: \"a film\" " + noVerb},
      {{"--file", "2play", "/media/b.mkv"}, "--file takes the verb first, then the files: \"2play\" " + noVerb},
      // The user's words are quoted with every control and stray byte escaped.
      {{"--kind", "1\x1B[31m\x1B]0;x\a"}, kindExpects + "\"1\\x1B[31m\\x1B]0;x\\x07\""},
      {{"--bogus\x1B[2J"}, "unknown option --bogus\\x1B[2J"},
      {{"--protocol", "korvo://x", "extra\xC2\x9B\xFF"}, "unexpected argument extra\\xC2\\x9B\\xFF"},
      {{"--file", "op\x1B]0;x\a", "/media/b.mkv"},
       "--file takes the verb first, then the files: \"op\\x1B]0;x\\x07\" " + noVerb},
  };
  for (const auto& [args, text] : cases) {
    auto run = Activate(args);
    EXPECT_EQ(run->Wait(), 2) << text;
    EXPECT_EQ(run->Err(), "korvo-activate: " + text + " (korvo-activate --help shows the usage)\n");
  }
  // --help is not an error: it ends with 0 and prints the usage on stdout.
  auto help = Activate({"--help"});
  EXPECT_EQ(help->Wait(), 0);
  EXPECT_NE(help->Out().find("--protocol URI"), std::string::npos) << help->Out();
  EXPECT_NE(help->Out().find("--file VERB PATH ..."), std::string::npos) << help->Out();

  // A kind near 2^64 once wrapped to -1 and started an owner.
  for (const char* description : {R"({"kind":4})", R"({"kind":18446744073709551615})"}) {
    // Both descriptions go to korvo itself through KORVO_ACTIVATION. The first gives kind 4
    // without the data that kind carries, and the second is 2^64−1, far above 2147483647. Each
    // must fail fast with E_INVALIDARG after one line saying why.
    auto bad = Korvo({}, {{"KORVO_ACTIVATION", description}});
    EXPECT_TRUE(EndedWithOneLine(*bad, 0x57));  // E_INVALIDARG's low byte, after one line that says why
    const std::string err = bad->Err();
    EXPECT_TRUE(err.starts_with("korvo: fail-fast 0x80070057: KORVO_ACTIVATION: not an activation description")) << err;
    // The fail-fast message must not include a source file name.
    EXPECT_EQ(err.find(".cpp"), std::string::npos) << err;
  }
}
