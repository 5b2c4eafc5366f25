// Static start-up of the program, before the entry runs: the machine this process runs on, then the
// platform runtime library that the program is linked against. Without that library the process cannot
// start; it ends with the loader's error, as an HRESULT, for its exit code.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "platform/Errors.h"
#include "platform/MachineProfile.h"
#include "platform/Loader.h"
#include "platform/ProcessExit.h"

namespace {

[[maybe_unused]] const bool g_staticStartupDone = [] {
  pal::LoadMachineForProcess();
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
