// korvo-settings: lists, reads, writes (with an explicit type) and removes the values of a package's
// local settings, containers included, from outside the apps, as a person preparing a machine or a
// test would. It goes through the same store as the apps, so its changes are as safe as theirs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvo_tools {

// Runs one command line (args without the program name; --help tells its shape). Answers the exit code:
// 0 done (help and version included), 1 nothing there (no such value or container) or the store
// failed, 2 a usage error; every failure is one line on err. Uses the current machine's package unless
// --package names a package family.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korvo_tools
