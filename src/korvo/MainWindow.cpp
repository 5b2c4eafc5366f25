#include "korvo/MainWindow.h"

#include "platform/process/Com.h"
#include "platform/ui/CoreApplication.h"
#include "shared_utils/DeploymentUtils.h"

namespace Korvo {
namespace {

constexpr wchar_t kPropertyKey[] = L"MainWindow";

constexpr pal::D3D_FEATURE_LEVEL kFeatureLevels[] = {
    pal::D3D_FEATURE_LEVEL_11_1, pal::D3D_FEATURE_LEVEL_11_0, pal::D3D_FEATURE_LEVEL_10_1, pal::D3D_FEATURE_LEVEL_10_0,
    pal::D3D_FEATURE_LEVEL_9_3,  pal::D3D_FEATURE_LEVEL_9_2,  pal::D3D_FEATURE_LEVEL_9_1};

constexpr pal::UINT kVideoFlags = pal::D3D11_CREATE_DEVICE_VIDEO_SUPPORT | pal::D3D11_CREATE_DEVICE_BGRA_SUPPORT |
                                  pal::D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS;

pal::HRESULT CreateDevice(pal::D3D_DRIVER_TYPE driverType, pal::UINT flags,
                          std::shared_ptr<pal::ID3D11Device>& device) {
  return pal::D3D11CreateDevice(nullptr, driverType, nullptr, flags, kFeatureLevels,
                                static_cast<pal::UINT>(std::size(kFeatureLevels)), pal::D3D11_SDK_VERSION, &device,
                                nullptr, nullptr);
}

}  // namespace

std::shared_ptr<MainWindow> MainWindow::Create() {
  auto window = std::make_shared<MainWindow>(PrivateTag{});
  window->Construct();
  window->InitializeComponent();  // creation's own call; the markup is loaded already
  return window;
}

void MainWindow::Construct() {
  InitializeComponent();
  Title(SharedUtils::GetAppDisplayName());
  pal::CoreApplication::Properties()->Insert(kPropertyKey, shared_from_this());
  try {
    UseSharedVideoDevice();
  } catch (...) {
    // The window is not made: it must not stay reachable under "MainWindow".
    const auto properties = pal::CoreApplication::Properties();
    if (properties->HasKey(kPropertyKey) && properties->Lookup(kPropertyKey) == shared_from_this())
      properties->Remove(kPropertyKey);
    throw;
  }
}

void MainWindow::UseSharedVideoDevice() {
  // Without the shared manager the window works without it.
  if (pal::FAILED(pal::MFLockDXGIDeviceManager(&resetToken, &deviceManager))) return;
  // Success means that the manager already holds a device, which the window uses through the handle.
  if (pal::SUCCEEDED(deviceManager->OpenDeviceHandle(&deviceHandle))) return;
  deviceHandle = nullptr;

  if (pal::FAILED(CreateVideoDevice(false, videoDevice))) {
    videoDevice.reset();
    CreateVideoDevice(true, videoDevice);
  }
  if (!videoDevice) return;  // the manager stays without a device

  std::shared_ptr<pal::ID3D10Multithread> multithread;
  pal::ThrowIfFailed(pal::QueryInterface(videoDevice, &multithread));
  multithread->SetMultithreadProtected(pal::TRUE);
  deviceManager->ResetDevice(videoDevice, resetToken);
}

pal::HRESULT MainWindow::CreateVideoDevice(bool useWarp, std::shared_ptr<pal::ID3D11Device>& device) {
  device.reset();
  if (useWarp) return CreateDevice(pal::D3D_DRIVER_TYPE_WARP, 0, device);
  const pal::HRESULT hr = CreateDevice(pal::D3D_DRIVER_TYPE_HARDWARE, kVideoFlags, device);
  if (pal::SUCCEEDED(hr)) return hr;
  return CreateDevice(pal::D3D_DRIVER_TYPE_HARDWARE, 0, device);
}

MainWindow::~MainWindow() {
  if (deviceHandle != nullptr) deviceManager->CloseDeviceHandle(deviceHandle);
  if (deviceManager) pal::MFUnlockDXGIDeviceManager();
  // The members then release the device before the manager, and the framework window goes last. The
  // device that this window installed stays in the manager for its other users.
}

}  // namespace Korvo
