#include "app_host/main.h"

#include <string>

#include "app_host/ApplicationStart.h"
#include "platform/process/Com.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"
#include "platform/process/Module.h"
#include "platform/process/ProcessExit.h"
#include "platform/security/ProcessToken.h"
#include "platform/ui/MessageBox.h"
#include "shared_utils/DeploymentUtils.h"

namespace {

constexpr std::uint32_t kProductNameStringId = 102;
constexpr pal::DWORD kRedirectWaitMs = 10'000;

// These two failures are reported at fixed places of the entry's source, whatever the build.
[[noreturn]] void ThrowAtFixedPlace(pal::HRESULT hr, std::uint32_t line) {
  pal::LogFailureAt(hr, {}, "main", line);
  throw pal::HResultError(hr);
}

bool IsFullyElevated() {
  pal::TOKEN_ELEVATION_TYPE type{};
  pal::DWORD returned = 0;
  if (!pal::GetTokenInformation(pal::GetCurrentProcessToken(), pal::TokenElevationType, &type, sizeof(type),
                                &returned)) {
    pal::LogFailure(pal::HRESULT_FROM_WIN32(pal::GetLastError()));  // and carry on as not elevated
    return false;
  }
  return type == pal::TokenElevationTypeFull;
}

[[noreturn]] void RefuseWithoutPackageIdentity() {
  const wchar_t* productName = nullptr;  // points into the string table; not NUL-terminated
  const int length = pal::LoadStringW(pal::GetModuleHandleW(nullptr), kProductNameStringId,
                                      reinterpret_cast<wchar_t*>(&productName), 0);
  if (length < 1) {
    const pal::DWORD error = pal::GetLastError();
    ThrowAtFixedPlace(error == pal::ERROR_SUCCESS ? pal::E_FAIL : pal::HRESULT_FROM_WIN32(error), 48);
  }
  const std::wstring caption(productName, static_cast<std::size_t>(length));
  pal::MessageBoxW(nullptr, L"This application requires a package identity.", caption.c_str(),
                   pal::MB_ICONERROR | pal::MB_OK);
  pal::ExitProcess(1);
}

// COM then lets exceptions raised in calls that it dispatches pass instead of swallowing them.
void DisableComExceptionSwallowing() {
  std::shared_ptr<pal::IGlobalOptions> options;
  if (pal::FAILED(pal::CoCreateInstance(pal::CLSID_GlobalOptions, nullptr, pal::CLSCTX_INPROC_SERVER, &options))) return;
  options->Set(pal::COMGLB_EXCEPTION_HANDLING, pal::COMGLB_EXCEPTION_DONOT_HANDLE_ANY);
}

}  // namespace

pal::fire_and_forget RedirectActivation(std::shared_ptr<pal::AppInstance> keyInstance,
                                        std::shared_ptr<pal::AppActivationArguments> arguments,
                                        std::shared_ptr<pal::Win32Event> redirectDone) {
  co_await pal::resume_background();
  // Held past the handler: the operation carries the error that the handler reads.
  pal::IAsyncAction redirect;
  try {
    redirect = keyInstance->RedirectActivationToAsync(arguments);
    redirect.get();
  } catch (...) {
    // The activation is lost; the entry still ends with 0. Signalling now spares it the full wait.
    pal::LogCaughtException();
  }
  redirectDone->Set();
}

void WaitForRedirect(std::shared_ptr<pal::Win32Event> redirectDone) {
  if (redirectDone->Wait(kRedirectWaitMs) == pal::WAIT_TIMEOUT)
    pal::OutputDebugStringW(L"korvo: the running instance did not take the activation within 10 seconds; "
                            L"ending without it\n");
}

int wWinMain(pal::HINSTANCE, pal::HINSTANCE, wchar_t*, int) {
  if (IsFullyElevated())
    pal::ExitProcessSayingWhy(1, L"the process runs fully elevated (as administrator); the program does not run elevated");

  // The multithreaded apartment stays for the life of the process (the cookie is never given back), so
  // that the redirect's thread-pool thread has one; the main thread is a single-threaded apartment.
  pal::CO_MTA_USAGE_COOKIE mtaUsage{};
  if (const pal::HRESULT hr = pal::CoIncrementMTAUsage(&mtaUsage); pal::FAILED(hr)) ThrowAtFixedPlace(hr, 108);
  pal::ThrowIfFailed(pal::CoInitializeEx(nullptr, pal::COINIT_APARTMENTTHREADED));

  if (!IsPackaged()) RefuseWithoutPackageIdentity();

  auto keyInstance = pal::AppInstance::FindOrRegisterForKey(kSingleInstanceKey);
  auto arguments = keyInstance->GetActivatedEventArgs();
  if (!keyInstance->IsCurrent()) {
    auto redirectDone = std::make_shared<pal::Win32Event>(false, false);
    RedirectActivation(keyInstance, arguments, redirectDone);
    WaitForRedirect(redirectDone);
    // A redirect still under way on the thread pool ends with the process.
    pal::ExitProcess(0);
  }

  DisableComExceptionSwallowing();
  // Runs the application and its dispatcher loop on this thread until the application has exited; the
  // callback is released when Start returns.
  pal::Application::Start(MakeApplicationStartCallback(arguments));
  arguments.reset();
  keyInstance.reset();
  return 0;
}
