// The stand-in's event bus: the events that the shell raises for the framework, recorded in the journal.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "framework/services/EventBus.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

// Tells only whether a sender was given; the sender object itself is never written out.
std::wstring SenderText(const pal::ObjectPtr& sender) { return sender ? L"sender" : L"null"; }

class EventBus final : public IEventBus {
 public:
  // Each of the five Raise methods only records a journal line with its arguments; none of them
  // delivers the event anywhere else.
  void RaiseWindowActivated(pal::ObjectPtr sender, pal::WindowActivationState state) override {
    // The activation state is written as its integer value.
    Record(fmt::format(L"EventBus.RaiseWindowActivated({}, {})", SenderText(sender), static_cast<int>(state)));
  }
  void RaiseUserActivity(pal::ObjectPtr sender, pal::DateTime time) override {
    // The time is written as its raw UniversalTime number.
    Record(fmt::format(L"EventBus.RaiseUserActivity({}, {})", SenderText(sender), time.UniversalTime));
  }
  void RaiseWindowVisibilityChanged(pal::ObjectPtr sender, bool visible) override {
    Record(fmt::format(L"EventBus.RaiseWindowVisibilityChanged({}, {})", SenderText(sender), Bool(visible)));
  }
  void RaiseSessionChanged(pal::ObjectPtr sender, bool value) override {
    Record(fmt::format(L"EventBus.RaiseSessionChanged({}, {})", SenderText(sender), Bool(value)));
  }
  void RaisePowerSettingChanged(pal::ObjectPtr sender, bool value) override {
    Record(fmt::format(L"EventBus.RaisePowerSettingChanged({}, {})", SenderText(sender), Bool(value)));
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.EventBus"; }
};

class EventBusFactoryStatics final : public IEventBusFactoryStatics {
 public:
  // Always returns the one bus that was created with these statics.
  std::shared_ptr<IEventBus> GetEventBus() override { return bus_; }

 private:
  const std::shared_ptr<EventBus> bus_ = std::make_shared<EventBus>();
};

}  // namespace

void RegisterEventBus() {
  // Registers under EventBusFactory::ClassName, so that lookups by that name reach these statics.
  pal::RegisterActivationFactory(EventBusFactory::ClassName, std::make_shared<EventBusFactoryStatics>());
}

}  // namespace Vexa::StandIn::detail
