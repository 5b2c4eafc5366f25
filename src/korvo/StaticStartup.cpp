// Static start-up of the program, before the entry runs: valid standard descriptors and the signal
// handling first of all, the folder of the program's data, the machine this process runs on, the
// program's extra command-line option, then the platform runtime library that the program is linked
// against. Without that library the process cannot start; it ends with the loader's error, as an
// HRESULT, for its exit code.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "korvo/LoggingOption.h"
#include "platform/machine/Machine.h"
#include "platform/process/Loader.h"
#include "platform/process/ProcessExit.h"
#include "platform/process/ProcessSignals.h"
#include "platform/process/StandardDescriptors.h"
#include "platform/profile/MachineProfile.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"

namespace {

// Ahead of every other static initialiser. The standard descriptors first: the signal pipe must never
// take the number of a closed one. Then a signal in the program's first moments is a close request that
// the application takes when it runs, never the end of the program.
__attribute__((constructor(101))) void StartProcessFirst() {
  pal::OpenClosedStandardDescriptors();
  pal::InstallProcessSignalHandling();
}

// The program ends with this code when it has no folder for its data (EX_CONFIG of sysexits.h).
constexpr int kNoDataFolderExitCode = 78;

[[maybe_unused]] const bool g_staticStartupDone = [] {
  try {
    pal::DataRoot();
  } catch (const pal::HResultError& e) {
    pal::ExitProcessSayingWhy(kNoDataFolderExitCode, e.message());
  }
  pal::LoadMachineForProcess();
  Korvo::RegisterLoggingOption();
  if (pal::LoadLibraryW(L"Microsoft.WindowsAppRuntime.dll") == nullptr) {
    const pal::HRESULT hr = pal::HRESULT_FROM_WIN32(pal::GetLastError());
    pal::ExitProcessSayingWhy(static_cast<pal::UINT>(hr),
                              fmt::format(L"the platform runtime library Microsoft.WindowsAppRuntime.dll cannot be "
                                          L"loaded: {} (0x{:08X})",
                                          pal::MessageForHr(hr), static_cast<std::uint32_t>(hr)));
  }
  return true;
}();

}  // namespace
