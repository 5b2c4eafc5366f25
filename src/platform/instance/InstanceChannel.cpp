#include "platform/instance/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/instance/ActivationWire.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

// FNV-1a, 64 bits: names the instance files; the names need no secrecy, only few collisions.
struct Fnv1a {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  void Add(std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
};

constexpr DWORD ERROR_CONNECTION_REFUSED = 1225;

HRESULT HrFromErrno(int error) {
  switch (error) {
    case ENOENT: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case EACCES:
    case EPERM: return E_ACCESSDENIED;
    case ECONNREFUSED: return HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED);
    case ENOMEM: return E_OUTOFMEMORY;
    default: return E_FAIL;
  }
}

[[noreturn]] void ThrowErrno(const std::string& what, int error = errno) {
  throw HResultError(HrFromErrno(error), FromUtf8(fmt::format("{}: {}", what, std::strerror(error))));
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The address of a file in an open folder, through the folder's descriptor: short whatever the folder's
// path, and bound to the folder that was checked.
sockaddr_un AddressIn(int directoryFd, const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "/proc/self/fd/%d/%s", directoryFd, name.c_str());
  return address;
}

int OpenCheckedFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno("cannot create " + folder.string());
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) ThrowErrno("cannot open the instance folder " + folder.string());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    throw HResultError(E_ACCESSDENIED, FromUtf8("the instance folder " + folder.string() + " is not this user's"));
  }
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowErrno("cannot restrict the instance folder " + folder.string(), error);
  }
  return fd;
}

bool ReadAll(int fd, void* buffer, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void PutU32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return v;
}

void Debug(const std::string& text) { OutputDebugStringW(FromUtf8("AppInstance: " + text)); }

// Ownership is an open-file-description lock on the whole lock file: held per open file (so two
// openings in one process exclude each other too), dropped by the kernel when the owner dies, and
// testable without taking it.
flock WholeFile(short type) {
  flock whole{};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return whole;
}

