// An owner of korvo that has shown its main window and has nothing to do: the CPU it takes over a few
// seconds (utime + stime of /proc/<pid>/stat, in clock ticks, and every thread's run time and wake-ups
// from /proc) and its resident memory (VmRSS). Targets: no CPU at all while idle (a blocking loop, not
// a polling one), resident memory at most 15 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>

#include "ProgramRuns.h"

namespace {

using korvo_bench::ProgramRuns;

constexpr double kMostResidentMiB = 15;
constexpr auto kIdleWindow = std::chrono::seconds(3);

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Usage {
  std::uint64_t ticks = 0;     // utime + stime of the process
  std::uint64_t runNs = 0;     // every thread's time on a CPU
  std::uint64_t switches = 0;  // every thread's context switches: each wake-up is one
  double residentMiB = 0;
  int threads = 0;
};

// A field of a "Name:   value" line of a status file.
std::uint64_t StatusField(const std::string& status, const std::string& name) {
  const auto at = status.find("\n" + name + ":");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + name.size() + 2));
}

Usage Read(pid_t pid) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  Usage usage;
  // The fields after the command name, which sits in parentheses and may hold spaces.
  const std::string stat = ReadText(proc / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) usage.ticks += std::stoull(field);
  usage.residentMiB = static_cast<double>(StatusField(ReadText(proc / "status"), "VmRSS")) / 1024.0;
  for (const auto& task : std::filesystem::directory_iterator(proc / "task")) {
    ++usage.threads;
    std::istringstream schedstat(ReadText(task.path() / "schedstat"));
    std::uint64_t runNs = 0;
    schedstat >> runNs;
    usage.runNs += runNs;
    const std::string status = ReadText(task.path() / "status");
    usage.switches +=
        StatusField(status, "voluntary_ctxt_switches") + StatusField(status, "nonvoluntary_ctxt_switches");
  }
  return usage;
}

void BM_IdleOwner(benchmark::State& state) {
  ProgramRuns runs;
  const pid_t owner = runs.StartOwner({KORVO_PROGRAM_PATH});
  runs.WaitForOwnerLines({korvo_bench::kMainWindowActivated, korvo_bench::kMainPageNavigated});
  // Idle: no thread has run for half a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (Usage last = Read(owner);;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Usage now = Read(owner);
    if (now.runNs == last.runNs) break;
    if (std::chrono::steady_clock::now() > deadline) break;  // measured anyway: the figures show it
    last = now;
  }
  Usage before, after;
  for (auto _ : state) {
    before = Read(owner);
    std::this_thread::sleep_for(kIdleWindow);
    after = Read(owner);
  }
  const double idleTicks = static_cast<double>(after.ticks - before.ticks);
  state.counters["idle_cpu_ticks"] = idleTicks;
  state.counters["idle_cpu_us"] = static_cast<double>(after.runNs - before.runNs) / 1000.0;
  state.counters["idle_wakeups"] = static_cast<double>(after.switches - before.switches);
  state.counters["rss_mib"] = after.residentMiB;
  state.counters["threads"] = after.threads;
  const bool idle = after.ticks == before.ticks && after.switches == before.switches;
  const bool small = after.residentMiB <= kMostResidentMiB;
  state.SetLabel(std::string(idle ? "no CPU while idle" : "USES CPU while idle") + ", " +
                 (small ? "within 15 MiB" : "OVER 15 MiB"));
}

BENCHMARK(BM_IdleOwner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
