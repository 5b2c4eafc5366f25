// A command line from outside (a launch, or a launch another process redirects) through the platform's
// splitter and the preference options, the logging option included: the parse ends in its result, the
// out-of-range error of an empty argument, or a store's refusal. The settings are kept in memory (a
// written and flushed file, encoded and read back, would hold the run to a few dozen or hundred inputs a
// second) and start empty for each input, so that an input does the same whatever ran before it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "FuzzText.h"
#include "app_host/CommandLineOptions.h"
#include "korvo/LoggingOption.h"
#include "platform/runtime/Errors.h"
#include "platform/storage/SettingsStore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pal::KeepSettingsInMemory();
  fuzz::SetUpQuietFramework();
  Korvo::RegisterLoggingOption();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pal::KeepSettingsInMemory();
  try {
    AppCommon::ParseCommandLineForPrefs(fuzz::Utf16Units(data, size));
  } catch (const std::out_of_range&) {
  } catch (const pal::HResultError&) {
  }
  // Nothing an input made outlives it: memory kept from one input to the next makes libFuzzer suspect
  // a leak and scan the whole heap after that input.
  Vexa::StandIn::ClearCalls();
  pal::KeepSettingsInMemory();
  return 0;
}
