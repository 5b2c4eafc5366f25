// The cost of reading a large local-settings file, and of one write into it: every read parses the
// whole file (nothing is cached between calls), so a start that reads a few settings pays this each time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/storage/SettingsFormat.h"
#include "platform/storage/SettingsStore.h"

namespace {

constexpr wchar_t kFamily[] = L"ZelvinInc.KorvoWin_h3r5tz0kq7vsc";

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A store of `count` values of every type, written as the store writes it.
pal::SettingsStore MakeStore(const ScratchFolder& folder, std::int64_t count) {
  pal::SettingsNode node;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::wstring key = L"Setting" + std::to_wstring(i);
    switch (i % 4) {
      case 0: node.values.emplace(key, static_cast<std::int32_t>(i)); break;
      case 1: node.values.emplace(key, static_cast<float>(i) / 3); break;
      case 2: node.values.emplace(key, i % 3 == 0); break;
      default: node.values.emplace(key, L"text " + std::to_wstring(i)); break;
    }
  }
  pal::SettingsStore store(folder.Path(), kFamily);
  std::filesystem::create_directories(store.File().parent_path());
  std::ofstream(store.File(), std::ios::binary) << pal::EncodeSettings(node);
  return store;
}

void ReadLargeFile(benchmark::State& state) {
  ScratchFolder folder;
  const auto store = MakeStore(folder, state.range(0));
  for (auto _ : state) {
    const auto node = store.Read();
    if (node.values.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("values lost");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(store.File()));
}

void WriteIntoLargeFile(benchmark::State& state) {
  ScratchFolder folder;
  const auto store = MakeStore(folder, state.range(0));
  std::int32_t n = 0;
  for (auto _ : state)
    store.Update([&](pal::SettingsNode& node) {
      node.values.insert_or_assign(L"Setting0", ++n);
      return true;
    });
}

}  // namespace

BENCHMARK(ReadLargeFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteIntoLargeFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
