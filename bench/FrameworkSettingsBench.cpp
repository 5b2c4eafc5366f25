// The cost of a machine profile whose framework section holds many local settings, from the text to a
// configured stand-in framework: what a start pays before anything shows. It grows linearly with the
// number of settings (the complexity row says so).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/standin/StandIn.h"
#include "platform/profile/MachineProfile.h"

namespace {

// A profile with count framework settings of every type the section takes.
std::string ProfileText(std::int64_t count) {
  std::string text = R"({"framework": {"localSettings": {)";
  for (std::int64_t i = 0; i < count; ++i) {
    if (i != 0) text += ',';
    text += "\"setting-" + std::to_string(i) + "\": ";
    switch (i % 4) {
      case 0: text += std::to_string(i); break;
      case 1: text += std::to_string(i) + ".5"; break;
      case 2: text += i % 3 == 0 ? "true" : "false"; break;
      default: text += "\"text " + std::to_string(i) + "\""; break;
    }
  }
  return text + "}}}";
}

void ConfigureFromProfile(benchmark::State& state) {
  const std::string text = ProfileText(state.range(0));
  for (auto _ : state) {
    const auto machine = pal::ParseMachineProfile(text, "bench.json", std::filesystem::current_path());
    auto profile = Vexa::StandIn::ReadFrameworkProfile(machine);
    if (profile.localSettings.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("settings lost");
    Vexa::StandIn::Configure(std::move(profile));
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK(ConfigureFromProfile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_MAIN();
