/*
 * Tests Uri::FromFilePath. An absolute path of this machine becomes a file URI in which blanks,
 * reserved characters, the percent sign and the UTF-8 bytes of non-ASCII characters are
 * percent-escaped. Empty, relative, foreign, NUL-bearing and invalid-code-point paths are refused
 * with E_INVALIDARG.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/Text.h"
#include "platform/runtime/Uri.h"
#include "support/UiTestSupport.h"

TEST(FileUri, AnAbsolutePathBecomesAnEscapedFileUri) {
  const struct {
    std::wstring path;
    std::wstring uri;
  } cases[] = {
      {L"/home/ana/Videos/clip.mp4", L"file:///home/ana/Videos/clip.mp4"},
      {L"/home/ana/My Videos/a#b?c%d.mkv", L"file:///home/ana/My%20Videos/a%23b%3Fc%25d.mkv"},
      {L"/tmp/caf\u00e9 \U0001F3AC.mp4", L"file:///tmp/caf%C3%A9%20%F0%9F%8E%AC.mp4"},
      {L"/", L"file:///"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pal::ToUtf8(c.path));
    const auto uri = pal::Uri::FromFilePath(c.path);
    EXPECT_EQ(uri.ToString(), c.uri);
    EXPECT_EQ(uri.SchemeName(), L"file");
  }
}

TEST(FileUri, APathNoUriCanCarryIsRefused) {
  const std::wstring refused[] = {
      L"",
      L"clip.mp4",                    // relative
      L"C:\\Videos\\clip.mp4",        // not a path of this machine
      std::wstring(L"/tmp/a\0b", 8),  // NUL
      std::wstring(L"/tmp/") + wchar_t(0xD800),
      std::wstring(L"/tmp/") + wchar_t(0x110000),
  };
  for (const auto& path : refused) {
    SCOPED_TRACE(pal::ToUtf8(path));
    EXPECT_EQ(testing_support::HrOf([&] { pal::Uri::FromFilePath(path); }), pal::E_INVALIDARG);
  }
  const auto big = pal::Uri::FromFilePath(L"/" + std::wstring(1 << 20, L' '));
  EXPECT_EQ(big.ToString().size(), 8u + 3u * (1u << 20)) << "a megabyte of blanks, each escaped";
}
