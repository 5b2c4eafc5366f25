// The file URI of a path, made by uriparser so that its escaping is that of a well-kept RFC 3986
// implementation rather than one of our own. The library is loaded when a path first needs its URI: most
// runs never make one, and a library linked in would be mapped and relocated at every start.
#include <dlfcn.h>
#include <uriparser/Uri.h>

#include <string>

#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Uri.h"

namespace pal {
namespace {

using UnixFilenameToUriString = decltype(&uriUnixFilenameToUriStringA);

UnixFilenameToUriString LoadUnixFilenameToUriString() {
  static const UnixFilenameToUriString function = []() -> UnixFilenameToUriString {
    void* library = ::dlopen(KORVO_URIPARSER_LIBRARY, RTLD_NOW | RTLD_LOCAL);  // kept for the process's life
    return library == nullptr
               ? nullptr
               : reinterpret_cast<UnixFilenameToUriString>(::dlsym(library, "uriUnixFilenameToUriStringA"));
  }();
  if (function == nullptr)
    throw HResultError(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
                       FromUtf8(std::string("the URI library ") + KORVO_URIPARSER_LIBRARY + " cannot be loaded"));
  return function;
}

}  // namespace

Uri Uri::FromFilePath(std::wstring_view path) {
  if (path.empty() || path.front() != L'/') throw HResultError(E_INVALIDARG, L"not an absolute file path");
  for (wchar_t c : path) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      throw HResultError(E_INVALIDARG, L"the file path holds a character that no URI can carry");
  }
  const std::string bytes = ToUtf8(path);
  // The size uriparser asks for: the scheme, then at most three characters per byte, then the NUL.
  std::string uri(7 + 3 * bytes.size() + 1, '\0');
  if (LoadUnixFilenameToUriString()(bytes.c_str(), uri.data()) != URI_SUCCESS)
    throw HResultError(E_INVALIDARG, L"no URI can be made from the file path");
  uri.resize(uri.find('\0'));
  return Uri(FromUtf8(uri));
}

}  // namespace pal
