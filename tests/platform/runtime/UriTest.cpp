#include <gtest/gtest.h>

#include <uriparser/Uri.h>

#include <string>
#include <string_view>

#include "platform/runtime/Text.h"
#include "platform/runtime/Uri.h"

using pal::Uri;

namespace {

// Whether uriparser reads a scheme at the start of text. Only what stands before the first ':' can be
// one, and what follows cannot change that, so it reads the text up to that ':' and no further.
bool UriparserFindsScheme(std::wstring_view text) {
  const std::size_t colon = text.find(L':');
  const std::wstring head(text.substr(0, colon == std::wstring_view::npos ? text.size() : colon + 1));
  UriUriW uri;
  const wchar_t* error = nullptr;
  if (uriParseSingleUriExW(&uri, head.data(), head.data() + head.size(), &error) != URI_SUCCESS) return false;
  const bool found = uri.scheme.first == head.data() && uri.scheme.afterLast == head.data() + colon;
  uriFreeUriMembersW(&uri);
  return found;
}

}  // namespace

// The check runs where uriparser is not loaded (it is loaded lazily, and a later launch forwarding a link
// checks its URI before anything else), so it is held to uriparser's answers here.
TEST(Uri, HasSchemeAnswersAsUriparserDoes) {
  const struct {
    std::wstring text;
    bool scheme;
  } cases[] = {
      {L"korvo://title/42", true},
      {L"KORVO:", true},
      {L"a:", true},
      {L"ms-settings:privacy", true},
      {L"z9+-.:what follows is not looked at", true},
      {L"", false},
      {L":", false},
      {L":korvo", false},
      {L"korvo", false},
      {L"korvo//title:42", false},
      {L"9p:x", false},
      {L"+a:", false},
      {L".a:", false},
      {L"ko rvo:", false},
      {L"ko_rvo:", false},
      {L"ko%72vo:", false},
      {L"/abs:path", false},
      {L"?q:", false},
      {L"k\u00F6r:", false},
      {L"\uFF4Borvo:", false},  // a fullwidth letter
      {std::wstring(L"a\0b:", 4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pal::ToUtf8(c.text));
    EXPECT_EQ(Uri::HasScheme(c.text), c.scheme);
    EXPECT_EQ(UriparserFindsScheme(c.text), c.scheme);
  }
  // Every character of the first two blocks, first and later in a scheme.
  for (wchar_t c = 0; c < 0x180; ++c) {
    for (const std::wstring& text : {std::wstring(1, c) + L":", L"k" + std::wstring(1, c) + L":"}) {
      SCOPED_TRACE(static_cast<int>(c));
      EXPECT_EQ(Uri::HasScheme(text), UriparserFindsScheme(text));
    }
  }
}
