// Checks of what a program wrote, as assertion results that show the whole text when they fail.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProgramRun.h"

namespace testing_support {

// Whether text is exactly one whole line: a single newline, at its end.
::testing::AssertionResult OneLine(const std::string& text);

// Whether a run ended with the code and wrote exactly one line on standard error, as a program that
// refuses what it was given does (ProgramRun: waits for its end).
::testing::AssertionResult EndedWithOneLine(const ProgramResult& result, int code);
::testing::AssertionResult EndedWithOneLine(ProgramRun& run, int code);

// Whether each of the lines occurs in text after the end of the one before.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines);

}  // namespace testing_support
