// A command line from outside (a launch, or a launch another process redirects) through the platform's
// splitter and the preference options, the logging option included, against a data root of its own:
// the parse ends in its result, the out-of-range error of an empty argument, or a store's refusal.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "FuzzText.h"
#include "app_host/CommandLineOptions.h"
#include "korvo/LoggingOption.h"
#include "platform/runtime/Errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpQuietFramework();
  RegisterLoggingOption();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    AppCommon::ParseCommandLineForPrefs(fuzz::Utf16Units(data, size));
  } catch (const std::out_of_range&) {
  } catch (const pal::HResultError&) {
  }
  return 0;
}
