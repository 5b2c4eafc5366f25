// The product's controls library Korvo.Controls, linked by import: its module start and stop, and its
// type-information provider, which knows "Korvo.Controls.TVCommonResources" (a resource dictionary),
// "Korvo.Controls.SplashScreen" (window content during the launch) and "Korvo.Controls.DiagnosticsDisplay"
// (content of the diagnostics window). The plain functions reach the library through a replaceable
// process-wide instance, so tests can put a mock in its place. UI thread.
#pragma once

#include <memory>

#include "platform/ui/XamlTypes.h"

namespace Korvo::Controls {

// The library behind the plain functions.
class IControlsLibrary {
 public:
  virtual ~IControlsLibrary() = default;
  virtual void Startup() = 0;
  virtual void Shutdown() = 0;
  virtual std::shared_ptr<pal::IXamlMetadataProvider> ViewsXamlMetadataProvider() = 0;
};

// Replaces the library (null restores the stand-in); answers the previous one.
std::shared_ptr<IControlsLibrary> InstallControlsLibrary(std::shared_ptr<IControlsLibrary> library);

struct Module {
  Module() = delete;
  static void Startup();
  static void Shutdown();
};

std::shared_ptr<pal::IXamlMetadataProvider> ViewsXamlMetadataProvider();

// For tests: installs a library for the scope and restores the previous one after it.
class ScopedControlsLibrary {
 public:
  explicit ScopedControlsLibrary(std::shared_ptr<IControlsLibrary> library)
      : previous_(InstallControlsLibrary(std::move(library))) {}
  ~ScopedControlsLibrary() { InstallControlsLibrary(previous_); }
  ScopedControlsLibrary(const ScopedControlsLibrary&) = delete;
  ScopedControlsLibrary& operator=(const ScopedControlsLibrary&) = delete;

 private:
  std::shared_ptr<IControlsLibrary> previous_;
};

}  // namespace Korvo::Controls
