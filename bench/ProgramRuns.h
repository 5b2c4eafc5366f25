// Whole runs of this build's programs for the launch benchmarks: a data root of their own under /tmp,
// programs started with standard input on /dev/null, and medians of what was timed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvo_bench {

constexpr const char* kMainWindowActivated = "window 1 \"Korvo\": activated";
constexpr const char* kMainPageNavigated = "framework: main page navigates to its start page (launch)";

class ProgramRuns {
 public:
  // korvo's environment: the caller's, without its KORVO_ settings, with its own data root and runtime
  // folder, and the licence answered (a first run asks for it).
  ProgramRuns() {
    char pattern[] = "/tmp/korvo-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "run");
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("KORVO_", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) env_.push_back(entry);
    }
    env_.push_back("KORVO_DATA=" + (root_ / "data").string());
    env_.push_back("XDG_RUNTIME_DIR=" + (root_ / "run").string());
    env_.push_back("KORVO_DIALOG_ANSWER=primary");
  }

  ~ProgramRuns() {
    for (const pid_t pid : running_) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(root_);
  }

  ProgramRuns(const ProgramRuns&) = delete;
  ProgramRuns& operator=(const ProgramRuns&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  // Starts a program that stays (an owner), its lines going to files under the root: a pipe nobody reads
  // would fill up and stall it. Ended with SIGTERM when this object goes.
  pid_t StartOwner(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, {{1, (root_ / "owner.out").string()}, {2, (root_ / "owner.err").string()}});
    running_.push_back(pid);
    return pid;
  }

  // Waits until the owner's standard error holds every one of the texts (10 seconds at most).
  void WaitForOwnerLines(const std::vector<std::string>& texts) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::string lines = ReadFile("owner.err");
      if (std::all_of(texts.begin(), texts.end(),
                      [&](const std::string& t) { return lines.find(t) != std::string::npos; }))
        return;
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("the owner did not show its main window");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // How many times the owner's standard error holds the text.
  std::size_t OwnerLineCount(const std::string& text) const {
    const std::string lines = ReadFile("owner.err");
    std::size_t count = 0;
    for (auto at = lines.find(text); at != std::string::npos; at = lines.find(text, at + 1)) ++count;
    return count;
  }

  // One run to its end, its output dropped; the time from start to exit. A run that does not end with 0
  // stops the benchmark.
  std::chrono::nanoseconds RunToExit(const std::vector<std::string>& argv) {
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, {{1, "/dev/null"}, {2, "/dev/null"}});
    const int status = Wait(pid);
    const auto took = std::chrono::steady_clock::now() - begin;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("a run did not end with 0: " + argv[0]);
    return took;
  }

  // One run until its standard error has shown every one of the texts (each within a line); the time
  // from start to then. The program is then asked to close (SIGTERM), outside the time, and waited for.
  std::chrono::nanoseconds RunUntilLines(const std::vector<std::string>& argv, const std::vector<std::string>& texts) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, {{1, "/dev/null"}}, fds[1]);
    ::close(fds[1]);
    std::string seen;
    std::size_t found = 0;
    std::chrono::nanoseconds took{};
    char buffer[4096];
    while (found < texts.size()) {
      const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
      found = static_cast<std::size_t>(std::count_if(
          texts.begin(), texts.end(), [&](const std::string& t) { return seen.find(t) != std::string::npos; }));
      if (found == texts.size()) took = std::chrono::steady_clock::now() - begin;
    }
    ::kill(pid, SIGTERM);
    // The closing program's lines are drained, so that it never waits on a full pipe.
    while (::read(fds[0], buffer, sizeof(buffer)) > 0) {
    }
    ::close(fds[0]);
    const int status = Wait(pid);
    if (found < texts.size()) throw std::runtime_error("the program ended before it showed its main window:\n" + seen);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("a run did not end with 0: " + argv[0]);
    return took;
  }

 private:
  struct Redirect {
    int fd;
    std::string file;
  };

  std::string ReadFile(const char* name) const {
    std::ifstream in(root_ / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  static int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  pid_t Spawn(std::vector<std::string> argv, const std::vector<Redirect>& files, int errorFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (const auto& r : files)
      posix_spawn_file_actions_addopen(&actions, r.fd, r.file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (errorFd >= 0) posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
  }

  std::filesystem::path root_;
  std::vector<std::string> env_;
  std::vector<pid_t> running_;
};

// The program of that name on the PATH, as a shell would find it; empty when there is none.
inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (std::size_t begin = 0; begin <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', begin), folders.size());
    const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return {};
}

inline double MedianMicroseconds(std::vector<std::chrono::nanoseconds> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return std::chrono::duration<double, std::micro>(samples[samples.size() / 2]).count();
}

}  // namespace korvo_bench
