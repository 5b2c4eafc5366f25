// The real korvo owner and its peers: connections that never finish their message, and data roots that
// are separate instances.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/KorvoProcessFixture.h"

using testing_support::KorvoProcessTest;
using testing_support::kOwnerLine;

TEST_F(KorvoProcessTest, IdlePeersDelayNoLaterLaunch) {
  auto owner = StartOwner();
  int idle[2];
  for (int& fd : idle) {
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", SocketPath().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  }
  const auto begin = std::chrono::steady_clock::now();
  auto second = Activate({"--protocol", "korvo://not-held-up"});
  EXPECT_EQ(second->Wait(), 0);
  // Served one after the other, each idle peer would hold it for the whole read limit: 10 s in all, which
  // no launch takes by itself however slow the build and busy the machine. The read limit runs on the
  // owner's clock, which a machine profile cannot slow, so this is the fault's own time and no speed test.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
  EXPECT_TRUE(owner->WaitForErr("korvo://not-held-up")) << owner->Err();
  for (int fd : idle) ::close(fd);
  owner->Signal(SIGTERM);
  EXPECT_EQ(owner->Wait(), 0);
}

TEST_F(KorvoProcessTest, SeparateDataRootsAreSeparateInstances) {
  const std::string other = (root_ / "other data").string();
  auto first = StartOwner();
  auto second = StartOwner({{"KORVO_DATA", other}});  // its own owner, not a launch forwarded to the first
  auto toFirst = Activate({"--protocol", "korvo://first"});
  auto toSecond = Activate({"--protocol", "korvo://second"}, {{"KORVO_DATA", other}});
  EXPECT_EQ(toFirst->Wait(), 0);
  EXPECT_EQ(toSecond->Wait(), 0);
  EXPECT_TRUE(first->WaitForErr("korvo://first")) << first->Err();
  EXPECT_TRUE(second->WaitForErr("korvo://second")) << second->Err();
  for (auto* owner : {first.get(), second.get()}) {
    owner->Signal(SIGTERM);
    EXPECT_EQ(owner->Wait(), 0);
  }
  EXPECT_EQ(first->Err().find("korvo://second"), std::string::npos);
  EXPECT_EQ(second->Err().find("korvo://first"), std::string::npos);
}

TEST_F(KorvoProcessTest, TheDataRootIsAnAbsoluteFolderAndNeverASharedOne) {
  const std::string home = (root_ / "home").string();
  const std::string noDataFolder =
      "korvo: no folder for the program's data: set KORVO_DATA, XDG_DATA_HOME (an absolute path) or HOME\n";
  auto owner = StartOwner({{"KORVO_DATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", home}});
  owner->Signal(SIGTERM);
  EXPECT_EQ(owner->Wait(), 0);
  EXPECT_TRUE(std::filesystem::exists(root_ / "home" / ".local" / "share" / "korvo" / "Packages"));

  // A relative folder would depend on where the program starts: refused, whichever variable holds it.
  const std::map<std::string, std::string> refused[] = {
      {{"KORVO_DATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", ""}},
      {{"KORVO_DATA", "relative/data"}, {"HOME", home}},
      {{"KORVO_DATA", ""}, {"XDG_DATA_HOME", "relative/data"}, {"HOME", home}},
  };
  const std::string lines[] = {noDataFolder, "korvo: KORVO_DATA must be an absolute path, not \"relative/data\"\n",
                               "korvo: XDG_DATA_HOME must be an absolute path, not \"relative/data\"\n"};
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    auto run = Korvo({}, refused[i]);
    EXPECT_EQ(run->Wait(), 78) << i;
    EXPECT_EQ(run->Err(), lines[i]);
    EXPECT_EQ(run->Out(), "");
  }
  EXPECT_FALSE(std::filesystem::exists("relative/data"));
}
