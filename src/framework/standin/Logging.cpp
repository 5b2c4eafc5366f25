// The stand-in's LoggingService: one line per message, "time level text", on standard error and
// appended to the framework's log file under the data root. Line breaks and tabs inside a message are
// written as \n and \t, so that a message never spans lines. Any thread; writes are serialised.
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "framework/services/LoggingService.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Text.h"

namespace Vexa::StandIn::detail {
namespace {

std::string LevelName(std::int32_t level) {
  switch (level) {
    case Services::kLogLevelInformation: return "info";
    case Services::kLogLevelError: return "error";
    default: return fmt::format("level{}", level);
  }
}

std::string OneLine(const std::wstring& message) {
  std::wstring text = message;
  if (!text.empty() && text.back() == L'\n') text.pop_back();
  return pal::ForTerminal(pal::ToUtf8(text));
}

std::string Timestamp() {
  const auto now = pal::GetClock().SystemNow();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", std::chrono::time_point_cast<std::chrono::seconds>(now), ms);
}

class LoggingServiceStatics final : public Services::ILoggingServiceStatics {
 public:
  void Log(std::int32_t category, std::int32_t level, const std::wstring& message) override {
    auto file = Profile().logFile;
    {
      auto& world = TheWorld();
      std::lock_guard lock(world.mutex);
      world.calls.push_back(fmt::format(L"LoggingService.Log({}, {}, {})", category, level, Quote(message)));
    }
    const std::string line = fmt::format("{} {} {}\n", Timestamp(), LevelName(level), OneLine(message));
    if (file.empty()) file = std::filesystem::path("logs") / "framework.log";
    if (file.is_relative()) file = pal::DataRoot() / file;

    std::lock_guard lock(mutex_);
    std::fputs(line.c_str(), stderr);
    if (file != openPath_) {
      out_.close();
      out_.clear();
      std::error_code ec;
      std::filesystem::create_directories(file.parent_path(), ec);
      out_.open(file, std::ios::app | std::ios::binary);
      openPath_ = file;
      if (!out_) std::fprintf(stderr, "framework: cannot write the log file %s\n", file.string().c_str());
    }
    if (out_) {
      out_ << line;
      out_.flush();
    }
  }

 private:
  std::mutex mutex_;
  std::filesystem::path openPath_;  // guarded by mutex_
  std::ofstream out_;               // guarded by mutex_
};

}  // namespace

void RegisterLogging() {
  pal::RegisterActivationFactory(Services::LoggingService::ClassName, std::make_shared<LoggingServiceStatics>());
}

}  // namespace Vexa::StandIn::detail
