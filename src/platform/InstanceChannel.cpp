/*
 * Lets one process own a key and lets others hand it activations over a Unix socket in a private
 * per-user folder. KeyOwnership::TryAcquire takes a whole-file open-file-description write lock on
 * <stem>.lock and records the owner's pid there. Then an ActivationListener binds <stem>.sock and
 * serves connections one at a time on its own thread. A sender connects, writes a 4-byte
 * little-endian length and the encoded message, then waits for a 4-byte HRESULT acknowledgement.
 * Ownership must come before the listener, which deletes any leftover socket on the strength of
 * the held lock.
 */
#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ActivationWire.h"
#include "platform/FailureLog.h"
#include "platform/Machine.h"
#include "platform/Text.h"

namespace pal {
namespace {

constexpr DWORD ERROR_CONNECTION_REFUSED = 1225;

// Maps the errno values this file expects to HRESULTs; any other value becomes E_FAIL.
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

// The default argument reads errno at the call, so callers that close a descriptor first save
// errno and pass it in, since close may change it.
[[noreturn]] void ThrowErrno(const std::string& what, int error = errno) {
  throw HResultError(HrFromErrno(error), FromUtf8(fmt::format("{}: {}", what, std::strerror(error))));
}

// Closes only a valid descriptor and then sets the variable to -1, so a second call on the same
// variable does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The address of a file in an open folder, through the folder's descriptor: short whatever the folder's
// path, and bound to the folder that was checked.
sockaddr_un AddressIn(int directoryFd, const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // For example, descriptor 7 and "k-0123456789abcdef.sock" give
  // "/proc/self/fd/7/k-0123456789abcdef.sock". snprintf cuts off a name too long for sun_path
  // instead of writing past it.
  std::snprintf(address.sun_path, sizeof(address.sun_path), "/proc/self/fd/%d/%s", directoryFd, name.c_str());
  return address;
}

// Creates the folder with mode 0700 if it is absent, then opens it without following a symlink. It
// requires a directory owned by the effective uid, and strips any group or other permission bits
// back to 0700. It returns an open descriptor the caller must close; on each failure it closes the
// descriptor and throws.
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

// Loops until size bytes have arrived and retries on EINTR. It returns false on an error, a
// receive timeout, or the peer closing early (recv returning 0).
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
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the process.
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the value little-endian: 5 becomes 05 00 00 00. GetU32 reads it back the same way.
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
  // If there is no lock file, nobody has taken the key in this folder.
  if (fd < 0) return false;
  flock probe = WholeFile(F_WRLCK);
  // F_OFD_GETLK fills probe with a conflicting lock if one exists, and otherwise sets l_type to
  // F_UNLCK. An l_len of 0 covers the whole file.
  const bool owned = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return owned;
}

}  // namespace

std::filesystem::path InstanceFolder() {
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // XDG_RUNTIME_DIR is used only when it is an absolute path to an existing directory; otherwise
  // the folder goes under DataRoot.
  if (runtime != nullptr && runtime[0] == '/' && std::filesystem::is_directory(runtime, ec))
    folder = std::filesystem::path(runtime) / "korvo-instances";
  else
    folder = DataRoot() / "instances";
  // The folder is opened only to create and check it, and the descriptor is closed at once.
  int fd = OpenCheckedFolder(folder);
  CloseFd(fd);
  return folder;
}

std::string InstanceFileStem(std::wstring_view key) {
  // FNV-1a (64 bits) over the key's UTF-16 units; the key itself travels in every message and is
  // compared by the owner, so a colliding key is refused rather than confused with ours.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char16_t unit : ToUtf16(key)) {
    // Each UTF-16 unit is hashed low byte first, then high byte.
    for (int shift : {0, 8}) {
      hash ^= static_cast<std::uint8_t>(unit >> shift);
      hash *= 0x100000001b3ull;
    }
  }
  // The stem is always 18 characters: "k-" followed by 16 zero-padded lowercase hex digits.
  return fmt::format("k-{:016x}", hash);
}

