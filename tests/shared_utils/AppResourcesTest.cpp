/*
 * Tests FindAppResource and LookupAppResource, which look a key up in the current application's
 * resource dictionary. The first test builds a dictionary with a merged child and an own entry
 * that shadows one in that child. The second checks the null answers when there is no application
 * and when the application's resources are removed.
 */
#include <gtest/gtest.h>

#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/ui/Application.h"
#include "shared_utils/AppResources.h"

using namespace pal;
using SharedUtils::FindAppResource;
using SharedUtils::LookupAppResource;

namespace {

// Creating one is enough for FindAppResource to see its resources.
class TestApp final : public Application {};

// An arbitrary object, compared by identity in the expectations.
struct Broker final : IInspectable {};

}  // namespace

TEST(FindAppResource, AnswersWhatTheApplicationsResourcesHoldUnderTheKey) {
  auto app = std::make_shared<TestApp>();
  const auto broker = std::make_shared<Broker>();
  const auto snapPoint = Box(720.0);
  const auto shadowed = Box(1.0);
  auto merged = std::make_shared<ResourceDictionary>();
  merged->Insert(L"NormalWindowSnapPoint", snapPoint);
  merged->Insert(L"UIBroker", shadowed);
  app->Resources()->MergedDictionaries()->Append(merged);
  app->Resources()->Insert(L"UIBroker", broker);

  const struct {
    const wchar_t* key;
    ObjectPtr expected;
  } cases[] = {
      {L"UIBroker", broker},                  // the own entry comes before the merged one
      {L"NormalWindowSnapPoint", snapPoint},  // found by the dictionary's own search of its merged ones
      {L"MaxContentAreaWidth", nullptr},
      {L"uibroker", nullptr},  // keys are exact
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << ToUtf8(c.key));
    EXPECT_EQ(FindAppResource(c.key), c.expected);
  }
  // LookupAppResource takes a boxed key; a boxed string finds the same entry as the plain key.
  EXPECT_EQ(LookupAppResource(Box(L"UIBroker")), broker);
  EXPECT_EQ(LookupAppResource(Box(std::int32_t{7})), nullptr) << "a key that is not a string is not held";
}

TEST(FindAppResource, NullWithoutAnApplicationOrItsResources) {
  // Checks that no application is current before one is created here.
  EXPECT_EQ(Application::Current(), nullptr);
  EXPECT_EQ(FindAppResource(L"UIBroker"), nullptr);

  auto app = std::make_shared<TestApp>();
  app->Resources()->Insert(L"UIBroker", std::make_shared<Broker>());
  // Setting the resources to null makes the lookup answer null, even though an entry was inserted
  // before.
  app->Resources(nullptr);
  EXPECT_EQ(FindAppResource(L"UIBroker"), nullptr);
}
