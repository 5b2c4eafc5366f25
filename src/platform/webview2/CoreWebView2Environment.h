// The WebView2 runtime's environment class, as far as the system asks it anything: the version of the
// installed runtime. The answer (a version text, possibly empty, or a failure) comes from the machine.
// Any thread.
#pragma once

#include <string>
#include <string_view>

namespace pal {

class CoreWebView2Environment {
 public:
  // The version of the runtime that would be used (for the browser folder given, or the installed
  // one when it is empty). Throws an HResultError when the query fails, as when the class cannot be
  // activated or no runtime answers.
  static std::wstring GetAvailableBrowserVersionString(std::wstring_view browserExecutableFolder = {});
};

}  // namespace pal