std::unique_ptr<KeyOwnership> KeyOwnership::TryAcquire(const std::filesystem::path& folder, std::wstring_view key) {
  int directoryFd = OpenCheckedFolder(folder);
  const std::string stem = InstanceFileStem(key);
  // O_CREAT with mode 0600 makes the lock file on first use, and O_NOFOLLOW refuses a symlink
  // under the lock file's name.
  int lockFd = ::openat(directoryFd, (stem + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd < 0) {
    const int error = errno;
    CloseFd(directoryFd);
    ThrowErrno("cannot open the key's lock file in " + folder.string(), error);
  }
  flock whole = WholeFile(F_WRLCK);
  int rc;
  // F_OFD_SETLK does not wait. A lock held elsewhere fails at once with EAGAIN or EACCES, which
  // means there is another owner and yields null instead of an exception.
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
  // Truncating first stops an earlier, longer pid from leaving digits behind: writing "9" over
  // "12345" would read "92345". A failed write is only logged, because ownership rests on the
  // lock, not on the pid.
  if (::ftruncate(lockFd, 0) != 0 || ::pwrite(lockFd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    Debug("cannot record the owner's process id in the lock file");
  return std::unique_ptr<KeyOwnership>(new KeyOwnership(directoryFd, lockFd, stem));
}

KeyOwnership::~KeyOwnership() {
  // Closing this descriptor closes the open file description that holds the lock, which lets
  // another process take the key.
  CloseFd(lockFd_);  // releases the ownership
  CloseFd(directoryFd_);
}

std::uint32_t ReadKeyOwnerProcessId(const std::filesystem::path& folder, std::wstring_view key) {
  const auto path = folder / (InstanceFileStem(key) + ".lock");
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[16] = {};
  // At most 15 bytes are read, so text stays NUL-terminated for strtoul. A return of 0 means
  // unknown: no lock file, an empty file, or no leading digits.
  const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const unsigned long pid = std::strtoul(text, &end, 10);
  // A number above 32 bits gives 0 instead of a truncated pid.
  return end != text && pid <= 0xFFFFFFFFul ? static_cast<std::uint32_t>(pid) : 0;
}

ActivationListener::Options ActivationListener::DefaultOptions() {
  Options options{};
  // By default, only peers with this process's effective uid are served.
  options.expectedPeerUid = ::geteuid();
  return options;
}

ActivationListener::ActivationListener(std::unique_ptr<KeyOwnership> ownership, std::wstring key, Receiver receiver,
                                       Options options)
    : ownership_(std::move(ownership)), key_(std::move(key)), receiver_(std::move(receiver)), options_(options) {
  const std::string socketName = ownership_->Stem() + ".sock";
  // A socket file left here belongs to a dead owner (we hold the lock): replace it.
  if (::unlinkat(ownership_->DirectoryFd(), socketName.c_str(), 0) != 0 && errno != ENOENT)
    ThrowErrno("cannot remove the previous owner's socket");
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) ThrowErrno("cannot create the key's socket");
  const sockaddr_un address = AddressIn(ownership_->DirectoryFd(), socketName);
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    const int error = errno;
    CloseFd(listenFd_);
    ThrowErrno("cannot listen on the key's socket", error);
  }
  // The pipe only makes poll return when the destructor writes one byte, so that Run can leave its
  // wait.
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    const int error = errno;
    CloseFd(listenFd_);
    ThrowErrno("cannot create the listener's wake-up pipe", error);
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  // The thread starts last, after every descriptor it uses is open; an exception before this point
  // leaves no thread behind.
  thread_ = std::thread([this] { Run(); });
}

ActivationListener::~ActivationListener() {
  const char byte = 0;
  // The byte wakes Run. join then waits for any Serve in progress, including its receiver call,
  // before the socket file is removed and the descriptors are closed.
  while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::unlinkat(ownership_->DirectoryFd(), (ownership_->Stem() + ".sock").c_str(), 0);
  CloseFd(listenFd_);
  CloseFd(wakeRead_);
  CloseFd(wakeWrite_);
}

void ActivationListener::Run() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Debug(fmt::format("the listener stops: poll failed: {}", std::strerror(errno)));
      return;
    }
    // A wake-up takes priority over pending connections; connections still queued are dropped when
    // the listening socket closes.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;  // the peer may have gone already
    Serve(connection);
    ::close(connection);
  }
}

