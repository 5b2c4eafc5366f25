// A whole second launch of korvo that forwards a link to the running owner, from process start to exit,
// timed beside two yardsticks: starting and ending a trivial C++ program of the same build, and tmux
// forwarding a command to its server (`tmux -S <socket> display-message -p x`, a client that connects
// to a running server, hands it a command and waits for its answer, as the second launch does). The
// interleaved benchmark alternates the three and reports the medians and both ratios (targets: at most
// 1.5 times the trivial program, below 1.0 times tmux).
//
// The trivial program is linked as the toolchain links any C++ program (libstdc++ shared), not with
// korvo's start-up link options: it stands for the cost of starting a C++ process on this machine, and
// korvo's own choices are part of what is measured.
#include <benchmark/benchmark.h>

#include "ProgramRuns.h"

namespace {

using korvo_bench::MedianMicroseconds;
using korvo_bench::ProgramRuns;

constexpr double kTargetRatioToTrivial = 1.5;
constexpr double kTargetRatioToTmux = 1.0;
const std::vector<std::string> kSecondLaunch = {KORVO_PROGRAM_PATH, "https://example.com/watch?v=42"};
const std::vector<std::string> kTrivial = {KORVO_TRIVIAL_PATH};

// A running owner with its main window shown, for the launches to forward to, and a tmux server on a
// socket of its own in the benchmark's folder, for the tmux clients; the server is killed at the end.
class Fixture : public ProgramRuns {
 public:
  Fixture() : tmux_(korvo_bench::FindOnPath("tmux")), socket_((Root() / "tmux.sock").string()) {
    StartOwner({KORVO_PROGRAM_PATH});
    WaitForOwnerLines({korvo_bench::kMainWindowActivated});
    if (!tmux_.empty()) RunToExit(Tmux({"new-session", "-d"}));  // the client ends once the server runs
  }

  ~Fixture() {
    if (tmux_.empty()) return;
    try {
      RunToExit(Tmux({"kill-server"}));
    } catch (const std::exception&) {
      // A server that has already gone has nothing left to kill.
    }
  }

  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  bool HasTmux() const { return !tmux_.empty(); }

  std::vector<std::string> Tmux(std::vector<std::string> command) const {
    command.insert(command.begin(), {tmux_, "-S", socket_});
    return command;
  }

 private:
  std::string tmux_;
  std::string socket_;
};

constexpr const char* kNoTmux = "tmux is not installed (scripts/deps.sh bench installs it)";

void BM_TrivialProgram(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) fixture.RunToExit(kTrivial);
}

void BM_SecondLaunchForwardingALink(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) fixture.RunToExit(kSecondLaunch);
}

void BM_TmuxForwardingACommand(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.HasTmux()) {
    state.SkipWithError(kNoTmux);
    return;
  }
  const auto display = fixture.Tmux({"display-message", "-p", "x"});
  for (auto _ : state) fixture.RunToExit(display);
}

// Alternates the three so that all see the same machine load; the counters are the medians.
void BM_SecondLaunchAgainstTrivialAndTmux(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.HasTmux()) {
    state.SkipWithError(kNoTmux);
    return;
  }
  const auto display = fixture.Tmux({"display-message", "-p", "x"});
  std::vector<std::chrono::nanoseconds> trivial, second, tmux;
  for (auto _ : state) {
    trivial.push_back(fixture.RunToExit(kTrivial));
    second.push_back(fixture.RunToExit(kSecondLaunch));
    tmux.push_back(fixture.RunToExit(display));
  }
  const double t = MedianMicroseconds(trivial);
  const double s = MedianMicroseconds(second);
  const double x = MedianMicroseconds(tmux);
  state.counters["trivial_median_us"] = t;
  state.counters["second_launch_median_us"] = s;
  state.counters["tmux_median_us"] = x;
  state.counters["ratio_trivial"] = s / t;
  state.counters["ratio_tmux"] = s / x;
  const bool met = s / t <= kTargetRatioToTrivial && s / x < kTargetRatioToTmux;
  state.SetLabel(met ? "within both targets (1.5 times trivial, below tmux)"
                     : "MISSES a target (1.5 times trivial, below tmux)");
  if (fixture.OwnerLineCount("korvo: activation received") < second.size())
    state.SkipWithError("the owner did not receive every forwarded link");
}

BENCHMARK(BM_TrivialProgram)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecondLaunchForwardingALink)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TmuxForwardingACommand)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecondLaunchAgainstTrivialAndTmux)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
