// Direct3D 11 device creation as the machine describes it: per driver type whether a device can be made,
// up to which feature level, and with which of the flags that need support (video, BGRA, the debug
// layer). Devices are models with the interfaces the system asks for, not renderers. Any thread; every
// creation call is recorded (RecordedDeviceCreations) so that a test can see the attempts that were made.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/process/Com.h"
#include "platform/process/Module.h"
#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

enum D3D_DRIVER_TYPE : int {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL : int {
  D3D_FEATURE_LEVEL_9_1 = 0x9100,
  D3D_FEATURE_LEVEL_9_2 = 0x9200,
  D3D_FEATURE_LEVEL_9_3 = 0x9300,
  D3D_FEATURE_LEVEL_10_0 = 0xa000,
  D3D_FEATURE_LEVEL_10_1 = 0xa100,
  D3D_FEATURE_LEVEL_11_0 = 0xb000,
  D3D_FEATURE_LEVEL_11_1 = 0xb100,
  D3D_FEATURE_LEVEL_12_0 = 0xc000,
  D3D_FEATURE_LEVEL_12_1 = 0xc100,
};

constexpr UINT D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1;
constexpr UINT D3D11_CREATE_DEVICE_DEBUG = 0x2;
constexpr UINT D3D11_CREATE_DEVICE_SWITCH_TO_REF = 0x4;
constexpr UINT D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS = 0x8;
constexpr UINT D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;
constexpr UINT D3D11_CREATE_DEVICE_DEBUGGABLE = 0x40;
constexpr UINT D3D11_CREATE_DEVICE_PREVENT_ALTERING_LAYER_SETTINGS_FROM_REGISTRY = 0x80;
constexpr UINT D3D11_CREATE_DEVICE_DISABLE_GPU_TIMEOUT = 0x100;
constexpr UINT D3D11_CREATE_DEVICE_VIDEO_SUPPORT = 0x800;

constexpr UINT D3D11_SDK_VERSION = 7;

constexpr HRESULT DXGI_ERROR_NOT_FOUND = MakeHr(0x887A0002);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = MakeHr(0x887A0004);
constexpr HRESULT DXGI_ERROR_SDK_COMPONENT_MISSING = MakeHr(0x887A002D);

// Multithread protection of a device: when on, Enter/Leave serialise the device's users.
class ID3D10Multithread : public virtual ComObject {
 public:
  virtual void Enter() = 0;
  virtual void Leave() = 0;
  // Answers the previous setting.
  virtual BOOL SetMultithreadProtected(BOOL protect) = 0;
  virtual BOOL GetMultithreadProtected() = 0;
};

class IDXGIAdapter : public virtual ComObject {};
class ID3D11DeviceContext : public virtual ComObject {};

class ID3D11Device : public virtual ComObject {
 public:
  virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
  virtual UINT GetCreationFlags() = 0;
  // The driver type it was created with (the stand-in's own observer; the platform asks the adapter).
  virtual D3D_DRIVER_TYPE DriverType() = 0;
};

// Creates a device with the first requested feature level that the driver reaches (a null list asks for
// 11_0 down to 9_1). Failures: E_INVALIDARG for a bad call (an adapter with a driver type, a software
// module with another driver type, a wrong SDK version, an empty list), the machine's failure for an
// unavailable driver type, DXGI_ERROR_UNSUPPORTED for a flag or level the driver lacks,
// DXGI_ERROR_SDK_COMPONENT_MISSING for the debug flag without the SDK layers. On failure the outputs are null.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                          std::shared_ptr<ID3D11Device>* device, D3D_FEATURE_LEVEL* featureLevel,
                          std::shared_ptr<ID3D11DeviceContext>* immediateContext);

struct DeviceCreationRecord {
  D3D_DRIVER_TYPE driverType = D3D_DRIVER_TYPE_UNKNOWN;
  UINT flags = 0;
  std::vector<D3D_FEATURE_LEVEL> featureLevels;  // as passed (empty for a null list)
  UINT sdkVersion = 0;
  bool adapterGiven = false;
  bool contextRequested = false;
  HRESULT result = S_OK;
};
std::vector<DeviceCreationRecord> RecordedDeviceCreations();
void ClearRecordedDeviceCreations();

}  // namespace pal