void ActivationListener::Serve(int connection) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  // SO_PEERCRED gives the uid and pid the peer had when it connected, and they are checked before
  // any byte is read.
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    Debug("refused a connection whose peer cannot be identified");
    return;
  }
  if (peer.uid != options_.expectedPeerUid) {
    Debug(fmt::format("refused a connection from uid {} (pid {})", peer.uid, peer.pid));
    return;
  }
  timeval timeout{};
  // For example, a receiveTimeout count of 2500 gives tv_sec 2 and tv_usec 500000. A sender that
  // stalls longer makes ReadAll fail, and the connection is dropped.
  timeout.tv_sec = static_cast<time_t>(options_.receiveTimeout.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((options_.receiveTimeout.count() % 1000) * 1000);
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

  std::uint8_t header[4];
  if (!ReadAll(connection, header, sizeof(header))) {
    Debug("dropped a connection that sent no complete message");
    return;
  }
  const std::uint32_t length = GetU32(header);
  // The length must be between 1 and kMaxActivationMessageBytes, and it is checked before the
  // vector is allocated.
  if (length == 0 || length > kMaxActivationMessageBytes) {
    Debug(fmt::format("dropped a malformed activation message: length {} out of bounds", length));
    return;
  }
  std::vector<std::uint8_t> payload(length);
  if (!ReadAll(connection, payload.data(), payload.size())) {
    Debug("dropped a malformed activation message: truncated");
    return;
  }
  std::string reason;
  auto message = DecodeActivationMessage(payload, &reason);
  if (!message) {
    Debug("dropped a malformed activation message: " + reason);
    return;
  }
  // Two keys can share a stem through a hash collision; the full key in the message tells them
  // apart.
  if (message->key != key_) {
    Debug("dropped an activation message for another key");
    return;
  }
  if (options_.printStatusLines) {
    const std::string line =
        fmt::format("korvo: activation received ({}): {}\n", ToUtf8(ActivationKindName(message->arguments->Kind())),
                    DescribeActivation(*message->arguments));
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
  std::uint8_t ack[4];
  // The acknowledgement goes out before the receiver runs, so the sender does not wait for the
  // activation to be handled. A sender that has already left does not stop the receiver from
  // getting the arguments.
  PutU32(ack, static_cast<std::uint32_t>(S_OK));
  if (!WriteAll(connection, ack, sizeof(ack))) Debug("the sender left before the acknowledgement");
  receiver_(std::move(message->arguments));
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

  std::uint8_t header[4];
  PutU32(header, static_cast<std::uint32_t>(payload.size()));
  std::uint8_t ack[4];
  const bool sent = WriteAll(fd, header, sizeof(header)) && WriteAll(fd, payload.data(), payload.size());
  // A failed write or a missing or short acknowledgement becomes RPC_E_DISCONNECTED. A complete
  // acknowledgement carries the owner's HRESULT, which is thrown only if it is a failure code.
  const bool acknowledged = sent && ReadAll(fd, ack, sizeof(ack));
  CloseFd(fd);
  if (!acknowledged)
    throw HResultError(RPC_E_DISCONNECTED, L"the instance that owns the key did not take the activation");
  const HRESULT answer = static_cast<HRESULT>(GetU32(ack));
  if (FAILED(answer)) throw HResultError(answer);
}

}  // namespace pal
