// The shell's main window, the runtime class "Korvo.MainWindow": the framework's window, titled with the
// application's display name, kept in the application's properties under "MainWindow", and a user of
// the process-wide Media Foundation device manager, to which it supplies a Direct3D 11 video device when
// the manager has none yet. Made and destroyed on the UI thread.
#pragma once

#include <memory>

#include "korvo/generated/MainWindowBase.h"
#include "platform/graphics/Direct3D11.h"
#include "platform/graphics/DxgiDeviceManager.h"

namespace Korvo {

// The window's default interface; it has no members.
class IMainWindow : public virtual pal::IInspectable {};

class MainWindow final : public MainWindowBase, public IMainWindow {
 public:
  static constexpr wchar_t ClassName[] = L"Korvo.MainWindow";

  // A new main window, as activation by name makes one. Throws HResultError when the title or the
  // application property cannot be set, or when a created device lacks ID3D10Multithread; a window
  // that fails leaves no "MainWindow" entry behind. Device-manager failures are not errors.
  static std::shared_ptr<MainWindow> Create();
  ~MainWindow() override;

  // The window's device factory, free of any window state: the hardware attempt (useWarp false) tries
  // the video flags and then no flags; the WARP attempt has no flags. device is null unless it succeeds.
  static pal::HRESULT CreateVideoDevice(bool useWarp, std::shared_ptr<pal::ID3D11Device>& device);

  std::wstring GetRuntimeClassName() const override { return ClassName; }

  // Only Create makes windows: the application property needs the window's own reference.
  struct PrivateTag {};
  explicit MainWindow(PrivateTag) {}

 private:
  void Construct();
  void UseSharedVideoDevice();

  pal::UINT resetToken = 0;
  pal::HANDLE deviceHandle = nullptr;                        // a handle on the manager's own device
  std::shared_ptr<pal::IMFDXGIDeviceManager> deviceManager;  // set while the lock is held
  std::shared_ptr<pal::ID3D11Device> videoDevice;            // the device this window installed
};

}  // namespace Korvo
