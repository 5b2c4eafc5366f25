// A whole second launch of korvo that forwards a link to the running owner, from process start to exit,
// timed beside starting and ending a trivial C++ program of the same build. The interleaved benchmark
// alternates the two and reports both medians and their ratio (target: within 1.8 times).
#include <benchmark/benchmark.h>

#include "ProgramRuns.h"

namespace {

using korvo_bench::MedianMicroseconds;
using korvo_bench::ProgramRuns;

constexpr double kTargetRatio = 1.8;
const std::vector<std::string> kSecondLaunch = {KORVO_PROGRAM_PATH, "https://example.com/watch?v=42"};
const std::vector<std::string> kTrivial = {KORVO_TRIVIAL_PATH};

// A running owner with its main window shown, for the launches to forward to.
class Fixture : public ProgramRuns {
 public:
  Fixture() {
    StartOwner({KORVO_PROGRAM_PATH});
    WaitForOwnerLines({korvo_bench::kMainWindowActivated});
  }
};

void BM_TrivialProgram(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) fixture.RunToExit(kTrivial);
}

void BM_SecondLaunchForwardingALink(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) fixture.RunToExit(kSecondLaunch);
}

// Alternates the two so that both see the same machine load; the counters are the medians.
void BM_SecondLaunchAgainstTrivial(benchmark::State& state) {
  Fixture fixture;
  std::vector<std::chrono::nanoseconds> trivial, second;
  for (auto _ : state) {
    trivial.push_back(fixture.RunToExit(kTrivial));
    second.push_back(fixture.RunToExit(kSecondLaunch));
  }
  const double t = MedianMicroseconds(trivial);
  const double s = MedianMicroseconds(second);
  state.counters["trivial_median_us"] = t;
  state.counters["second_launch_median_us"] = s;
  state.counters["ratio"] = s / t;
  state.SetLabel(s / t <= kTargetRatio ? "within the target of 1.8 times" : "MISSES the target of 1.8 times");
  if (fixture.OwnerLineCount("korvo: activation received") < second.size())
    state.SkipWithError("the owner did not receive every forwarded link");
}

BENCHMARK(BM_TrivialProgram)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecondLaunchForwardingALink)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecondLaunchAgainstTrivial)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
