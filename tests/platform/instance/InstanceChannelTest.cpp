// The single-instance channel with real sockets in a temporary folder: ownership, receipt, refusal of
// other users and of malformed messages, takeover of a dead owner's socket, and the application instance
// on top of it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "app_host/InstanceKey.h"
#include "platform/async/ThreadPool.h"
#include "platform/instance/ActivationWire.h"
#include "platform/instance/AppInstance.h"
#include "platform/instance/InstanceChannel.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/Text.h"
#include "support/HangBound.h"
#include "support/TempDataRoot.h"

using namespace pal;

namespace {

// Each test here works in its own temporary folder, so using the application's real key does not
// meet another process.
constexpr const wchar_t* kKey = AppCommon::kSingleInstanceKey;

// Activations that a listener received, and on which thread.
class Inbox {
 public:
  // The activation is recorded only after answer(S_OK) succeeds, so anything in the inbox has also
  // been acknowledged to its sender.
  ActivationListener::Receiver Receiver() {
    return [this](std::shared_ptr<AppActivationArguments> args, const ActivationListener::Answer& answer) {
      if (!answer(S_OK)) return;
      std::lock_guard lock(mutex_);
      received_.push_back(DescribeActivation(*args));
      threads_.push_back(std::this_thread::get_id());
      cv_.notify_all();
    };
  }
  // Waits (with a generous real-time bound) until count activations have arrived.
  std::vector<std::string> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The wait ends when count activations have arrived or the bound passes; the caller compares
    // what came back, so a missing activation fails the test instead of hanging it.
    cv_.wait_for(lock, testing_support::kHangBound, [&] { return received_.size() >= count; });
    return received_;
  }
  // Returns a copy taken under the lock, because the listener's threads may still be appending.
  std::vector<std::string> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  // cv_ is notified on each arrival; WaitFor is its only waiter.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> received_;     // guarded by mutex_
  std::vector<std::thread::id> threads_;  // guarded by mutex_
};

class InstanceChannelTest : public ::testing::Test {
 protected:
  // Takes the key in folder_ and starts a listener on it. If the key is already owned the test
  // fails and null is returned.
  std::unique_ptr<ActivationListener> Listen(Inbox& inbox, ActivationListener::Options options) {
    auto ownership = KeyOwnership::TryAcquire(folder_, kKey);
    EXPECT_TRUE(ownership);
    if (!ownership) return nullptr;
    // Status lines are turned off here for every test, whatever options the caller passes.
    options.printStatusLines = false;
    return std::make_unique<ActivationListener>(std::move(ownership), kKey, inbox.Receiver(), options);
  }

  // The socket is named by the key's hashed stem, not by the key itself.
  std::filesystem::path SocketPath() const { return folder_ / (InstanceFileStem(kKey) + ".sock"); }

  // A raw connection to the key's socket.
  int Connect() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts the path off at the size of sun_path; when connect fails the EXPECT prints the
    // path, but the descriptor is returned all the same.
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", SocketPath().c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << SocketPath();
    return fd;
  }

  // length is written separately from the payload, so a frame can claim a length that its bytes do
  // not have.
  static std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& payload, std::uint32_t length) {
    std::vector<std::uint8_t> frame;
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
  }

  // Sends raw bytes and answers whether the owner acknowledged them (false: it closed the connection).
  bool SendRaw(const std::vector<std::uint8_t>& bytes) const {
    // MSG_NOSIGNAL turns a write to a connection the owner has closed into an error instead of
    // SIGPIPE. The write side is then shut, so the owner sees the end of input after these bytes.
    const int fd = Connect();
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::shutdown(fd, SHUT_WR);
    std::uint8_t ack[4];
    // MSG_WAITALL waits for all four acknowledgement bytes or for the close; fewer than four means
    // the owner dropped the connection without acknowledging.
    const ssize_t n = ::recv(fd, ack, sizeof(ack), MSG_WAITALL);
    ::close(fd);
    return n == 4;
  }

  // root_ is made afresh for each test, and folder_ lies inside it.
  testing_support::TempDataRoot root_{testing_support::TempDataRoot::Runtime::Own};
  std::filesystem::path folder_ = root_.Path() / "instances";
};

}  // namespace

