// The path functions of the platform: removing an extension answers the platform's results and refuses
// bad arguments without reading past the buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/process/PathCch.h"

using namespace pal;

// Only a dot in the last path component counts as an extension, and only the final one is removed.
// S_FALSE means nothing was removed and the text is unchanged, as with C:\Apps.d\Korvo or an empty
// path.
TEST(PathCch, RemoveExtensionAnswersThePlatformsHresults) {
  struct Case {
    std::wstring path;
    HRESULT hr;
    std::wstring after;
  };
  const Case cases[] = {
      {L"Korvo.exe", S_OK, L"Korvo"},
      {L"Korvo.Beta.exe", S_OK, L"Korvo.Beta"},
      {L"C:\\Apps\\Korvo.exe", S_OK, L"C:\\Apps\\Korvo"},
      {L"Korvo", S_FALSE, L"Korvo"},
      {L"C:\\Apps.d\\Korvo", S_FALSE, L"C:\\Apps.d\\Korvo"},
      {L"", S_FALSE, L""},
  };
  for (const auto& c : cases) {
    // The narrowing copy is enough for these all-ASCII paths.
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    wchar_t buffer[MAX_PATH] = {};
    std::copy(c.path.begin(), c.path.end(), buffer);
    EXPECT_EQ(PathCchRemoveExtension(buffer, MAX_PATH), c.hr);
    EXPECT_EQ(std::wstring(buffer), c.after);
  }
}

// No terminator within cch means the call refuses and the text is unchanged. A cch of 0, a cch
// above PATHCCH_MAX_CCH or a null path is also refused.
TEST(PathCch, RemoveExtensionRefusesBadArgumentsWithoutReadingPastTheBuffer) {
  wchar_t unterminated[4] = {L'a', L'.', L'b', L'c'};
  EXPECT_EQ(PathCchRemoveExtension(unterminated, 4), E_INVALIDARG);
  EXPECT_EQ(unterminated[1], L'.');
  wchar_t ok[8] = L"a.b";
  EXPECT_EQ(PathCchRemoveExtension(ok, 0), E_INVALIDARG);
  EXPECT_EQ(PathCchRemoveExtension(ok, PATHCCH_MAX_CCH + 1), E_INVALIDARG);
  EXPECT_EQ(PathCchRemoveExtension(nullptr, 8), E_INVALIDARG);
}
