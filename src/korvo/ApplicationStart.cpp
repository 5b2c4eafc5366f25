// The shell's application start callback: Application::Start runs it on the UI thread.
#include "app_host/ApplicationStart.h"

#include "korvo/App.h"
#include "platform/runtime/ErrorInfo.h"

pal::Application::InitializationCallback MakeApplicationStartCallback(
    std::shared_ptr<pal::AppActivationArguments> arguments) {
  return [arguments = std::move(arguments)]() -> pal::HRESULT {
    try {
      // The platform holds the application object from here on; the callback keeps no reference.
      const auto app = pal::Application::Make<Korvo::App>(arguments);
      app->InitializeComponent();  // the constructor has loaded the markup already
      return pal::S_OK;
    } catch (...) {
      // Only the code crosses back to the platform; the message travels beside it, so the failed start
      // reports its cause.
      return pal::CaughtHrWithErrorInfo();
    }
  };
}
