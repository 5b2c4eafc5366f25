// A launch that meets the running instance in its shutdown: the owner says that it is closing instead of
// taking an activation that nobody would act on, and the launch starts as the next owner once the key
// is free, or ends saying why when the closing owner does not end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/instance/AppInstance.h"
#include "support/KorvoProcessFixture.h"
#include "support/TestSupport.h"

using testing_support::kKey;
using testing_support::KorvoProcessTest;
using testing_support::kOwnerLine;

TEST_F(KorvoProcessTest, ALaunchDuringShutdownStartsAsTheNextOwnerWithItsActivation) {
  // The owner's services never finish stopping: it stays in its shutdown until the test ends it.
  const auto closing = Profile("closing", R"({"framework": {"trace": true, "services": {"stopDelayMs": -1}}})");
  auto owner = StartOwner({{"KORVO_MACHINE", closing}, {"KORVO_DIAGNOSTICS", "1"}});
  owner->Signal(SIGTERM);
  // The services are told to stop once the main window has closed and no longer takes activations.
  ASSERT_TRUE(owner->WaitForErr("ServiceProvider.StopAsync()")) << owner->Err();
  auto later = Activate({"--protocol", "korvo://during/shutdown"});
  ASSERT_TRUE(owner->WaitForErr("AppInstance: answered an activation with 0x8007045B")) << owner->Err();
  EXPECT_EQ(owner->Err().find("activation received"), std::string::npos) << owner->Err();
  // The launch waits for the closing owner rather than ending as if its link had been taken.
  EXPECT_EQ(later->Wait(std::chrono::seconds(0)), -1);
  ::kill(owner->Pid(), SIGKILL);  // the end of the owner's shutdown, whenever it comes
  EXPECT_EQ(owner->Wait(), 128 + SIGKILL);
  EXPECT_TRUE(later->WaitForErr(kOwnerLine)) << later->Err();
  EXPECT_TRUE(later->WaitForErr("framework: main page navigates to \"korvo://during/shutdown\" (launch)"))
      << later->Out() << later->Err();
  later->Signal(SIGTERM);
  EXPECT_EQ(later->Wait(), 0) << later->Err();
}

TEST_F(KorvoProcessTest, ALaunchEndsWithOneAndSaysWhyWhenTheOwnerNeitherTakesItsActivationNorEnds) {
  std::filesystem::create_directories(Folder());
  ::chmod(Folder().parent_path().c_str(), 0700);
  ::chmod(Folder().c_str(), 0700);
  const struct {
    bool closing;  // else the owner drops every message unanswered, as one that is going away does
    std::string line;
  } owners[] = {
      {true,
       "korvo: the running instance is closing and did not end within 30 seconds; start the program again once it "
       "has ended\n"},
      {false,
       "korvo: the running instance did not take the activation within 30 seconds and did not end; start the "
       "program again\n"},
  };
  for (const auto& o : owners) {
    std::atomic<int> asked{0};
    pal::ActivationListener owner(
        pal::KeyOwnership::TryAcquire(Folder(), kKey), kKey,
        [&](std::shared_ptr<pal::AppActivationArguments>, const pal::ActivationListener::Answer& answer) {
          ++asked;
          if (o.closing) answer(pal::kInstanceClosing);
        },
        pal::ActivationListener::Options{::geteuid(), std::chrono::milliseconds(5000), false});
    // The launch's clock runs 20 times fast: its 30 seconds take 1.5 s, and each redirect still has half a
    // second to be answered.
    auto later = Activate({"--protocol", "korvo://never/taken"},
                          {{"KORVO_MACHINE", Profile("fast", R"({"clock": {"rate": 20}})")}});
    EXPECT_EQ(later->Wait(), 1) << o.line;
    EXPECT_EQ(later->Err(), o.line);
    EXPECT_EQ(later->Out(), "");
    // An owner that went away is asked again, not given up on at the first drop.
    if (!o.closing) {
      EXPECT_GT(asked.load(), 1);
    }
  }
}

TEST_F(KorvoProcessTest, OfTwoLaunchesDuringShutdownOneStartsAndTheOtherHandsItsLinkToIt) {
  const auto closing = Profile("closing", R"({"framework": {"trace": true, "services": {"stopDelayMs": -1}}})");
  auto owner = StartOwner({{"KORVO_MACHINE", closing}, {"KORVO_DIAGNOSTICS", "1"}});
  owner->Signal(SIGTERM);
  ASSERT_TRUE(owner->WaitForErr("ServiceProvider.StopAsync()")) << owner->Err();
  std::unique_ptr<testing_support::ProgramRun> later[] = {Activate({"--protocol", "korvo://later/0"}),
                                                          Activate({"--protocol", "korvo://later/1"})};
  ASSERT_TRUE(owner->WaitForErrTimes("AppInstance: answered an activation with 0x8007045B", 2)) << owner->Err();
  ::kill(owner->Pid(), SIGKILL);
  EXPECT_EQ(owner->Wait(), 128 + SIGKILL);
  // Whichever takes the key first starts with its link; the other finds a new owner and hands it over.
  int handedOver = -1;
  const auto oneEnded = [&] {
    for (int i : {0, 1})
      if (later[i]->Wait(std::chrono::seconds(0)) == 0) handedOver = i;
    return handedOver != -1;
  };
  ASSERT_TRUE(testing_support::Eventually(oneEnded)) << later[0]->Err() << later[1]->Err();
  auto& next = later[1 - handedOver];
  const std::string nextLink = "korvo://later/" + std::to_string(1 - handedOver);
  const std::string handedLink = "korvo://later/" + std::to_string(handedOver);
  EXPECT_TRUE(next->WaitForErr("framework: main page navigates to \"" + nextLink + "\" (launch)")) << next->Err();
  EXPECT_TRUE(next->WaitForErr("framework: main page navigates to \"" + handedLink + "\" (later activation)"))
      << next->Err();
  next->Signal(SIGTERM);
  EXPECT_EQ(next->Wait(), 0) << next->Err();
}
