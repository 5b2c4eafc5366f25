// The shell's process entry: hands over to the program entry of the app host. Static start-up (the
// machine, the platform runtime library) has run before.
#include "app_host/main.h"
#include "framework/standin/StandIn.h"
#include "korvo/RuntimeClasses.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Module.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"

namespace {
constexpr int kShowDefault = 10;  // SW_SHOWDEFAULT
}

int main() {
  try {
    // The framework's classes and the program's own are activatable by name from the start, as the
    // package's registration makes them on the platform (registered when first asked for).
    Vexa::StandIn::LoadFrameworkForProcess();
    pal::DeferActivationFactoryRegistration(Korvo::RegisterRuntimeClasses);
    // The entry does not read its command line parameter; it gets the whole line for completeness.
    return wWinMain(pal::GetModuleHandleW(nullptr), nullptr, const_cast<wchar_t*>(pal::GetCommandLineW()),
                    kShowDefault);
  } catch (...) {
    // An error that the entry leaves unhandled ends the process the way the platform would: at once,
    // with its HRESULT, after one line that names it.
    pal::FailFast(pal::CaughtHr(), pal::CaughtMessage());
  }
}
