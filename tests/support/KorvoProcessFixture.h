// The fixture of the tests that run the real korvo binary: a temporary folder for the data root, the
// runtime folder and machine profiles, and the programs started with that environment.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_host/InstanceKey.h"
#include "support/ProgramRun.h"
#include "platform/instance/ActivationArguments.h"
#include "platform/instance/InstanceChannel.h"
#include "platform/runtime/Text.h"

namespace process_tests {

constexpr const wchar_t* kKey = kSingleInstanceKey;
constexpr const char* kOwnerLine = "window 1 \"Korvo\": activated";
constexpr const char* kIdentityMessage =
    "message box [error] \"Korvo\": This application requires a package identity.\n";

class KorvoProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvo-process-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "run");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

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
    extra.emplace("KORVO_DATA", (root_ / "data").string());
    extra.emplace("XDG_RUNTIME_DIR", (root_ / "run").string());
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

  static std::string ReceivedLine(const pal::AppActivationArguments& args) {
    return "korvo: activation received (" + pal::ToUtf8(pal::ActivationKindName(args.Kind())) + "): " +
           pal::DescribeActivation(args) + "\n";
  }

  std::filesystem::path root_;
};

}  // namespace process_tests
