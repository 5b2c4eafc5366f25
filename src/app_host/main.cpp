#include "app_host/main.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "app_host/ApplicationStart.h"
#include "platform/process/Com.h"
#include "platform/process/Module.h"
#include "platform/process/ProcessExit.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"
#include "platform/security/ProcessToken.h"
#include "platform/ui/MessageBox.h"
#include "shared_utils/DeploymentUtils.h"

namespace {

constexpr std::uint32_t kProductNameStringId = 102;
constexpr pal::DWORD kRedirectWaitMs = 10'000;
// A launch whose activation the owner did not take goes back to the key for this long, looking every poll
// interval: a closing owner is given this time to end.
constexpr auto kBackToTheKeyWait = std::chrono::seconds(30);
constexpr pal::DWORD kOwnerPollMs = 50;
// The redirect's outcome while it is still under way (E_PENDING).
constexpr pal::HRESULT kRedirectPending = pal::MakeHr(0x8000000A);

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
  if (pal::FAILED(pal::CoCreateInstance(pal::CLSID_GlobalOptions, nullptr, pal::CLSCTX_INPROC_SERVER, &options)))
    return;
  options->Set(pal::COMGLB_EXCEPTION_HANDLING, pal::COMGLB_EXCEPTION_DONOT_HANDLE_ANY);
}

// The key's instance once an activation was not taken: this process's own when it took the key, else the
// owner's to try again. A closing owner is asked again only once it has ended (another process owns the
// key then); any other owner, which went or dropped the message, after one poll, since it may be gone by
// then. Past the deadline the activation can be neither handed over nor started here: the process ends
// saying why.
std::shared_ptr<pal::AppInstance> BackToTheKey(std::uint32_t previousOwner, bool ownerClosing,
                                               pal::SteadyTime deadline) {
  if (ownerClosing) pal::OutputDebugStringW(L"korvo: the running instance is closing; waiting for it to end\n");
  pal::Win32Event never(false, false);
  for (bool looked = false;; looked = true) {
    auto instance = pal::AppInstance::FindOrRegisterForKey(AppCommon::kSingleInstanceKey);
    if (instance->IsCurrent() || instance->ProcessId() != previousOwner || (looked && !ownerClosing)) return instance;
    if (pal::GetClock().SteadyNow() >= deadline) {
      if (ownerClosing)
        pal::ExitProcessSayingWhy(1,
                                  L"the running instance is closing and did not end within 30 seconds; start the "
                                  L"program again once it has ended");
      pal::ExitProcessSayingWhy(1,
                                L"the running instance did not take the activation within 30 seconds and did not "
                                L"end; start the program again");
    }
    never.Wait(kOwnerPollMs);
  }
}

}  // namespace

namespace AppCommon {

pal::fire_and_forget RedirectActivation(std::shared_ptr<pal::AppInstance> keyInstance,
                                        std::shared_ptr<pal::AppActivationArguments> arguments,
                                        std::shared_ptr<pal::Win32Event> redirectDone,
                                        std::shared_ptr<std::atomic<pal::HRESULT>> redirectResult) {
  co_await pal::resume_background();
  // Held past the handler: the operation carries the error that the handler reads.
  pal::IAsyncAction redirect;
  pal::HRESULT result = pal::S_OK;
  try {
    redirect = keyInstance->RedirectActivationToAsync(arguments);
    redirect.get();
  } catch (...) {
    result = pal::CaughtHr();
    // Either way the entry goes back to the key; a closing owner is the expected case and not logged.
    // Signalling now spares the entry the full wait.
    if (result != pal::kInstanceClosing) pal::LogCaughtException();
  }
  redirectResult->store(result);
  redirectDone->Set();
}

void WaitForRedirect(std::shared_ptr<pal::Win32Event> redirectDone) {
  if (redirectDone->Wait(kRedirectWaitMs) == pal::WAIT_TIMEOUT)
    pal::OutputDebugStringW(
        L"korvo: the running instance did not take the activation within 10 seconds; "
        L"ending without it\n");
}

}  // namespace AppCommon

int wWinMain(pal::HINSTANCE, pal::HINSTANCE, wchar_t*, int) {
  if (IsFullyElevated())
    pal::ExitProcessSayingWhy(1,
                              L"the process runs fully elevated (as administrator); the program does not run elevated");

  // The multithreaded apartment stays for the life of the process (the cookie is never given back), so
  // that the redirect's thread-pool thread has one; the main thread is a single-threaded apartment.
  pal::CO_MTA_USAGE_COOKIE mtaUsage{};
  if (const pal::HRESULT hr = pal::CoIncrementMTAUsage(&mtaUsage); pal::FAILED(hr)) ThrowAtFixedPlace(hr, 108);
  pal::ThrowIfFailed(pal::CoInitializeEx(nullptr, pal::COINIT_APARTMENTTHREADED));

  if (!SharedUtils::IsPackaged()) RefuseWithoutPackageIdentity();

  auto keyInstance = pal::AppInstance::FindOrRegisterForKey(AppCommon::kSingleInstanceKey);
  auto arguments = keyInstance->GetActivatedEventArgs();
  std::optional<pal::SteadyTime> deadline;  // from the first activation not taken
  while (!keyInstance->IsCurrent()) {
    const std::uint32_t owner = keyInstance->ProcessId();
    auto redirectDone = std::make_shared<pal::Win32Event>(false, false);
    auto redirectResult = std::make_shared<std::atomic<pal::HRESULT>>(kRedirectPending);
    AppCommon::RedirectActivation(keyInstance, arguments, redirectDone, redirectResult);
    AppCommon::WaitForRedirect(redirectDone);
    const pal::HRESULT result = redirectResult->load();
    // Taken, or an owner that never answered: the activation is its. A redirect still under way on the
    // thread pool ends with the process.
    if (pal::SUCCEEDED(result) || result == kRedirectPending) pal::ExitProcess(0);
    // The one failure that no owner can change.
    if (result == pal::E_INVALIDARG)
      pal::ExitProcessSayingWhy(1, L"the activation is too large to hand to the running instance");
    // Not taken (the owner is closing, went before it answered, or could not be reached): the activation
    // is this process's again, to hand to whoever owns the key now or to start with, as a browser started
    // during its own shutdown does.
    if (!deadline) deadline = pal::GetClock().SteadyNow() + kBackToTheKeyWait;
    keyInstance = BackToTheKey(owner, result == pal::kInstanceClosing, *deadline);
  }

  DisableComExceptionSwallowing();
  // Runs the application and its dispatcher loop on this thread until the application has exited; the
  // callback is released when Start returns.
  pal::Application::Start(MakeApplicationStartCallback(arguments));
  arguments.reset();
  keyInstance.reset();
  return 0;
}
