// The XAML application: one per process. Application::Start makes the calling (main) thread the UI
// thread: it creates that thread's dispatcher queue, runs the initialization callback there, calls the
// application's OnLaunched, and runs the dispatcher loop until the application has exited. Exit begins
// the queue's shutdown, so "framework shutdown starting" handlers and their deferrals run before the
// loop ends. While the loop runs, Ctrl-C, SIGTERM, SIGHUP or "close" typed on the terminal ask the main
// window (the oldest shown window) to close, as its close button would; without a window they exit. A
// signal that came before the loop (see ProcessSignals.h) is taken when it starts.
// Everything here runs on the UI thread, except Exit and Current, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/async/DispatcherQueue.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Inspectable.h"
#include "platform/ui/ResourceDictionary.h"

namespace pal {

enum class ApplicationHighContrastAdjustment : std::uint32_t { None = 0, Auto = 0xFFFFFFFF };

class LaunchActivatedEventArgs final : public IInspectable {
 public:
  explicit LaunchActivatedEventArgs(std::wstring arguments) : arguments_(std::move(arguments)) {}
  const std::wstring& Arguments() const { return arguments_; }

 private:
  std::wstring arguments_;
};

class Application : public virtual IInspectable, public std::enable_shared_from_this<Application> {
 public:
  // Runs on the UI thread before the loop starts; a failure HRESULT (or an exception, as its HRESULT)
  // stops the start: Start then throws an HResultError with that code.
  using InitializationCallback = std::function<HRESULT()>;

  // Returns when the application has exited. Throws RPC_E_WRONG_THREAD on a thread that already has a
  // dispatcher queue, and E_ILLEGAL_METHOD_CALL while another Start runs.
  static void Start(InitializationCallback callback);

  // The application object, or null.
  static std::shared_ptr<Application> Current();

  // Makes the application object and lets the platform hold it until the process ends (the platform's
  // ownership of the object that the initialization callback creates; Start returning does not end it).
  template <typename T, typename... Args>
  static std::shared_ptr<T> Make(Args&&... args) {
    auto app = std::make_shared<T>(std::forward<Args>(args)...);
    Hold(app);
    return app;
  }

  std::shared_ptr<ResourceDictionary> Resources() const { return resources_; }
  void Resources(std::shared_ptr<ResourceDictionary> value) { resources_ = std::move(value); }
  ApplicationHighContrastAdjustment HighContrastAdjustment() const { return highContrast_; }
  void HighContrastAdjustment(ApplicationHighContrastAdjustment value) { highContrast_ = value; }

  // For tests, which make one application after another in a process: the platform lets go of the
  // application object it holds, as the end of the process would. Not while Start runs.
  static void ReleaseForTesting() { LetGo(); }

  // Ends the application: begins the UI queue's shutdown (from any thread), once. Nothing when not started.
  void Exit();
  // Whether the running application is ending: Exit was called, or a close request found no window to
  // close. A launch still on its way to its window stops where it stands (any thread).
  static bool IsEnding();

  // Called once on the UI thread after the initialization callback, from the loop.
  virtual void OnLaunched(const std::shared_ptr<LaunchActivatedEventArgs>& args);

  std::wstring GetRuntimeClassName() const override { return L"Microsoft.UI.Xaml.Application"; }
  ~Application() override;

 protected:
  // Registers the object as the application; E_ILLEGAL_STATE_CHANGE while another one exists.
  Application();

 private:
  static void Hold(std::shared_ptr<Application> app);
  static void LetGo();

  std::shared_ptr<ResourceDictionary> resources_;
  ApplicationHighContrastAdjustment highContrast_ = ApplicationHighContrastAdjustment::Auto;
};

// The UI thread's dispatcher queue while Application::Start runs, else null.
std::shared_ptr<DispatcherQueue> ApplicationDispatcherQueue();

// What a close request from the user does on the UI thread: the oldest shown open window is asked to
// close; without one, the application is ending from then on, the questions open on the terminal are
// closed without an answer and the application exits once the program has taken those answers.
// Application::Start routes Ctrl-C, SIGTERM, SIGHUP, Ctrl-D and the terminal's "close" here; tests may
// call it on the UI thread.
void RequestMainWindowClose(std::wstring_view source);

}  // namespace pal
