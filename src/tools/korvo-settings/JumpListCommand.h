// korvo-settings jump-list: prints a package's jump list as the platform keeps it, so that a person can
// see what the shell left there. One line says where the list comes from, one its system group, then
// one line per entry, fields separated by tabs.
#pragma once

#include <ostream>
#include <string>

namespace korvo_tools {

// Throws pal::HResultError when the stored list cannot be read.
void PrintJumpList(const std::wstring& familyName, std::ostream& out);

}  // namespace korvo_tools
