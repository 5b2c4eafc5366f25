// The cost of one durable local-settings write: lock, read and parse the file, write a temporary file,
// flush it, rename it over the old one and flush the folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/runtime/PropertyValue.h"
#include "platform/storage/ApplicationData.h"

namespace {

class ScratchDataRoot {
 public:
  ScratchDataRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    ::setenv("KORVO_DATA", path_.c_str(), 1);
  }
  ~ScratchDataRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::filesystem::path path_;
};

// A store holding what the main program keeps (a dozen values) plus `extra` more.
void DurableWrite(benchmark::State& state) {
  ScratchDataRoot root;
  auto values = pal::ApplicationData::Current()->LocalSettings()->Values();
  for (int i = 0; i < 12 + state.range(0); ++i)
    values->Insert(L"Key" + std::to_wstring(i), pal::PropertyValue::CreateInt32(i));
  float width = 800;
  for (auto _ : state) values->Insert(L"InitialWindowWidth", pal::PropertyValue::CreateSingle(width += 1));
}

void Read(benchmark::State& state) {
  ScratchDataRoot root;
  auto values = pal::ApplicationData::Current()->LocalSettings()->Values();
  for (int i = 0; i < 12; ++i) values->Insert(L"Key" + std::to_wstring(i), pal::PropertyValue::CreateInt32(i));
  for (auto _ : state) benchmark::DoNotOptimize(values->Lookup(L"Key5"));
}

}  // namespace

BENCHMARK(DurableWrite)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(Read)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
