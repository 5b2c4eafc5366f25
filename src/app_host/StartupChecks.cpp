#include "app_host/StartupChecks.h"

#include <cstdint>

#include "app_host/LocalSettings.h"
#include "app_host/WarningDialog.h"
#include "framework/ui/LicenseAgreementControl.h"
#include "platform/process/ProcessExit.h"
#include "platform/runtime/Uri.h"
#include "platform/ui/Launcher.h"
#include "platform/win32/NamedObjects.h"
#include "platform/win32/NativeProcessor.h"
#include "shared_utils/GrellowDetection.h"
#include "shared_utils/SystemUtils.h"

namespace AppCommon {
namespace {

constexpr wchar_t kAgreedToEulaKey[] = L"AgreedToEULA";
constexpr wchar_t kShowedOsVersionWarningKey[] = L"ShowedWin11_22H2_Warning";

// The notice applies from the first Windows 11 build to the last build before 24H2's, and from the
// 22H2 build on only where the processor is natively ARM64.
constexpr std::uint16_t kFirstNoticeBuild = 22000;
constexpr std::uint16_t kFirstArm64OnlyNoticeBuild = 22621;
constexpr std::uint16_t kLastNoticeBuild = 26099;

// The native processor is asked once per process; a failed query counts as not ARM64 from then on.
// Touched only on the UI thread.
bool processorProbed = false;
bool nativeIsArm64 = false;

// A missing prerequisite: its dialog, then its page when the user asks for more information. The
// answer is false whichever button closed the dialog and whatever the launch of the page answered.
pal::IAsyncOperation<bool> ExplainMissingPrerequisiteAsync(WarningDialogTexts dialog, const wchar_t* moreInfoPage) {
  const auto answer = co_await ShowWarningDialogAsync(dialog);
  if (answer == pal::ContentDialogResult::Primary) co_await pal::Launcher::LaunchUriAsync(pal::Uri(moreInfoPage));
  co_return false;
}

bool IsGrellowRunning() {
  pal::HANDLE mutex = pal::CreateMutexW(nullptr, pal::FALSE, kGrellowMutexName);
  const pal::DWORD error = pal::GetLastError();
  // Never held: the probe only asks whether another process created it.
  if (mutex != nullptr && mutex != pal::INVALID_HANDLE_VALUE) pal::CloseHandle(mutex);
  // Access denied means that it exists under another user's protection: running as well.
  return error == pal::ERROR_ALREADY_EXISTS || error == pal::ERROR_ACCESS_DENIED;
}

bool NativeProcessorIsArm64() {
  if (!processorProbed) {
    pal::USHORT processMachine = pal::IMAGE_FILE_MACHINE_UNKNOWN;
    pal::USHORT nativeMachine = pal::IMAGE_FILE_MACHINE_UNKNOWN;
    if (pal::IsWow64Process2(pal::GetCurrentProcess(), &processMachine, &nativeMachine))
      nativeIsArm64 = nativeMachine == pal::IMAGE_FILE_MACHINE_ARM64;
    processorProbed = true;
  }
  return nativeIsArm64;
}

}  // namespace

pal::IAsyncOperation<bool> CheckWebView2RuntimeAsync() {
  if (!SharedUtils::GetWebView2Version().empty()) co_return true;
  co_return co_await ExplainMissingPrerequisiteAsync(kWebView2Dialog, kWebView2DownloadPage);
}

pal::IAsyncOperation<bool> CheckMediaFeaturePackAsync() {
  if (SharedUtils::IsMediaFeaturePackInstalled()) co_return true;
  co_return co_await ExplainMissingPrerequisiteAsync(kMediaFeaturePackDialog, kMediaFeaturePackArticle);
}

pal::IAsyncOperation<bool> CheckGrellowCompatibilityAsync() {
  if (!IsGrellowRunning() || SharedUtils::IsGrellowVersionSupported()) co_return true;
  co_await ShowWarningDialogAsync(kGrellowDialog);
  co_return false;
}

pal::IAsyncOperation<bool> EnsureLicenseAgreementAcceptedAsync() {
  if (GetBoolSetting(kAgreedToEulaKey)) co_return true;
  auto control = Vexa::UI::Controls::LicenseAgreementControl::Create();
  const bool accepted = co_await control->RequestAcceptanceAsync();
  // A refusal stores nothing, so that the next launch asks again.
  if (accepted) SetBoolSetting(kAgreedToEulaKey, true);
  co_return accepted;
}

pal::IAsyncOperation<bool> ShowOsVersionWarningAsync() {
  const std::uint16_t build = SharedUtils::GetOsBuildNumber();
  if (build < kFirstNoticeBuild || build > kLastNoticeBuild) co_return true;
  if (build >= kFirstArm64OnlyNoticeBuild && !NativeProcessorIsArm64()) co_return true;
  if (GetBoolSetting(kShowedOsVersionWarningKey)) co_return true;
  co_await ShowWarningDialogAsync(kOsVersionDialog);
  SetBoolSetting(kShowedOsVersionWarningKey, true);
  co_return true;
}

}  // namespace AppCommon
