// Runs a built program as a child process with extra environment variables and collects its exit code
// and its output, for the process-level tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// The environment is the test's own plus `environment` (an empty value removes the variable).
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment);

}  // namespace testing_support
