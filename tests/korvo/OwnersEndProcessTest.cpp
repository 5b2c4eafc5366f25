// Links sent while the owner ends, in every way it can: it declines the licence, it closes at once, it is
// killed, it shuts down slowly. Many launches at once, since the races are the point: each link must be
// opened by some owner, or its launch must end with a non-zero code. A launch that ends with 0 has had its
// link taken, and a taken link is opened.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/KorvoProcessFixture.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

using testing_support::DataRootEnvironment;
using testing_support::KorvoProcessTest;
using testing_support::kOwnerLine;
using testing_support::ProgramRun;

namespace {

constexpr int kLinksPerRoad = 20;

class OwnersEndTest : public KorvoProcessTest {
 protected:
  // A launch that carries its own link, korvo://<road>/<n>.
  void SendLinks(const std::string& road, int count, const std::map<std::string, std::string>& env = {}) {
    for (int i = 0; i < count; ++i) {
      links_.push_back("korvo://" + road + "/" + std::to_string(links_.size()));
      senders_.push_back(Activate({"--protocol", links_.back()}, env));
    }
  }

  bool Opened(const std::string& link, const std::vector<ProgramRun*>& owners) {
    const std::string line = "main page navigates to \"" + link + "\"";
    for (auto* owner : owners)
      if ((owner->Out() + owner->Err()).find(line) != std::string::npos) return true;
    for (const auto& sender : senders_)
      if ((sender->Out() + sender->Err()).find(line) != std::string::npos) return true;
    return false;
  }

  // The links neither opened by an owner nor reported by their launch's non-zero exit.
  std::vector<std::size_t> Unaccounted(const std::vector<ProgramRun*>& owners) {
    std::vector<std::size_t> unaccounted;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      const int code = senders_[i]->Wait(std::chrono::seconds(0));
      if (!Opened(links_[i], owners) && (code == -1 || code == 0)) unaccounted.push_back(i);
    }
    return unaccounted;
  }

  // Waits, with a bound sized for a loaded machine, until every link is accounted for; then ends the
  // launches that became owners.
  void ExpectNoLinkLost(const std::vector<ProgramRun*>& owners) {
    const auto bound = std::chrono::steady_clock::now() + testing_support::kHangBound;
    auto unaccounted = Unaccounted(owners);
    while (!unaccounted.empty() && std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      unaccounted = Unaccounted(owners);
    }
    for (const std::size_t i : unaccounted) {
      ADD_FAILURE() << links_[i] << " was lost: its launch "
                    << (senders_[i]->Wait(std::chrono::seconds(0)) == 0 ? "ended with 0" : "still runs") << "\n"
                    << senders_[i]->Out() << senders_[i]->Err();
    }
    for (const auto& sender : senders_)
      if (sender->Wait(std::chrono::seconds(0)) == -1) sender->Signal(SIGTERM);
    for (const auto& sender : senders_) {
      const int code = sender->Wait();
      EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << sender->Err();
    }
  }

  std::vector<std::string> links_;
  std::vector<std::unique_ptr<ProgramRun>> senders_;
};

}  // namespace

TEST_F(OwnersEndTest, NoLinkIsLostAroundAnOwnerThatDeclinesTheLicence) {
  // Each round on a fresh data root, where the licence is asked; the launches accept it if they start.
  for (int round = 0; round < 2; ++round) {
    const auto folder = root_ / ("round " + std::to_string(round));
    const auto env = DataRootEnvironment(folder);
    auto declining = env;
    declining["KORVO_DIALOG_ANSWER"] = "close";
    auto owner = Korvo({}, declining);
    const auto lock = folder / "run" / "korvo-instances" / pal::DataRootTag(folder / "data") /
                      (pal::InstanceFileStem(testing_support::kKey) + ".lock");
    ASSERT_TRUE(
        testing_support::Eventually([&] { return std::filesystem::exists(lock); }, testing_support::kHangBound));
    SendLinks("declined", kLinksPerRoad / 2, env);
    EXPECT_EQ(owner->Wait(), 0) << owner->Err();
    EXPECT_EQ((owner->Out() + owner->Err()).find(kOwnerLine), std::string::npos);
    ExpectNoLinkLost({owner.get()});
  }
}

TEST_F(OwnersEndTest, NoLinkIsLostAroundAnOwnerThatClosesAtOnce) {
  auto owner = Korvo({}, {{"KORVO_MACHINE", Profile("close", R"({"ui": {"steps": ["close"]}})")}});
  ASSERT_TRUE(testing_support::Eventually([&] { return KeyExists(); }, testing_support::kHangBound));
  SendLinks("closed", kLinksPerRoad);
  EXPECT_EQ(owner->Wait(), 0) << owner->Err();
  ExpectNoLinkLost({owner.get()});
}

TEST_F(OwnersEndTest, NoLinkIsLostAroundAnOwnerKilledWhileItIsStopped) {
  auto owner = StartOwner();
  owner->Signal(SIGSTOP);
  SendLinks("killed", kLinksPerRoad / 2);
  // Killed while their messages are with it: each waits for an answer that never comes (they have 10
  // seconds before they give up; a loaded machine may not have started them all in the first five).
  if (!WaitsOnASocket(owner->Pid()).has_value()) GTEST_SKIP() << "the kernel does not tell where a thread waits";
  const auto waiting = [&] {
    std::size_t count = 0;
    for (const auto& sender : senders_) count += WaitsOnASocket(sender->Pid()).value_or(false) ? 1 : 0;
    return count;
  };
  testing_support::Eventually([&] { return waiting() == senders_.size(); }, std::chrono::seconds(5));
  ASSERT_GT(waiting(), 0u);
  owner->Signal(SIGKILL);
  SendLinks("killed", kLinksPerRoad / 2);
  EXPECT_EQ(owner->Wait(), 128 + SIGKILL);
  ExpectNoLinkLost({owner.get()});
}

TEST_F(OwnersEndTest, NoLinkIsLostAroundAnOwnerThatShutsDownSlowly) {
  auto owner =
      StartOwner({{"KORVO_MACHINE", Profile("slow", R"({"framework": {"services": {"stopDelayMs": 1000}}})")}});
  SendLinks("terminated", kLinksPerRoad / 2);
  owner->Signal(SIGTERM);
  SendLinks("terminated", kLinksPerRoad / 2);
  EXPECT_EQ(owner->Wait(), 0) << owner->Err();
  ExpectNoLinkLost({owner.get()});
}

TEST_F(OwnersEndTest, ACancelledCloseKeepsTakingLinks) {
  auto owner = StartOwner({{"KORVO_MACHINE", Profile("declines quit", R"({"framework": {"downloadsRunning": true},
      "ui": {"dialogAnswers": {"Downloads are in progress": "Don't quit"}}})")}});
  owner->Signal(SIGTERM);
  ASSERT_TRUE(owner->WaitForErr("window 1 \"Korvo\": stays open (the close was cancelled)")) << owner->Err();
  auto later = Activate({"--protocol", "korvo://after/a/cancelled/close"});
  EXPECT_EQ(later->Wait(), 0) << later->Err();
  EXPECT_TRUE(owner->WaitForErr("main page navigates to \"korvo://after/a/cancelled/close\" (later activation)"))
      << owner->Err();
  owner->Signal(SIGKILL);
  owner->Wait();
}
