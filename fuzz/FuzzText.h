// Helpers shared by the fuzz targets: outside text as the programs receive it, and a stand-in framework
// that keeps quiet so that a run measures the code under test rather than the terminal.
#pragma once

#include <fcntl.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/services/LoggingService.h"
#include "framework/standin/StandIn.h"
#include "platform/ui/Terminal.h"

namespace fuzz {

// Little-endian UTF-16 code units, unpaired surrogates kept, as the platform's wide strings carry them.
inline std::wstring Utf16Units(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  text.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  return text;
}

class QuietLogging final : public Vexa::Services::ILoggingServiceStatics {
 public:
  void Log(std::int32_t, std::int32_t, const std::wstring&) override {}
};

// The stand-in framework with its logging and terminal silenced, its journal kept short by the caller,
// and a data root of its own on a memory file system when there is one.
inline void SetUpQuietFramework() {
  char pattern[] = "/dev/shm/korvo-fuzz-XXXXXX";
  char fallback[] = "/tmp/korvo-fuzz-XXXXXX";
  const char* root = ::mkdtemp(pattern);
  if (root == nullptr) root = ::mkdtemp(fallback);
  if (root != nullptr) {
    ::setenv("KORVO_DATA", root, 1);
    static const std::string folder = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
  }
  Vexa::StandIn::RegisterFramework();
  auto profile = Vexa::StandIn::CurrentProfile();
  profile.trace = false;
  Vexa::StandIn::Configure(profile);
  pal::RegisterActivationFactory(Vexa::Services::LoggingService::ClassName, std::make_shared<QuietLogging>());
  static const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pal::Terminal::Install(std::make_shared<pal::Terminal>(pal::Terminal::Options{-1, devNull, false}));
}

}  // namespace fuzz