// Five kinds, sent one after another, must arrive in the order they were sent and be described the
// same way.
TEST_F(InstanceChannelTest, OwnerReceivesEachActivationOnItsOwnThreadAfterAcknowledging) {
  Inbox inbox;
  auto listener = Listen(inbox, ActivationListener::DefaultOptions());
  const std::vector<std::shared_ptr<AppActivationArguments>> sent = {
      MakeLaunchActivation(LR"(korvo "https://example.com/a b")"),
      MakeProtocolActivation(std::make_shared<Uri>(L"korvo://title/42")),
      MakeFileActivation(L"open", {L"/a.mkv", L"/b c.mp4"}),
      MakeToastActivation(L"action=x;dict={}"),
      MakeOtherActivation(static_cast<ExtendedActivationKind>(1)),
  };
  std::vector<std::string> expected;
  for (const auto& args : sent) {
    SendActivationToKeyOwner(folder_, kKey, *args);
    expected.push_back(DescribeActivation(*args));
  }
  EXPECT_EQ(inbox.WaitFor(sent.size()), expected);
  // None of them may be delivered on the test's own thread.
  for (auto id : inbox.Threads()) EXPECT_NE(id, std::this_thread::get_id());
}

// While first is held, the same key cannot be taken but another key can. The owner's process id
// can be read back as this process, and dropping first frees the key.
TEST_F(InstanceChannelTest, OneOwnerPerKeyAndTheKeyPassesOnWhenItIsGiven) {
  auto first = KeyOwnership::TryAcquire(folder_, kKey);
  ASSERT_TRUE(first);
  EXPECT_FALSE(KeyOwnership::TryAcquire(folder_, kKey));
  EXPECT_TRUE(KeyOwnership::TryAcquire(folder_, L"another key"));
  EXPECT_EQ(ReadKeyOwnerProcessId(folder_, kKey), static_cast<std::uint32_t>(::getpid()));
  first.reset();
  EXPECT_TRUE(KeyOwnership::TryAcquire(folder_, kKey));
}

TEST_F(InstanceChannelTest, ADeadOwnersSocketIsReplaced) {
  // What a dead owner leaves: a socket file nobody listens on.
  ASSERT_FALSE(KeyOwnership::TryAcquire(folder_, kKey) == nullptr);  // creates the folder
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", SocketPath().c_str());
  // Bound but never listened on, and then closed: the socket file stays, and connecting to it is
  // refused.
  ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(stale);
  // With nobody listening, the send throws instead of waiting.
  EXPECT_THROW(SendActivationToKeyOwner(folder_, kKey, *MakeLaunchActivation(L"korvo")), HResultError);

  Inbox inbox;
  // A new owner must take the key although the stale socket file is still there, and then receive
  // on it.
  auto listener = Listen(inbox, ActivationListener::DefaultOptions());
  SendActivationToKeyOwner(folder_, kKey, *MakeLaunchActivation(L"korvo x"));
  EXPECT_EQ(inbox.WaitFor(1).size(), 1u);
}

TEST_F(InstanceChannelTest, AConnectionFromAnotherUidIsRefused) {
  DiagnosticsCapture capture;
  Inbox inbox;
  auto options = ActivationListener::DefaultOptions();
  // Setting the expected uid one above the real one makes this process's own connection count as
  // another user's.
  options.expectedPeerUid = ::geteuid() + 1;  // as if this process were another user
  auto listener = Listen(inbox, options);
  try {
    SendActivationToKeyOwner(folder_, kKey, *MakeLaunchActivation(L"korvo"));
    ADD_FAILURE() << "the redirect completed";
  } catch (const HResultError& e) {
    // The owner drops the connection without acknowledging, so the sender sees RPC_E_DISCONNECTED.
    EXPECT_EQ(e.code(), RPC_E_DISCONNECTED);
  }
  // The listener is destroyed first, so nothing can arrive after the checks below.
  listener.reset();
  EXPECT_TRUE(inbox.Received().empty());
  const auto lines = capture.DebugOutput();
  ASSERT_EQ(lines.size(), 1u);
  // The one log line names the uid that really connected.
  EXPECT_NE(lines[0].find(L"refused a connection from uid " + std::to_wstring(::geteuid())), std::wstring::npos);
}

// Each malformed frame must be closed without acknowledgement and logged in exactly one line, and
// a proper send that follows must still complete, which shows the owner is still serving.
TEST_F(InstanceChannelTest, MalformedMessagesAreDroppedAndTheOwnerGoesOn) {
  DiagnosticsCapture capture;
  Inbox inbox;
  auto listener = Listen(inbox, ActivationListener::DefaultOptions());
  const auto valid = EncodeActivationMessage(kKey, *MakeProtocolActivation(std::make_shared<Uri>(L"korvo://x")));
  // otherKey is well formed but names another key.
  const auto otherKey = EncodeActivationMessage(L"Other-key", *MakeLaunchActivation(L"korvo"));
  auto garbage = valid;
  // garbage is valid with the first byte of its signature changed.
  garbage[0] = 'X';
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const wchar_t* line;
  } cases[] = {
      {"zero length", Frame({}, 0), L"length 0 out of bounds"},
      {"length over the bound", Frame({}, static_cast<std::uint32_t>(kMaxActivationMessageBytes + 1)),
       L"out of bounds"},
      {"shorter than its length", Frame(valid, static_cast<std::uint32_t>(valid.size() + 10)), L"truncated"},
      {"not a message", Frame(garbage, static_cast<std::uint32_t>(garbage.size())), L"wrong signature"},
      {"another key", Frame(otherKey, static_cast<std::uint32_t>(otherKey.size())), L"for another key"},
      {"no complete header", {1, 0}, L"no complete message"},
  };
  for (const auto& c : cases) {
    capture.Clear();
    EXPECT_FALSE(SendRaw(c.bytes)) << c.what;
    SendActivationToKeyOwner(folder_, kKey, *MakeLaunchActivation(L"korvo after"));  // the owner is still there
    const auto lines = capture.DebugOutput();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find(c.line), std::wstring::npos) << c.what << ": " << ToUtf8(lines[0]);
  }
  EXPECT_TRUE(SendRaw(Frame(valid, static_cast<std::uint32_t>(valid.size()))));
  // The six sends made between the cases and the last valid frame make seven activations, with the
  // protocol activation last.
  const auto received = inbox.WaitFor(std::size(cases) + 1);
  ASSERT_EQ(received.size(), std::size(cases) + 1);
  EXPECT_EQ(received.back(), R"({"kind":4,"uri":"korvo://x"})");
}

