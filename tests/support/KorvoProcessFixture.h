// The fixture of the tests that run the real korvo binary: a temporary folder for the data root, the
// runtime folder and machine profiles, and the programs started with that environment.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "app_host/InstanceKey.h"
#include "platform/instance/ActivationArguments.h"
#include "platform/instance/InstanceChannel.h"
#include "platform/runtime/Text.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace testing_support {

constexpr const wchar_t* kKey = AppCommon::kSingleInstanceKey;
constexpr const char* kOwnerLine = "window 1 \"Korvo\": activated";
constexpr const char* kIdentityMessage =
    "message box [error] \"Korvo\": This application requires a package identity.\n";

// The data root and runtime folder of the programs that a test starts, in the test's own folder:
// KORVO_DATA names folder/data and XDG_RUNTIME_DIR folder/run, which is made here, so that their settings
// and the keys of their single instance stay there.
inline std::map<std::string, std::string> DataRootEnvironment(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "run");
  return {{"KORVO_DATA", (folder / "data").string()}, {"XDG_RUNTIME_DIR", (folder / "run").string()}};
}

// The values that the programs stored in the package's settings file under a data root (an empty object
// while there is no file).
inline nlohmann::json StoredSettings(const std::filesystem::path& dataRoot) {
  std::ifstream in(dataRoot / "Packages" / "ZelvinInc.KorvoWin_h3r5tz0kq7vsc" / "Settings" / "settings.json");
  if (!in) return nlohmann::json::object();
  return nlohmann::json::parse(in)["values"];
}

class KorvoProcessTest : public ::testing::Test {
 protected:
  // The folder of the keys of this test's data root.
  std::filesystem::path Folder() const { return root_ / "run" / "korvo-instances" / pal::DataRootTag(root_ / "data"); }
  std::filesystem::path SocketPath() const { return Folder() / (pal::InstanceFileStem(kKey) + ".sock"); }
  bool KeyExists() const { return std::filesystem::exists(Folder() / (pal::InstanceFileStem(kKey) + ".lock")); }

  std::string Profile(const std::string& name, const std::string& json) const {
    const auto path = root_ / (name + ".json");
    std::ofstream(path) << json;
    return path.string();
  }

  std::map<std::string, std::string> Env(std::map<std::string, std::string> extra = {}) const {
    extra.merge(DataRootEnvironment(root_));          // what extra names stays as it is
    extra.emplace("KORVO_DIALOG_ANSWER", "primary");  // the licence, asked on the first run
    return extra;
  }

  std::unique_ptr<ProgramRun> Korvo(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), KORVO_PROGRAM);
    return std::make_unique<ProgramRun>(std::move(args), Env(std::move(env)));
  }

  std::unique_ptr<ProgramRun> Activate(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), KORVO_ACTIVATE);
    return std::make_unique<ProgramRun>(std::move(args), Env(std::move(env)));
  }

  std::unique_ptr<ProgramRun> StartOwner(std::map<std::string, std::string> env = {}) {
    auto owner = Korvo({}, std::move(env));
    EXPECT_TRUE(owner->WaitForErr(kOwnerLine)) << owner->Out() << owner->Err();
    return owner;
  }

  // Whether a thread of the process waits in a read on a Unix socket, as a launch whose message is with the
  // owner waits for the answer. Null when the kernel does not tell where a thread waits.
  static std::optional<bool> WaitsOnASocket(pid_t pid) {
    std::error_code ec;
    bool told = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      std::string where;
      std::ifstream(task.path() / "wchan") >> where;
      if (where == "unix_stream_read_generic") return true;
      told = told || (!where.empty() && where != "0");
    }
    return told ? std::optional<bool>(false) : std::nullopt;
  }

  static std::string ReceivedLine(const pal::AppActivationArguments& args) {
    return "korvo: activation received (" + pal::ToUtf8(pal::ActivationKindName(args.Kind())) +
           "): " + pal::DescribeActivation(args) + "\n";
  }

  TempDir dir_;
  const std::filesystem::path root_ = dir_.Path();
};

}  // namespace testing_support
