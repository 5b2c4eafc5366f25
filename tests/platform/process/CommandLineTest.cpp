/*
 * Tests for the command-line helpers, which split a line into arguments and build a line from
 * arguments. SplitCommandLine is checked against fixed cases. QuoteCommandLineArgument and
 * BuildCommandLine are checked by splitting their output back. GetCommandLineW is compared with
 * the process's real arguments, and CommandLineToArgvW with a block released by LocalFree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/process/CommandLine.h"
#include "platform/runtime/Text.h"

using namespace pal;

namespace {

// One line paired with the arguments it must split into.
struct SplitCase {
  const wchar_t* line;
  std::vector<std::wstring> argv;
};

// Backslashes are literal unless they come right before a quote. 2n+1 of them give n backslashes
// and a literal quote: a\\\"b gives a\"b. 2n of them give n backslashes and the quote toggles
// quoting. Inside quotes, "" gives one quote and ends the quoted part. The first argument ends at
// its closing quote and takes no escapes.
const SplitCase kSplitCases[] = {
    {LR"(prog a b)", {L"prog", L"a", L"b"}},
    {LR"("C:\Program Files\Korvo\Korvo.exe" /url x)", {LR"(C:\Program Files\Korvo\Korvo.exe)", L"/url", L"x"}},
    {LR"(prog "a b" c)", {L"prog", L"a b", L"c"}},
    {LR"(prog a\\b \\server\share)", {L"prog", LR"(a\\b)", LR"(\\server\share)"}},  // no quote: literal
    {LR"(prog a\"b)", {L"prog", LR"(a"b)"}},                                        // 2n+1: literal quote
    {LR"(prog a\\\"b)", {L"prog", LR"(a\"b)"}},
    {LR"(prog a\\\\"b c")", {L"prog", LR"(a\\b c)"}},  // 2n: quote opens
    {LR"(prog a"b c"d)", {L"prog", L"ab cd"}},
    {LR"(prog "a""b")", {L"prog", LR"(a"b)"}},
    {LR"(prog "a"" b")", {L"prog", LR"(a")", L"b"}},  // "" ends the quoted part
    {LR"(prog "")", {L"prog", L""}},
    {L"prog \t a \t\tb  ", {L"prog", L"a", L"b"}},
    {LR"(prog "unterminated b)", {L"prog", L"unterminated b"}},
    {LR"("prog x"y z)", {L"prog x", L"y", L"z"}},  // the program ends at its quote
    {LR"(C:\a\"b c)", {LR"(C:\a\"b)", L"c"}},      // no escapes in the program
};

}  // namespace

TEST(CommandLine, SplitsByThePlatformRules) {
  // The line is streamed as UTF-8 so a failure shows which case broke.
  for (const auto& c : kSplitCases) EXPECT_EQ(SplitCommandLine(c.line), c.argv) << ToUtf8(c.line);
}

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(QuoteCommandLineArgument(L"plain"), L"plain");
  EXPECT_EQ(QuoteCommandLineArgument(LR"(a\b\)"), LR"(a\b\)");
  EXPECT_EQ(QuoteCommandLineArgument(L""), LR"("")");
  EXPECT_EQ(QuoteCommandLineArgument(LR"(a"b)"), LR"("a\"b")");
  EXPECT_EQ(QuoteCommandLineArgument(LR"(a b\)"), LR"("a b\\")");
  EXPECT_EQ(QuoteCommandLineArgument(LR"(x\"y z)"), LR"("x\\\"y z")");
}

// Whatever BuildCommandLine makes must split back into exactly the same arguments. This covers
// empty arguments, whitespace, quotes, trailing backslashes, UNC paths and non-ASCII text,
// including a character beyond the basic plane.
TEST(CommandLine, BuiltLineSplitsIntoTheSameArguments) {
  const std::vector<std::vector<std::wstring>> cases = {
      {L"/usr/bin/korvo"},
      {L"korvo", L""},
      {L"korvo", L"a b", L"tab\there", L"new\nline"},
      {L"korvo", LR"(quote"inside)", LR"(\")", LR"("")"},
      {L"korvo", LR"(trail\)", LR"(trail with space\)", LR"(\\server\share\)", LR"(\)"},
      {L"/opt/with space/korvo", LR"(https://example.com/?a=1&b="2")", L"/runningUnderAutomation"},
      {L"korvo", L"ünïcødé ✓", L"—", L"\U0001F3AC"},
  };
  for (const auto& argv : cases) {
    const std::wstring line = BuildCommandLine(argv);
    EXPECT_EQ(SplitCommandLine(line), argv) << ToUtf8(line);
  }
}

TEST(CommandLine, GetCommandLineWGivesThisProcesssArguments) {
  // Each argument in this file is followed by a NUL byte. The loop cuts at each NUL and decodes
  // the pieces from UTF-8.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::wstring> argv;
  for (std::size_t start = 0; start < bytes.size();) {
    const auto end = bytes.find('\0', start);
    argv.push_back(FromUtf8(bytes.substr(start, end - start)));
    start = end + 1;
  }
  EXPECT_EQ(SplitCommandLine(GetCommandLineW()), argv);
}

TEST(CommandLine, CommandLineToArgvWIsOneReleasableBlock) {
  // Starting at -1 shows the call really wrote the count.
  int count = -1;
  wchar_t** argv = CommandLineToArgvW(LR"(prog "a b" c)", &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(argv[1], L"a b");
  EXPECT_STREQ(argv[2], L"c");
  // The array ends with a null entry after the last argument. The whole block is released by one
  // LocalFree, which answers nullptr.
  EXPECT_EQ(argv[3], nullptr);
  EXPECT_EQ(LocalFree(argv), nullptr);

  // An empty text stands for the program itself.
  argv = CommandLineToArgvW(L"", &count);
  ASSERT_NE(argv, nullptr);
  EXPECT_EQ(count, 1);
  // An empty line yields one argument, this test executable's own path.
  EXPECT_NE(std::wstring(argv[0]).find(L"platform_tests"), std::wstring::npos);
  LocalFree(argv);

  // Without a place to put the count, the call answers nullptr.
  EXPECT_EQ(CommandLineToArgvW(L"prog", nullptr), nullptr);
}
