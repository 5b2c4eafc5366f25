// What a machine profile is refused with: the error line of the parse, or of the load, for the tests that
// hold it against their expectation.
#pragma once

#include <filesystem>
#include <string>

#include "platform/profile/MachineProfile.h"

namespace profile_refusal {

// The error line of parsing text as the profile file (resolving against root), or "(no error)".
inline std::string ParseError(const std::string& text, const std::string& file = "p.json",
                              const std::filesystem::path& root = {}) {
  try {
    pal::ParseMachineProfile(text, file, root);
  } catch (const pal::ProfileError& e) {
    return e.what();
  }
  return "(no error)";
}

// The error line of loading the profile file, or "(no error)".
inline std::string LoadError(const std::filesystem::path& file) {
  try {
    pal::LoadMachineProfile(file);
  } catch (const pal::ProfileError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace profile_refusal
