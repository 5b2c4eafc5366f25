// The fixture of the local settings' tests: a temporary data root, the current package's values, and
// what lies beside its settings file.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/ApplicationData.h"
#include "platform/storage/SettingsNode.h"
#include "support/TempDataRoot.h"

namespace application_data_fixture {

using testing_support::WriteText;

inline std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with("settings.json.unreadable-")) found.push_back(entry.path());
  return found;
}

class ApplicationDataTest : public ::testing::Test {
 protected:
  std::shared_ptr<pal::ApplicationDataContainerSettings> Values() {
    return pal::ApplicationData::Current()->LocalSettings()->Values();
  }
  testing_support::TempDataRoot root_;
};

// The same type and the same bits (a NaN's sign and payload, the sign of a zero).
inline bool SameData(const pal::SettingValue& a, const pal::SettingValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* x = std::get_if<double>(&a))
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
  if (auto* x = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace application_data_fixture
