// The single-instance key on this machine: one Unix socket per key in a per-user folder of mode 0700.
// Ownership of a key is an exclusive lock on the key's lock file beside the socket, so exactly one live
// process owns it, and the kernel hands it on when the owner dies: the next process takes the key over
// and replaces the dead owner's socket. The owner accepts redirected activations on a thread of its own;
// a sender waits until the owner acknowledges receipt.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/instance/ActivationArguments.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Errors.h"

namespace pal {

// The folder of one data root's keys: $XDG_RUNTIME_DIR/korvo-instances/<DataRootTag(DataRoot())> when
// XDG_RUNTIME_DIR names an existing absolute folder, else DataRoot()/instances; both levels are created
// with mode 0700. Separate data roots are separate instances. A folder of another user, or one that is
// not a folder, is refused with HResultError(E_ACCESSDENIED); one of ours with a wider mode is narrowed
// to 0700. Throws DataRoot's error when there is no data root.
std::filesystem::path InstanceFolder();

// The name that stands for a data root among the folders of XDG_RUNTIME_DIR: a hash of its absolute,
// canonical path.
std::string DataRootTag(const std::filesystem::path& dataRoot);

// The name stem of a key's socket ("<stem>.sock") and lock file ("<stem>.lock"): a hash of the key in
// hex, so that no key text can name a path outside the folder or exceed a socket address.
std::string InstanceFileStem(std::wstring_view key);

// The ownership of one key, held while the object lives.
class KeyOwnership {
 public:
  // Null when another live process owns the key. Throws HResultError when the folder or the lock file
  // cannot be used.
  static std::unique_ptr<KeyOwnership> TryAcquire(const std::filesystem::path& folder, std::wstring_view key);
  ~KeyOwnership();
  KeyOwnership(const KeyOwnership&) = delete;
  KeyOwnership& operator=(const KeyOwnership&) = delete;

  int DirectoryFd() const { return directoryFd_; }
  const std::string& Stem() const { return stem_; }

 private:
  KeyOwnership(int directoryFd, int lockFd, std::string stem)
      : directoryFd_(directoryFd), lockFd_(lockFd), stem_(std::move(stem)) {}
  int directoryFd_;
  int lockFd_;
  std::string stem_;
};

// The process id that the key's owner wrote into its lock file, or 0 when there is none to read.
std::uint32_t ReadKeyOwnerProcessId(const std::filesystem::path& folder, std::wstring_view key);

// The owner's side. It binds the key's socket (replacing a dead owner's) and serves every connection at
// once on its own thread, so that no peer, idle or slow, delays another. Each connection must come from
// the expected uid (SO_PEERCRED) and carry one bounded, valid message for this key within the receive
// limit, counted from its acceptance to its last byte; anything else is dropped with a debugger line. A
// valid one goes, in order of receipt, to the receiver on the listener's delivery thread, which answers
// its sender (the sender still waits): S_OK when it takes the activation, or a failure code. A taken
// activation counts as received only once that answer is written: then a status line goes to standard
// error (when asked for), and the receiver acts on it. Time is the process clock's.
class ActivationListener {
 public:
  // Answers the sender and says whether the answer was written; false: the sender has left, and an
  // activation answered S_OK must then not be acted on.
  using Answer = std::function<bool(HRESULT)>;
  // A receiver that returns without answering drops the activation; its sender sees the connection close.
  using Receiver = std::function<void(std::shared_ptr<AppActivationArguments>, const Answer& answer)>;
  struct Options {
    uid_t expectedPeerUid;
    std::chrono::milliseconds receiveTimeout{5000};  // for the whole message, whatever the sender's pace
    bool printStatusLines = true;
  };
  static Options DefaultOptions();

  // Throws HResultError when the socket cannot be bound.
  ActivationListener(std::unique_ptr<KeyOwnership> ownership, std::wstring key, Receiver receiver, Options options);
  // Stops accepting, drops what was not delivered yet and releases the key (the process's own listener
  // is never destroyed). A receiver that waits must have been told to stop first.
  ~ActivationListener();
  ActivationListener(const ActivationListener&) = delete;
  ActivationListener& operator=(const ActivationListener&) = delete;

 private:
  struct Connection;
  struct Deliveries;

  void Run();
  void Accept(std::vector<Connection>& connections);
  // False once the connection is done with (answered or dropped).
  bool Read(Connection& connection);
  // Hands a complete message to the delivery thread (or drops it).
  void Queue(Connection& connection);
  void Deliver();

  std::unique_ptr<KeyOwnership> ownership_;
  std::wstring key_;
  Receiver receiver_;
  Options options_;
  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<Deliveries> deliveries_;
  std::unique_ptr<ClockWaker> clockWaker_;
  std::thread thread_;
  std::thread deliveryThread_;
};

// The sender's side: delivers one activation to the key's owner and returns once the owner has taken
// it. Throws HResultError when there is no owner to reach, the owner drops the message or the connection
// breaks (RPC_E_DISCONNECTED), or the owner answers with a failure (that code). Blocks; call it off the
// UI thread.
void SendActivationToKeyOwner(const std::filesystem::path& folder, std::wstring_view key,
                              const AppActivationArguments& arguments);

}  // namespace pal
