#include "platform/runtime/Uri.h"

#include "platform/runtime/Errors.h"

namespace pal {
namespace {
bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
}  // namespace

// RFC 3986's scheme rule, written here rather than asked of uriparser: a later launch that forwards a link
// checks it on its way out, before anything else needs uriparser, which is loaded only when first needed
// to keep starts fast (FileUri.cpp). The tests hold it to uriparser's answers.
bool Uri::HasScheme(std::wstring_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L':') return true;
    if (!IsAsciiLetter(c) && !(c >= L'0' && c <= L'9') && c != L'+' && c != L'-' && c != L'.') return false;
  }
  return false;
}

Uri::Uri(std::wstring_view text) : raw_(text) {
  if (!HasScheme(text)) throw HResultError(E_INVALIDARG, L"not a URI: " + raw_);
}

std::wstring Uri::SchemeName() const { return raw_.substr(0, raw_.find(L':')); }

}  // namespace pal
