// Static start-up of the program, before the entry runs: the machine this process runs on, the
// program's extra command-line option, then the platform runtime library that the program is linked
// against. Without that library the process cannot start; it ends with the loader's error, as an
// HRESULT, for its exit code.
#include "korvo/LoggingOption.h"
#include "platform/Errors.h"
#include "platform/MachineProfile.h"
#include "platform/Loader.h"
#include "platform/ProcessExit.h"

namespace {

[[maybe_unused]] const bool g_staticStartupDone = [] {
  pal::LoadMachineForProcess();
  RegisterLoggingOption();
  if (pal::LoadLibraryW(L"Microsoft.WindowsAppRuntime.dll") == nullptr)
    pal::ExitProcess(static_cast<pal::UINT>(pal::HRESULT_FROM_WIN32(pal::GetLastError())));
  return true;
}();

}  // namespace
