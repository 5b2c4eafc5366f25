// The stand-in's logging manager: the settings from "-logging" reach it; the profile may leave it out.
#include "framework/services/TVLoggingManager.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "platform/ui/Terminal.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

class LoggingManager final : public TVLogging::ITVLoggingManager {
 public:
  void SetOutputFolder(const std::wstring& folder) override { Receive(L"SetOutputFolder(" + Quote(folder) + L")"); }
  void SetFileLoggingEnabled(bool enabled) override { Receive(L"SetFileLoggingEnabled(" + Bool(enabled) + L")"); }
  void SetVerboseJsonLoggingEnabled(bool enabled) override {
    Receive(L"SetVerboseJsonLoggingEnabled(" + Bool(enabled) + L")");
  }
  void SetVerboseValueStoreLoggingEnabled(bool enabled) override {
    Receive(L"SetVerboseValueStoreLoggingEnabled(" + Bool(enabled) + L")");
  }

 private:
  // A person running the program sees each setting that reaches the manager (from "-logging").
  static void Receive(const std::wstring& call) {
    Record(L"TVLoggingManager." + call);
    pal::Terminal::Current()->PrintLine(L"framework: logging manager " + call);
  }
};

class LoggingManagerStatics final : public TVLogging::ITVLoggingManagerStatics {
 public:
  std::shared_ptr<TVLogging::ITVLoggingManager> GetLoggingManager() override {
    return Profile().loggingManager ? manager_ : nullptr;
  }

 private:
  const std::shared_ptr<LoggingManager> manager_ = std::make_shared<LoggingManager>();
};

}  // namespace

void RegisterLoggingManager() {
  pal::RegisterActivationFactory(TVLogging::TVLoggingManager::ClassName, std::make_shared<LoggingManagerStatics>());
}

}  // namespace Vexa::StandIn::detail
