#include "platform/webview2/CoreWebView2Environment.h"

#include "platform/machine/Machine.h"
#include "platform/runtime/Errors.h"

namespace pal {

std::wstring CoreWebView2Environment::GetAvailableBrowserVersionString(std::wstring_view browserExecutableFolder) {
  const auto machine = CurrentMachine();
  // A browser folder of its own is never installed on these machines.
  if (!browserExecutableFolder.empty()) throw HResultError(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  if (machine->webView2Failure) throw HResultError(*machine->webView2Failure);
  return machine->webView2Version;
}

}  // namespace pal
