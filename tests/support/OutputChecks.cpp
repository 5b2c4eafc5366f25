/*
 * Builds gtest assertion results over captured program output, and each failure message carries
 * the whole text that was checked. The ProgramRun overload waits for the run to end, then checks
 * the exit code before counting lines.
 */
#include "support/OutputChecks.h"

#include <algorithm>

namespace testing_support {

::testing::AssertionResult OneLine(const std::string& text) {
  // Empty text fails, text without a trailing newline fails, and "a\nb\n" fails because it has two
  // newlines.
  if (!text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not exactly one line: \"" << text << "\"";
}

::testing::AssertionResult EndedWithOneLine(const ProgramResult& result, int code) {
  if (result.exitCode != code)
    return ::testing::AssertionFailure() << "ended with " << result.exitCode << ", not " << code
                                         << "; standard error:\n"
                                         << result.err;
  return OneLine(result.err) << " on standard error";
}

::testing::AssertionResult EndedWithOneLine(ProgramRun& run, int code) {
  const int exitCode = run.Wait();
  return EndedWithOneLine(ProgramResult{exitCode, run.Out(), run.Err()}, code);
}

::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const auto& line : lines) {
    const auto found = text.find(line, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing, or out of order: " << line << "\n" << text;
    // The search resumes after the end of the match, so the lines {"a","b"} fail against "ba": "a"
    // is found at index 1, and "b" is then sought from index 2.
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