// Whether a live process holds the key, asked without taking the lock (taking it, even shared, could
// make a starting owner believe that someone else owns the key).
bool KeyHasOwner(int directoryFd, const std::string& stem) {
  const int fd = ::openat(directoryFd, (stem + ".lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  flock probe = WholeFile(F_WRLCK);
  const bool owned = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return owned;
}

}  // namespace

std::string DataRootTag(const std::filesystem::path& dataRoot) {
  std::error_code ec;
  auto path = std::filesystem::absolute(dataRoot, ec);
  if (auto canonical = std::filesystem::weakly_canonical(path, ec); !ec) path = std::move(canonical);
  Fnv1a fnv;
  for (const char byte : path.string()) fnv.Add(static_cast<std::uint8_t>(byte));
  return fmt::format("r-{:016x}", fnv.hash);
}

std::filesystem::path InstanceFolder() {
  const auto dataRoot = DataRoot();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  std::filesystem::path folder;
  if (runtime != nullptr && runtime[0] == '/' && std::filesystem::is_directory(runtime, ec)) {
    const auto shared = std::filesystem::path(runtime) / "korvo-instances";
    int fd = OpenCheckedFolder(shared);
    CloseFd(fd);
    folder = shared / DataRootTag(dataRoot);
  } else {
    folder = dataRoot / "instances";
  }
  int fd = OpenCheckedFolder(folder);
  CloseFd(fd);
  return folder;
}

std::string InstanceFileStem(std::wstring_view key) {
  // Over the key's UTF-16 units; the key itself travels in every message and is compared by the owner,
  // so a colliding key is refused rather than confused with ours.
  Fnv1a fnv;
  for (char16_t unit : ToUtf16(key))
    for (int shift : {0, 8}) fnv.Add(static_cast<std::uint8_t>(unit >> shift));
  return fmt::format("k-{:016x}", fnv.hash);
}

std::unique_ptr<KeyOwnership> KeyOwnership::TryAcquire(const std::filesystem::path& folder, std::wstring_view key) {
  int directoryFd = OpenCheckedFolder(folder);
  const std::string stem = InstanceFileStem(key);
  int lockFd = ::openat(directoryFd, (stem + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd < 0) {
    const int error = errno;
    CloseFd(directoryFd);
    ThrowErrno("cannot open the key's lock file in " + folder.string(), error);
  }
  flock whole = WholeFile(F_WRLCK);
  int rc;
  do rc = ::fcntl(lockFd, F_OFD_SETLK, &whole);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    CloseFd(lockFd);
    CloseFd(directoryFd);
    if (error == EAGAIN || error == EACCES) return nullptr;
    ThrowErrno("cannot lock the key's lock file", error);
  }
  // Who owns the key, for AppInstance::ProcessId of the other processes.
  const std::string pid = std::to_string(::getpid());
  if (::ftruncate(lockFd, 0) != 0 || ::pwrite(lockFd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    Debug("cannot record the owner's process id in the lock file");
  return std::unique_ptr<KeyOwnership>(new KeyOwnership(directoryFd, lockFd, stem));
}

KeyOwnership::~KeyOwnership() {
  CloseFd(lockFd_);  // releases the ownership
  CloseFd(directoryFd_);
}

std::uint32_t ReadKeyOwnerProcessId(const std::filesystem::path& folder, std::wstring_view key) {
  const auto path = folder / (InstanceFileStem(key) + ".lock");
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[16] = {};
  const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const unsigned long pid = std::strtoul(text, &end, 10);
  return end != text && pid <= 0xFFFFFFFFul ? static_cast<std::uint32_t>(pid) : 0;
}

// A connection being read: the frame's header, then its payload, all before the deadline.
struct ActivationListener::Connection {
  int fd = -1;
  SteadyTime deadline;
  std::vector<std::uint8_t> bytes;  // what has arrived of the frame so far
  std::size_t expected = 4;         // the header's length, then the whole frame's
};

// Valid activations waiting for the receiver, in order of receipt, each with its sender's connection,
// which is answered from the delivery thread.
struct ActivationListener::Deliveries {
  struct Waiting {
    int fd;
    std::shared_ptr<AppActivationArguments> arguments;
  };
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Waiting> queue;  // guarded by mutex
  bool stop = false;          // guarded by mutex
};

namespace {

// A same-user peer can open connections faster than their limit ends them: beyond this many, the oldest
// is dropped, so a newcomer is always heard.
constexpr std::size_t kMaxOpenConnections = 64;
// Activations that the receiver has not answered yet; beyond this, a message is dropped unanswered, so
// its sender learns that it was not taken.
constexpr std::size_t kMaxWaitingDeliveries = 256;

void Drain(int fd) {
  char buffer[64];
  while (::read(fd, buffer, sizeof(buffer)) > 0) {
  }
}

}  // namespace

ActivationListener::Options ActivationListener::DefaultOptions() {
  Options options{};
  options.expectedPeerUid = ::geteuid();
  return options;
}

ActivationListener::ActivationListener(std::unique_ptr<KeyOwnership> ownership, std::wstring key, Receiver receiver,
                                       Options options)
    : ownership_(std::move(ownership)),
      key_(std::move(key)),
      receiver_(std::move(receiver)),
      options_(options),
      deliveries_(std::make_unique<Deliveries>()) {
  const std::string socketName = ownership_->Stem() + ".sock";
  // A socket file left here belongs to a dead owner (we hold the lock): replace it.
  if (::unlinkat(ownership_->DirectoryFd(), socketName.c_str(), 0) != 0 && errno != ENOENT)
    ThrowErrno("cannot remove the previous owner's socket");
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) ThrowErrno("cannot create the key's socket");
  const sockaddr_un address = AddressIn(ownership_->DirectoryFd(), socketName);
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    const int error = errno;
    CloseFd(listenFd_);
    ThrowErrno("cannot listen on the key's socket", error);
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    CloseFd(listenFd_);
    ThrowErrno("cannot create the listener's wake-up pipe", error);
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  // A clock that jumps (a test's manual clock) may have ended a connection's time.
  clockWaker_ = std::make_unique<ClockWaker>([fd = wakeWrite_] {
    const char byte = 0;
    [[maybe_unused]] auto n = ::write(fd, &byte, 1);
  });
  thread_ = std::thread([this] { Run(); });
  deliveryThread_ = std::thread([this] { Deliver(); });
}

ActivationListener::~ActivationListener() {
  stopping_ = true;
  const char byte = 0;
  while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  {
    std::lock_guard lock(deliveries_->mutex);
    deliveries_->stop = true;
  }
  deliveries_->ready.notify_all();
  deliveryThread_.join();
  for (const auto& waiting : deliveries_->queue) ::close(waiting.fd);
  clockWaker_.reset();
  ::unlinkat(ownership_->DirectoryFd(), (ownership_->Stem() + ".sock").c_str(), 0);
  CloseFd(listenFd_);
  CloseFd(wakeRead_);
  CloseFd(wakeWrite_);
}

void ActivationListener::Run() {
  std::vector<Connection> connections;
  std::vector<pollfd> fds;
  for (;;) {
    // Connections whose time is up are dropped, whatever they have sent so far.
    const SteadyTime now = GetClock().SteadyNow();
    SteadyTime next = SteadyTime::max();
    for (auto it = connections.begin(); it != connections.end();) {
      if (now >= it->deadline) {
        Debug(it->bytes.size() < 4 ? "dropped a connection that sent no complete message in time"
                                   : "dropped a malformed activation message: truncated (not complete in time)");
        ::close(it->fd);
        it = connections.erase(it);
        continue;
      }
      next = std::min(next, it->deadline);
      ++it;
    }
    fds.assign({{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}});
    for (const auto& c : connections) fds.push_back({c.fd, POLLIN, 0});
    // A manual clock does not move by itself: its waker interrupts the wait when it is advanced.
    int timeoutMs = -1;
    if (next != SteadyTime::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(GetClock().RealTimeFor(next - now)).count();
      timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      Debug(fmt::format("the listener stops: poll failed: {}", std::strerror(errno)));
      break;
    }
    if (fds[1].revents != 0) {
      Drain(wakeRead_);
      if (stopping_) break;
    }
    // Served in the order they became readable; each read takes what is there and never waits.
    for (std::size_t i = connections.size(); i-- > 0;) {
      if (fds[2 + i].revents == 0) continue;
      if (!Read(connections[i])) {
        if (connections[i].fd >= 0) ::close(connections[i].fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    if ((fds[0].revents & POLLIN) != 0) Accept(connections);
  }
  for (auto& c : connections) ::close(c.fd);
}

void ActivationListener::Accept(std::vector<Connection>& connections) {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // nothing more waiting (or the peer has gone already)
    }
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
      Debug("refused a connection whose peer cannot be identified");
      ::close(fd);
      continue;
    }
    if (peer.uid != options_.expectedPeerUid) {
      Debug(fmt::format("refused a connection from uid {} (pid {})", peer.uid, peer.pid));
      ::close(fd);
      continue;
    }
    if (connections.size() >= kMaxOpenConnections) {
      // The oldest is the one that has had the most time; the vector is in order of acceptance.
      Debug("dropped the oldest unfinished connection: too many at once");
      ::close(connections.front().fd);
      connections.erase(connections.begin());
    }
    connections.push_back({fd, GetClock().SteadyNow() + options_.receiveTimeout, {}, 4});
  }
}

bool ActivationListener::Read(Connection& c) {
  for (;;) {
    const std::size_t before = c.bytes.size();
    c.bytes.resize(c.expected);
    const ssize_t n = ::recv(c.fd, c.bytes.data() + before, c.expected - before, MSG_DONTWAIT);
    if (n < 0) {
      c.bytes.resize(before);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    }
    if (n <= 0) {
      c.bytes.resize(before);
      Debug(c.expected == 4 ? "dropped a connection that sent no complete message"
                            : "dropped a malformed activation message: truncated");
      return false;
    }
    c.bytes.resize(before + static_cast<std::size_t>(n));
    if (c.bytes.size() < c.expected) continue;
    if (c.expected == 4) {
      const std::uint32_t length = GetU32(c.bytes.data());
      if (length == 0 || length > kMaxActivationMessageBytes) {
        Debug(fmt::format("dropped a malformed activation message: length {} out of bounds", length));
        return false;
      }
      c.expected = 4 + static_cast<std::size_t>(length);
      continue;
    }
    Queue(c);
    return false;
  }
}

void ActivationListener::Queue(Connection& c) {
  std::string reason;
  auto message = DecodeActivationMessage(std::span<const std::uint8_t>(c.bytes).subspan(4), &reason);
  if (!message) {
    Debug("dropped a malformed activation message: " + reason);
    return;
  }
  if (message->key != key_) {
    Debug("dropped an activation message for another key");
    return;
  }
  {
    std::lock_guard lock(deliveries_->mutex);
    if (deliveries_->queue.size() >= kMaxWaitingDeliveries) {
      Debug("refused an activation: too many are waiting to be delivered");
      return;
    }
    // The connection now belongs to the delivery, which answers it.
    deliveries_->queue.push_back({std::exchange(c.fd, -1), std::move(message->arguments)});
  }
  deliveries_->ready.notify_one();
}

void ActivationListener::Deliver() {
  for (;;) {
    Deliveries::Waiting waiting;
    {
      std::unique_lock lock(deliveries_->mutex);
      deliveries_->ready.wait(lock, [&] { return deliveries_->stop || !deliveries_->queue.empty(); });
      if (deliveries_->stop) return;
      waiting = std::move(deliveries_->queue.front());
      deliveries_->queue.pop_front();
    }
    const Answer answer = [&](HRESULT code) {
      std::uint8_t bytes[4];
      PutU32(bytes, static_cast<std::uint32_t>(code));
      // Never waits: the answer fits any socket buffer, and a sender that has given up (its wait ended,
      // or it was stopped) can no longer take it: its activation is lost, as it was told.
      if (::send(waiting.fd, bytes, sizeof(bytes), MSG_NOSIGNAL | MSG_DONTWAIT) !=
          static_cast<ssize_t>(sizeof(bytes))) {
        Debug("dropped an activation whose sender left before its answer");
        return false;
      }
      if (code != S_OK) {
        Debug(fmt::format("answered an activation with 0x{:08X}", static_cast<std::uint32_t>(code)));
      } else if (options_.printStatusLines) {
        const std::string line =
            fmt::format("korvo: activation received ({}): {}\n", ToUtf8(ActivationKindName(waiting.arguments->Kind())),
                        ForTerminal(DescribeActivation(*waiting.arguments)));
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
      }
      return true;
    };
    receiver_(waiting.arguments, answer);
    ::close(waiting.fd);
  }
}

void SendActivationToKeyOwner(const std::filesystem::path& folder, std::wstring_view key,
                              const AppActivationArguments& arguments) {
  const std::vector<std::uint8_t> payload = EncodeActivationMessage(key, arguments);
  int directoryFd = OpenCheckedFolder(folder);
  const std::string stem = InstanceFileStem(key);
  const sockaddr_un address = AddressIn(directoryFd, stem + ".sock");
  int fd = -1;
  // The owner binds its socket right after it takes the key; a sender that comes in that moment retries
  // (for a second at most). Without an owner there is nobody to wait for.
  for (int attempt = 0;; ++attempt) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      const int error = errno;
      CloseFd(directoryFd);
      ThrowErrno("cannot create a socket", error);
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) break;
    const int error = errno;
    CloseFd(fd);
    const bool starting = (error == ENOENT || error == ECONNREFUSED) && KeyHasOwner(directoryFd, stem);
    if ((!starting && error != EINTR) || attempt >= 100) {
      CloseFd(directoryFd);
      ThrowErrno("cannot reach the instance that owns the key", error);
    }
    ::usleep(10'000);
  }
  CloseFd(directoryFd);

  // The length and the message go in one write: the owner's listener then wakes once for the whole
  // frame rather than once for each part.
  std::vector<std::uint8_t> frame(4 + payload.size());
  PutU32(frame.data(), static_cast<std::uint32_t>(payload.size()));
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  std::uint8_t ack[4];
  const bool sent = WriteAll(fd, frame.data(), frame.size());
  const bool acknowledged = sent && ReadAll(fd, ack, sizeof(ack));
  CloseFd(fd);
  if (!acknowledged)
    throw HResultError(RPC_E_DISCONNECTED, L"the instance that owns the key did not take the activation");
  const HRESULT answer = static_cast<HRESULT>(GetU32(ack));
  if (FAILED(answer)) throw HResultError(answer);
}

}  // namespace pal
