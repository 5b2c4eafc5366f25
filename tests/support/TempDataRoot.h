// A fresh data root for one test: KORVO_DATA points at a new temporary folder while the object lives,
// and the folder is removed afterwards. Create it before any thread of the test starts.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

class TempDataRoot {
 public:
  TempDataRoot() {
    if (const char* old = std::getenv("KORVO_DATA")) previous_ = old;
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    ::setenv("KORVO_DATA", path_.c_str(), 1);
  }
  ~TempDataRoot() {
    if (previous_) ::setenv("KORVO_DATA", previous_->c_str(), 1);
    else ::unsetenv("KORVO_DATA");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDataRoot(const TempDataRoot&) = delete;
  TempDataRoot& operator=(const TempDataRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The settings file of a package family under this root.
  std::filesystem::path SettingsFile(const std::string& family = "ZelvinInc.KorvoWin_h3r5tz0kq7vsc") const {
    return path_ / "Packages" / family / "Settings" / "settings.json";
  }

 private:
  std::filesystem::path path_;
  std::optional<std::string> previous_;
};

}  // namespace testing_support
