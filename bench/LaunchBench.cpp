// A launch of korvo from process start to its main window shown with the main page (the window's
// "activated" line and the main page's navigation line on standard error), on the default machine with
// the licence already accepted and no terminal, beside a whole run of a trivial C++ program of the same
// build. The interleaved benchmark alternates the two and reports both medians (target: the launch's
// median at most 20 ms).
#include <benchmark/benchmark.h>

#include "ProgramRuns.h"

namespace {

using korvo_bench::MedianMicroseconds;
using korvo_bench::ProgramRuns;

constexpr double kTargetMedianUs = 20'000;
const std::vector<std::string> kLaunch = {KORVO_PROGRAM_PATH};
const std::vector<std::string> kTrivial = {KORVO_TRIVIAL_PATH};
const std::vector<std::string> kShown = {korvo_bench::kMainWindowActivated, korvo_bench::kMainPageNavigated};

// A data root where the licence has been accepted: the first run asks for it and stores the answer.
class Fixture : public ProgramRuns {
 public:
  Fixture() { RunUntilLines(kLaunch, kShown); }
};

void BM_LaunchToMainWindow(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) fixture.RunUntilLines(kLaunch, kShown);
}

// Alternates the two so that both see the same machine load; the counters are the medians.
void BM_LaunchAgainstTrivial(benchmark::State& state) {
  Fixture fixture;
  std::vector<std::chrono::nanoseconds> trivial, launch;
  for (auto _ : state) {
    trivial.push_back(fixture.RunToExit(kTrivial));
    launch.push_back(fixture.RunUntilLines(kLaunch, kShown));
  }
  const double t = MedianMicroseconds(trivial);
  const double l = MedianMicroseconds(launch);
  state.counters["trivial_median_us"] = t;
  state.counters["launch_median_us"] = l;
  state.counters["ratio"] = l / t;
  state.SetLabel(l <= kTargetMedianUs ? "within the target of 20 ms" : "MISSES the target of 20 ms");
}

BENCHMARK(BM_LaunchToMainWindow)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_LaunchAgainstTrivial)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
