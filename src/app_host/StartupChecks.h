// The checks that a launch awaits, one after another, before it starts the framework's modules. Four
// are gates that answer whether the launch may go on: the WebView2 runtime, the Media Feature Pack, the
// older media product Grellow, and the licence agreement (asked once, remembered as "AgreedToEULA").
// A gate that fails explains itself in a warning dialog and answers false. The fifth shows a one-time
// notice on certain Windows 11 builds (remembered as "ShowedWin11_22H2_Warning") and always answers
// true. None catches: an error completes its operation with that error and writes no later setting.
// The UI thread of the launch; every await resumes there.
#pragma once

#include "platform/async/Async.h"

namespace AppCommon {

// The pages that the MoreInfo buttons open.
inline constexpr wchar_t kWebView2DownloadPage[] =
    L"https://developer.microsoft.com/microsoft-edge/webview2/#download-section";
inline constexpr wchar_t kMediaFeaturePackArticle[] =
    L"https://support.microsoft.com/topic/"
    L"media-feature-pack-list-for-windows-n-editions-c1c6fffa-d052-8338-7a79-a4bb980a700a";

// The named mutex that the running older media product holds.
inline constexpr wchar_t kGrellowMutexName[] = L"Grellow-{A47F1C2E-8D35-4B96-9E0A-3C5B7D21F864}";

pal::IAsyncOperation<bool> CheckWebView2RuntimeAsync();
pal::IAsyncOperation<bool> CheckMediaFeaturePackAsync();
pal::IAsyncOperation<bool> CheckGrellowCompatibilityAsync();
pal::IAsyncOperation<bool> EnsureLicenseAgreementAcceptedAsync();
pal::IAsyncOperation<bool> ShowOsVersionWarningAsync();

}  // namespace AppCommon
