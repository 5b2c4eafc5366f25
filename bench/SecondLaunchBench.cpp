// A whole second launch of korvo that forwards a link to the running owner, from process start to exit,
// timed beside starting and ending a trivial C++ program of the same build. The interleaved benchmark
// alternates the two and reports both medians and their ratio (target: within 3 times).
#include <benchmark/benchmark.h>

#include <fcntl.h>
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

namespace {

constexpr const char* kReceived = "korvo: activation received";

class Fixture {
 public:
  Fixture() {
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
    // The owner's lines go to files: a pipe nobody reads would fill up and stall it.
    owner_ = Spawn({KORVO_PROGRAM_PATH}, (root_ / "owner.out").string(), (root_ / "owner.err").string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Read("owner.err").find("owns the single-instance key") == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the owner did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  ~Fixture() {
    ::kill(owner_, SIGTERM);
    ::waitpid(owner_, nullptr, 0);
    std::filesystem::remove_all(root_);
  }

  // One run of the program to its end; the time from start to exit.
  std::chrono::nanoseconds Run(const std::vector<std::string>& argv) {
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, "/dev/null", "/dev/null");
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto took = std::chrono::steady_clock::now() - begin;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("a run did not end with 0: " + argv[0]);
    return took;
  }

  // How many activations the owner has printed as received.
  std::size_t ActivationsReceived() const {
    const std::string lines = Read("owner.err");
    std::size_t count = 0;
    for (auto at = lines.find(kReceived); at != std::string::npos; at = lines.find(kReceived, at + 1)) ++count;
    return count;
  }

 private:
  std::string Read(const char* name) const {
    std::ifstream in(root_ / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  pid_t Spawn(std::vector<std::string> argv, const std::string& outputFile, const std::string& errorFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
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
  pid_t owner_ = -1;
};

const std::vector<std::string> kSecondLaunch = {KORVO_PROGRAM_PATH, "https://example.com/watch?v=42"};
const std::vector<std::string> kTrivial = {KORVO_TRIVIAL_PATH};

double MedianMicroseconds(std::vector<std::chrono::nanoseconds> samples) {
  std::sort(samples.begin(), samples.end());
  const auto middle = samples[samples.size() / 2];
  return std::chrono::duration<double, std::micro>(middle).count();
}

void BM_TrivialProgram(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) fixture.Run(kTrivial);
}

void BM_SecondLaunchForwardingALink(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) fixture.Run(kSecondLaunch);
}

// Alternates the two so that both see the same machine load; the counters are the medians.
void BM_SecondLaunchAgainstTrivial(benchmark::State& state) {
  Fixture fixture;
  std::vector<std::chrono::nanoseconds> trivial, second;
  for (auto _ : state) {
    trivial.push_back(fixture.Run(kTrivial));
    second.push_back(fixture.Run(kSecondLaunch));
  }
  const double t = MedianMicroseconds(trivial);
  const double s = MedianMicroseconds(second);
  state.counters["trivial_median_us"] = t;
  state.counters["second_launch_median_us"] = s;
  state.counters["ratio"] = s / t;
  state.SetLabel(s / t <= 3 ? "within the target of 3 times" : "MISSES the target of 3 times");
  if (fixture.ActivationsReceived() < second.size()) state.SkipWithError("the owner did not receive every forwarded link");
}

BENCHMARK(BM_TrivialProgram)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecondLaunchForwardingALink)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecondLaunchAgainstTrivial)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
