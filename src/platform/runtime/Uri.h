// The platform's Uri as far as activations carry one: made from text with a scheme, it keeps that text
// and gives it back unchanged (this machine does not canonicalise URIs). Immutable; any thread.
#pragma once

#include <string>
#include <string_view>

namespace pal {

class Uri {
 public:
  // Throws HResultError(E_INVALIDARG) when the text does not begin with a scheme ("name:").
  explicit Uri(std::wstring_view text);
  // The file URI of an absolute path ("file:///" and the path's UTF-8 bytes, each byte other than '/' and
  // the unreserved characters percent-escaped). A relative path, or one holding a NUL or a character
  // that is no Unicode scalar value, is E_INVALIDARG.
  static Uri FromFilePath(std::wstring_view path);

  const std::wstring& RawUri() const { return raw_; }
  std::wstring ToString() const { return raw_; }
  std::wstring SchemeName() const;

  // True when the text begins with a scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
  static bool HasScheme(std::wstring_view text);

 private:
  std::wstring raw_;
};

}  // namespace pal
