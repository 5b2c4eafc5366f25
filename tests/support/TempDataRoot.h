// A fresh data root for one test: KORVO_DATA points at a new temporary folder while the object lives.
// With Runtime::Own, XDG_RUNTIME_DIR points at a runtime folder of its own too, so that the keys of the
// single instance live in the test's folders as well. Both variables are put back as they were and the
// folders removed at the end. Create it before any thread of the test starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace testing_support {

class TempDataRoot {
 public:
  enum class Runtime { Inherited, Own };

  explicit TempDataRoot(Runtime runtime = Runtime::Inherited) : dataEnv_("KORVO_DATA", data_.Path().c_str()) {
    if (runtime == Runtime::Own) {
      runtime_.emplace();
      runtimeEnv_.emplace("XDG_RUNTIME_DIR", runtime_->Path().c_str());
    }
  }
  TempDataRoot(const TempDataRoot&) = delete;
  TempDataRoot& operator=(const TempDataRoot&) = delete;

  const std::filesystem::path& Path() const { return data_.Path(); }
  // The folder XDG_RUNTIME_DIR names (Runtime::Own only).
  const std::filesystem::path& RuntimeFolder() const { return runtime_.value().Path(); }
  // The settings file of a package family under this root.
  std::filesystem::path SettingsFile(const std::string& family = "ZelvinInc.KorvoWin_h3r5tz0kq7vsc") const {
    return Path() / "Packages" / family / "Settings" / "settings.json";
  }

 private:
  TempDir data_;
  ScopedEnv dataEnv_;
  std::optional<TempDir> runtime_;
  std::optional<ScopedEnv> runtimeEnv_;
};

}  // namespace testing_support
