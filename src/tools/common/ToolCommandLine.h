// What the command-line tools share in how they read their command line (with CLI11): --help and
// --version answer on standard output with exit code 0, and a usage error is one line on standard error
// that says what was wrong and where the help is, with exit code 2. Any thread; no state.
#pragma once

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace korvo_tools {

inline constexpr int kUsageErrorExitCode = 2;

// The program's version, as --version prints it ("korvo-settings 0.1.0").
std::string VersionText(const std::string& program);

// A usage error of the command-line library in the tools' own words: the option or command, and what
// it expects ("--kind expects N, not \"abc\"", "unknown option --bogus", "write needs KEY TYPE VALUE").
// The user's words in it are escaped as the tools quote them everywhere (pal::ForListField), so no
// control character or stray byte reaches the terminal.
std::string UsageErrorText(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args);

// Parses args (without the program name) into app. Answers false when the process should end with
// exitCode: after help or the version was printed (0), or after the one-line usage error (2).
bool ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      int& exitCode);

}  // namespace korvo_tools
