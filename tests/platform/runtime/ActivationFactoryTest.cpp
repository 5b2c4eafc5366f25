/*
 * Checks the table that maps runtime class names to activation factories. A registered name
 * activates a new instance each time. An unregistered name, or a mere prefix of a registered one,
 * fails with REGDB_E_CLASSNOTREG, and a factory that makes no instances fails with E_NOTIMPL.
 * Asking for an interface that the factory or instance lacks gives E_NOINTERFACE, and a
 * ScopedActivationFactory puts back what was registered before it. Deferred registrations run in
 * the order they were deferred, at the next use of the table, and only once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/ActivationFactory.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::HrOf;

namespace {

class Thing final : public IInspectable {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Test.Thing"; }
};

// A factory interface that only some registered factories implement; Answer returning 42 shows
// which factory was found.
class IThingStatics : public virtual IActivationFactory {
 public:
  virtual int Answer() = 0;
};

// A static class: it has statics, and no instance can be made of it.
class ThingStatics final : public IThingStatics {
 public:
  int Answer() override { return 42; }
};

}  // namespace

TEST(ActivationFactory, ActivatesARegisteredClassByName) {
  ScopedActivationFactory scoped(L"Test.Thing",
                                 MakeActivationFactory([] { return ObjectPtr(std::make_shared<Thing>()); }));
  auto first = ActivateInstance(L"Test.Thing");
  auto second = ActivateInstanceAs<Thing>(L"Test.Thing");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetRuntimeClassName(), L"Test.Thing");
  // ObjectPtr(second) converts the typed pointer, so the two activations are compared as plain
  // objects.
  EXPECT_NE(first, ObjectPtr(second)) << "each activation makes a new instance";
}

TEST(ActivationFactory, AnUnknownNameIsClassNotRegistered) {
  EXPECT_EQ(HrOf([] { ActivateInstance(L"Test.Nowhere"); }), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(HrOf([] { GetActivationFactory(L"Test.Nowhere"); }), REGDB_E_CLASSNOTREG);
  // A prefix of a registered name is not that name.
  ScopedActivationFactory scoped(L"Test.Thing",
                                 MakeActivationFactory([] { return ObjectPtr(std::make_shared<Thing>()); }));
  EXPECT_EQ(HrOf([] { ActivateInstance(L"Test.Thin"); }), REGDB_E_CLASSNOTREG);
}

TEST(ActivationFactory, AClassWithoutDefaultActivationFailsWithNotImplemented) {
  ScopedActivationFactory scoped(L"Test.Statics", std::make_shared<ThingStatics>());
  EXPECT_EQ(HrOf([] { ActivateInstance(L"Test.Statics"); }), E_NOTIMPL);
  EXPECT_EQ(GetActivationFactoryAs<IThingStatics>(L"Test.Statics")->Answer(), 42);
}

TEST(ActivationFactory, AFactoryWithoutTheAskedInterfaceIsNoInterface) {
  ScopedActivationFactory scoped(L"Test.Thing",
                                 MakeActivationFactory([] { return ObjectPtr(std::make_shared<Thing>()); }));
  EXPECT_EQ(HrOf([] { GetActivationFactoryAs<IThingStatics>(L"Test.Thing"); }), E_NOINTERFACE);
  EXPECT_EQ(HrOf([] { ActivateInstanceAs<IThingStatics>(L"Test.Thing"); }), E_NOINTERFACE);
}

// The inner scope's factory makes instances, so activation succeeds inside it; on leaving it the
// statics factory answers again, and a name with no earlier registration is unregistered when its
// scope ends.
TEST(ActivationFactory, AScopedFactoryRestoresThePreviousOne) {
  ScopedActivationFactory outer(L"Test.Statics", std::make_shared<ThingStatics>());
  {
    ScopedActivationFactory inner(L"Test.Statics",
                                  MakeActivationFactory([] { return ObjectPtr(std::make_shared<Thing>()); }));
    EXPECT_NE(ActivateInstance(L"Test.Statics"), nullptr);
  }
  EXPECT_EQ(GetActivationFactoryAs<IThingStatics>(L"Test.Statics")->Answer(), 42);
  { ScopedActivationFactory fresh(L"Test.Fresh", std::make_shared<ThingStatics>()); }
  EXPECT_FALSE(IsActivationFactoryRegistered(L"Test.Fresh"));
}

// Deferring runs nothing, so ran stays empty until the scoped registration uses the table; the
// deferred ones run first in order, each seeing its own registrations, and the scoped one then
// replaces them. After the scope ends, the second deferred factory, which makes instances, is in
// place again, and ran stays at two entries.
TEST(ActivationFactory, DeferredRegistrationsRunInOrderAtTheNextUseAndOnlyOnce) {
  std::vector<std::wstring> ran;
  DeferActivationFactoryRegistration([&] {
    ran.push_back(L"first");
    RegisterActivationFactory(L"Test.Deferred", std::make_shared<ThingStatics>());
    // A registration may use the registry: it sees what it has registered so far.
    EXPECT_TRUE(IsActivationFactoryRegistered(L"Test.Deferred"));
  });
  DeferActivationFactoryRegistration([&] {
    ran.push_back(L"second");
    RegisterActivationFactory(L"Test.Deferred",
                              MakeActivationFactory([] { return ObjectPtr(std::make_shared<Thing>()); }));
  });
  EXPECT_TRUE(ran.empty());
  {
    // A registration made now comes after the deferred ones, so it replaces theirs.
    ScopedActivationFactory scoped(L"Test.Deferred", std::make_shared<ThingStatics>());
    EXPECT_EQ(ran, (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_EQ(GetActivationFactoryAs<IThingStatics>(L"Test.Deferred")->Answer(), 42);
  }
  EXPECT_NE(ActivateInstance(L"Test.Deferred"), nullptr) << "the second deferred registration's factory is back";
  EXPECT_EQ(ran.size(), 2u);
  RegisterActivationFactory(L"Test.Deferred", nullptr);
}