TEST_F(InstanceChannelTest, TheFolderIsPrivateAndNoKeyLeavesIt) {
  // The folder is made beforehand with mode 0755, so InstanceFolder must tighten what it finds as
  // well as create it.
  std::filesystem::create_directory(root_.RuntimeFolder() / "korvo-instances");
  ::chmod((root_.RuntimeFolder() / "korvo-instances").c_str(), 0755);
  // The folder is korvo-instances in the runtime folder, then the data root's tag, and both levels
  // must end up with mode 0700.
  const auto folder = InstanceFolder();
  EXPECT_EQ(folder, root_.RuntimeFolder() / "korvo-instances" / DataRootTag(DataRoot()));
  for (const auto& level : {folder.parent_path(), folder}) {
    struct stat st {};
    ASSERT_EQ(::stat(level.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << level;
  }
  // Only root can give the folder to another user. InstanceFolder must then refuse it with
  // E_ACCESSDENIED instead of using it.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.parent_path().c_str(), 65534, 65534), 0);
    try {
      InstanceFolder();
      ADD_FAILURE() << "accepted another user's folder";
    } catch (const HResultError& e) {
      EXPECT_EQ(e.code(), E_ACCESSDENIED);
    }
  }

  // Keys with separators, path climbing or non-ASCII text all become "k-" followed by 16 lowercase
  // hex digits (18 characters), so no key can form a path of its own.
  for (const wchar_t* key : {L"../../etc/passwd", L"a/b", L"\U0001F3AC", AppCommon::kSingleInstanceKey}) {
    const std::string stem = InstanceFileStem(key);
    EXPECT_EQ(stem.size(), 18u);
    EXPECT_EQ(stem.rfind("k-", 0), 0u);
    EXPECT_EQ(stem.find_first_not_of("0123456789abcdef", 2), std::string::npos) << stem;
  }
  // Even one-letter keys get different stems.
  EXPECT_NE(InstanceFileStem(L"a"), InstanceFileStem(L"b"));
}

TEST_F(InstanceChannelTest, AppInstanceOwnsOrRedirects) {
  const auto folder = root_.RuntimeFolder() / "korvo-instances" / DataRootTag(DataRoot());

  {
    // The first call registers this process as the key's owner. Asking again for the same key
    // gives back the same object, and asking for another key throws.
    auto current = AppInstance::FindOrRegisterForKey(L"Key-A");
    ASSERT_TRUE(current->IsCurrent());
    EXPECT_EQ(current, AppInstance::GetCurrent());
    EXPECT_EQ(current->Key(), L"Key-A");
    EXPECT_EQ(AppInstance::FindOrRegisterForKey(L"Key-A"), current);
    EXPECT_THROW(AppInstance::FindOrRegisterForKey(L"Key-B"), HResultError);

    std::mutex m;
    std::condition_variable cv;
    ObjectPtr sender;
    std::string received;
    std::thread::id raisedOn;
    // The handler runs on a thread other than the test's and is passed current as its sender.
    current->Activated([&](ObjectPtr s, std::shared_ptr<AppActivationArguments> args) {
      std::lock_guard lock(m);
      sender = s;
      received = DescribeActivation(*args);
      raisedOn = std::this_thread::get_id();
      cv.notify_all();
    });
    SendActivationToKeyOwner(folder, L"Key-A", *MakeToastActivation(L"t"));
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, testing_support::kHangBound, [&] { return !received.empty(); }));
    // A toast activation is described with kind 1010 and its argument.
    EXPECT_EQ(received, R"({"kind":1010,"argument":"t"})");
    EXPECT_EQ(sender, current);
    EXPECT_NE(raisedOn, std::this_thread::get_id());
  }
  // Clears the registration so that the next part can register again in the same process.
  ResetAppInstanceForTesting();

  // Another owner holds Key-C: the instance stands for it, and a redirect completes on its receipt.
  Inbox inbox;
  // Key-C is taken directly by a listener, so the AppInstance for it is not current and reports
  // this process as its owner.
  auto listener = std::make_unique<ActivationListener>(KeyOwnership::TryAcquire(folder, L"Key-C"), L"Key-C",
                                                       inbox.Receiver(), ActivationListener::DefaultOptions());
  auto other = AppInstance::FindOrRegisterForKey(L"Key-C");
  EXPECT_FALSE(other->IsCurrent());
  EXPECT_EQ(other->ProcessId(), static_cast<std::uint32_t>(::getpid()));
  // get() returns only after the owner has acknowledged the activation.
  other->RedirectActivationToAsync(MakeProtocolActivation(std::make_shared<Uri>(L"korvo://y"))).get();
  EXPECT_EQ(inbox.WaitFor(1), std::vector<std::string>{R"({"kind":4,"uri":"korvo://y"})"});
  // Asked on a pool thread, the redirect is made there and then.
  std::promise<AsyncStatus> onPool;
  // Status() is read as soon as the call returns, so it must already be Completed there.
  ThreadPool::Submit([&] {
    onPool.set_value(
        other->RedirectActivationToAsync(MakeProtocolActivation(std::make_shared<Uri>(L"korvo://z"))).Status());
  });
  EXPECT_EQ(onPool.get_future().get(), AsyncStatus::Completed);
  EXPECT_EQ(inbox.WaitFor(2).back(), R"({"kind":4,"uri":"korvo://z"})");

  // Without an owner, the redirect fails.
  listener.reset();
  // With the listener gone nobody owns Key-C, and get() throws.
  EXPECT_THROW(other->RedirectActivationToAsync(MakeLaunchActivation(L"korvo")).get(), HResultError);
  ResetAppInstanceForTesting();
}

// The two idle connections send nothing the owner can finish: the second sends only two bytes of a
// length. The send on the third connection must still be served.
TEST_F(InstanceChannelTest, IdlePeersDoNotDelayAnother) {
  // The clock stands still, so the idle peers' time never runs out: served one after the other, the send
  // would wait for ever, and only the hang guard would end it.
  auto clock = std::make_shared<ManualClock>();
  ScopedClock scopedClock(clock);
  Inbox inbox;
  auto listener = Listen(inbox, ActivationListener::DefaultOptions());
  const int idle[] = {Connect(), Connect()};
  const std::uint8_t partial[] = {40, 0};
  ASSERT_EQ(::send(idle[1], partial, sizeof(partial), MSG_NOSIGNAL), 2);
  auto sent = std::async(std::launch::async, [&] {
    SendActivationToKeyOwner(folder_, kKey, *MakeProtocolActivation(std::make_shared<Uri>(L"korvo://now")));
  });
  const bool served = sent.wait_for(testing_support::kHangBound) == std::future_status::ready;
  // The descriptors are closed before the assertion, so that a failure does not leave a listener
  // held up.
  for (int fd : idle) ::close(fd);  // so that a listener held up by them lets the send go and the test end
  ASSERT_TRUE(served) << "the idle peers held the send up";
  sent.get();
  EXPECT_EQ(inbox.WaitFor(1), std::vector<std::string>{R"({"kind":4,"uri":"korvo://now"})"});
}

// The owner's limit (5 s, as the comment below says) counts from the start of a message, not from
// its last read.
TEST_F(InstanceChannelTest, TheTimeLimitCoversTheWholeMessageNotEachRead) {
  auto clock = std::make_shared<ManualClock>();
  ScopedClock scopedClock(clock);
  DiagnosticsCapture capture;
  Inbox inbox;
  auto listener = Listen(inbox, ActivationListener::DefaultOptions());  // 5 s
  const int trickle = Connect();
  // A safety bound in real time, never reached when the owner acts.
  timeval bound{testing_support::kHangBound.count(), 0};
  ::setsockopt(trickle, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
  // sync sends a whole activation and returns on its acknowledgement; the owner has by then taken
  // up the trickling connection, which was made earlier.
  const auto sync = [&] { SendActivationToKeyOwner(folder_, kKey, *MakeLaunchActivation(L"korvo sync")); };
  // poll with zero timeout asks, without waiting, whether the owner has closed or answered.
  const auto closedByOwner = [&] {
    pollfd p{trickle, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  };
  // One byte now and one after 4 s: each read comes in time, the message does not.
  const std::uint8_t byte = 20;
  ASSERT_EQ(::send(trickle, &byte, 1, MSG_NOSIGNAL), 1);
  sync();  // the owner has accepted the trickling connection before the clock moves
  // At 4 s the message is still within its limit, so the second byte is read and the connection
  // stays open.
  clock->Advance(Milliseconds(4'000));
  ASSERT_EQ(::send(trickle, &byte, 1, MSG_NOSIGNAL), 1);
  sync();
  EXPECT_FALSE(closedByOwner());
  // This makes 5 s in all since the first byte, which reaches the limit for the whole message.
  clock->Advance(Milliseconds(1'000));
  std::uint8_t answer[4];
  // recv returning 0 means the owner closed without sending an acknowledgement.
  EXPECT_EQ(::recv(trickle, answer, sizeof(answer), MSG_WAITALL), 0);  // closed, no acknowledgement
  ::close(trickle);
  // The trickled bytes never became an activation.
  EXPECT_EQ(inbox.WaitFor(2).size(), 2u);  // only the two syncs
  bool reported = false;
  for (const auto& line : capture.DebugOutput())
    reported |= line.find(L"no complete message in time") != std::wstring::npos;
  EXPECT_TRUE(reported);
}

TEST_F(InstanceChannelTest, TheOwnerTakesActivationsOnlyWhileAHandlerListensAndSaysWhenItIsClosing) {
  const auto folder = root_.RuntimeFolder() / "korvo-instances" / DataRootTag(DataRoot());
  const auto send = [&](const wchar_t* key, const wchar_t* uri) {
    SendActivationToKeyOwner(folder, key, *MakeProtocolActivation(std::make_shared<Uri>(uri)));
  };

  // Before any handler is added, the owner keeps the sender waiting instead of refusing it.
  auto current = AppInstance::FindOrRegisterForKey(L"Key-D");
  // Before the first handler, the sender waits unanswered; the handler then receives it.
  auto early = std::async(std::launch::async, [&] { send(L"Key-D", L"korvo://early"); });
  EXPECT_EQ(early.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  Inbox inbox;
  const auto take = inbox.Receiver();
  // The handler forwards to the inbox with an answer that always succeeds, so the inbox records
  // every activation.
  const auto token = current->Activated([&](ObjectPtr, std::shared_ptr<AppActivationArguments> args) {
    take(std::move(args), [](HRESULT) { return true; });
  });
  ASSERT_EQ(early.wait_for(testing_support::kHangBound), std::future_status::ready);
  early.get();
  send(L"Key-D", L"korvo://taken");
  EXPECT_EQ(inbox.WaitFor(2),
            (std::vector<std::string>{R"({"kind":4,"uri":"korvo://early"})", R"({"kind":4,"uri":"korvo://taken"})"}));
  // Without a handler any more, the owner is closing: it says so and keeps nothing.
  current->Activated(token);
  // Once the only handler has been removed, a send is refused with kInstanceClosing and is not
  // delivered.
  try {
    send(L"Key-D", L"korvo://late");
    ADD_FAILURE() << "a closing owner took the activation";
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), kInstanceClosing);
  }
  EXPECT_EQ(inbox.Received().size(), 2u);
  current.reset();
  ResetAppInstanceForTesting();

  // An application that ends before its first handler answers its waiting sender, and every later one,
  // that it is closing: nobody is left to think that the owner merely went away.
  AppInstance::FindOrRegisterForKey(L"Key-E");
  // An application that never adds a handler keeps the sender waiting until EndActivationIntake.
  auto stranded = std::async(std::launch::async, [&] { send(L"Key-E", L"korvo://stranded"); });
  EXPECT_EQ(stranded.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Ending intake answers the waiting sender with kInstanceClosing.
  EndActivationIntake();
  try {
    stranded.get();
    ADD_FAILURE() << "the redirect completed";
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), kInstanceClosing);
  }
  // A handler added after the end is never called, and later sends are still refused with
  // kInstanceClosing.
  AppInstance::GetCurrent()->Activated([](ObjectPtr, std::shared_ptr<AppActivationArguments>) {
    ADD_FAILURE() << "an ended application was handed an activation";
  });
  try {
    send(L"Key-E", L"korvo://after/the/end");
    ADD_FAILURE() << "the redirect completed";
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), kInstanceClosing);
  }
  ResetAppInstanceForTesting();
}

// Removing a handler while an activation it has taken is running waits until that call returns,
// unless the handler removes itself.
TEST_F(InstanceChannelTest, ARemovalReturnsOnlyOnceTheHandlerCallOfAnActivationAlreadyTakenHasReturned) {
  const auto folder = root_.RuntimeFolder() / "korvo-instances" / DataRootTag(DataRoot());
  auto current = AppInstance::FindOrRegisterForKey(L"Key-F");
  std::promise<void> entered;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> handedOn{false};
  // The handler signals that it has started, then blocks until release, and sets handedOn just
  // before it returns.
  const auto token = current->Activated([&](ObjectPtr, std::shared_ptr<AppActivationArguments>) {
    entered.set_value();
    released.wait();
    handedOn = true;
  });
  // The sender has its S_OK before the handler runs.
  SendActivationToKeyOwner(folder, L"Key-F", *MakeProtocolActivation(std::make_shared<Uri>(L"korvo://taken")));
  ASSERT_EQ(entered.get_future().wait_for(testing_support::kHangBound), std::future_status::ready);
  auto removal = std::async(std::launch::async, [&] {
    current->Activated(token);
    return handedOn.load();
  });
  // The removal must still be waiting 50 ms on, while the handler is blocked.
  EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  ASSERT_EQ(removal.wait_for(testing_support::kHangBound), std::future_status::ready);
  // true shows the removal returned only after the handler had finished.
  EXPECT_TRUE(removal.get());

  // A handler that removes itself is not waited for: that would be waiting for itself.
  std::promise<void> removedItself;
  // The token is kept in a shared_ptr because the handler captures it before Activated returns it;
  // the handler reads it only once it has been assigned.
  auto self = std::make_shared<EventToken>();
  *self = current->Activated([&, self](ObjectPtr, std::shared_ptr<AppActivationArguments>) {
    current->Activated(*self);
    removedItself.set_value();
  });
  SendActivationToKeyOwner(folder, L"Key-F", *MakeProtocolActivation(std::make_shared<Uri>(L"korvo://self")));
  // Removing itself from inside its own call must return, or the promise would never be set.
  EXPECT_EQ(removedItself.get_future().wait_for(testing_support::kHangBound), std::future_status::ready);
  current.reset();
  // The instance is dropped before the reset, so no reference to the registration outlives it.
  ResetAppInstanceForTesting();
}
