/*
 * Checks a device-creation call against the current machine's description of each driver type, and
 * builds a device object when the call passes. Create runs the checks in order and fills the
 * outputs only on success. D3D11CreateDevice clears the pointer outputs, calls Create, then
 * appends the arguments and result to a process-wide record list under g_recordMutex. Devices only
 * carry their creation values, and they also implement ID3D10Multithread when the driver offers
 * that interface.
 */
#include "platform/graphics/Direct3D11.h"

#include <iterator>
#include <utility>

#include "platform/machine/Machine.h"

namespace pal {
namespace {

std::mutex g_recordMutex;
std::vector<DeviceCreationRecord> g_records;  // guarded by g_recordMutex

class DeviceContext final : public ID3D11DeviceContext {};

class Device : public virtual ID3D11Device {
 public:
  Device(D3D_DRIVER_TYPE driverType, UINT flags, D3D_FEATURE_LEVEL level)
      : driverType_(driverType), flags_(flags), level_(level) {}
  D3D_FEATURE_LEVEL GetFeatureLevel() override { return level_; }
  UINT GetCreationFlags() override { return flags_; }
  D3D_DRIVER_TYPE DriverType() override { return driverType_; }

 private:
  const D3D_DRIVER_TYPE driverType_;
  const UINT flags_;
  const D3D_FEATURE_LEVEL level_;
};

// Enter and Leave take the recursive mutex only while protection is on, so one thread may nest
// Enter calls. The setting has its own mutex, so reading it never waits on a device user.
class MultithreadDevice final : public Device, public ID3D10Multithread {
 public:
  using Device::Device;
  void Enter() override {
    if (GetMultithreadProtected()) mutex_.lock();
  }
  void Leave() override {
    if (GetMultithreadProtected()) mutex_.unlock();
  }
  BOOL SetMultithreadProtected(BOOL protect) override {
    std::lock_guard lock(settingMutex_);
    // Stores only TRUE or FALSE, whatever nonzero value is passed, and answers the setting it
    // replaced.
    return std::exchange(protected_, protect ? TRUE : FALSE);
  }
  BOOL GetMultithreadProtected() override {
    std::lock_guard lock(settingMutex_);
    return protected_;
  }

 private:
  std::recursive_mutex mutex_;
  std::mutex settingMutex_;
  BOOL protected_ = FALSE;  // guarded by settingMutex_
};

constexpr D3D_FEATURE_LEVEL kDefaultLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                                D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};

HRESULT Create(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
               const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion, std::shared_ptr<ID3D11Device>* device,
               D3D_FEATURE_LEVEL* obtained, std::shared_ptr<ID3D11DeviceContext>* context) {
  if (sdkVersion != D3D11_SDK_VERSION) return E_INVALIDARG;
  if (adapter != nullptr) return E_INVALIDARG;  // this machine enumerates no adapters
  if (driverType == D3D_DRIVER_TYPE_UNKNOWN) return E_INVALIDARG;
  // A software module must be given exactly when the driver type is SOFTWARE, never one without
  // the other.
  if ((software != nullptr) != (driverType == D3D_DRIVER_TYPE_SOFTWARE)) return E_INVALIDARG;
  if (levels != nullptr && levelCount == 0) return E_INVALIDARG;

  const auto machine = CurrentMachine();
  // The driver type's numeric value indexes the machine's driver table, so the table's order must
  // follow the enum. A value past the table's end is rejected.
  const auto index = static_cast<std::size_t>(driverType);
  if (index >= machine->direct3d.drivers.size()) return E_INVALIDARG;
  const Direct3DDriverDescription& driver = machine->direct3d.drivers[index];
  if (!driver.available) return driver.failure;
  if ((flags & D3D11_CREATE_DEVICE_DEBUG) && !driver.debugLayer) return DXGI_ERROR_SDK_COMPONENT_MISSING;
  if ((flags & D3D11_CREATE_DEVICE_VIDEO_SUPPORT) && !driver.videoSupport) return DXGI_ERROR_UNSUPPORTED;
  if ((flags & D3D11_CREATE_DEVICE_BGRA_SUPPORT) && !driver.bgraSupport) return DXGI_ERROR_UNSUPPORTED;

  // Walks the requested levels in the caller's order and takes the first at or below the driver's
  // maximum. For a driver reaching 10_1 (0xa100), the default list skips 11_0 (0xb000) and picks
  // 10_1.
  const D3D_FEATURE_LEVEL* first = levels != nullptr ? levels : kDefaultLevels;
  const UINT count = levels != nullptr ? levelCount : static_cast<UINT>(std::size(kDefaultLevels));
  const D3D_FEATURE_LEVEL* chosen = nullptr;
  for (UINT i = 0; i < count && chosen == nullptr; ++i)
    if (static_cast<std::uint32_t>(first[i]) <= driver.maxFeatureLevel) chosen = &first[i];
  if (chosen == nullptr) return DXGI_ERROR_UNSUPPORTED;

  std::shared_ptr<ID3D11Device> created;
  if (driver.multithreadInterface)
    created = std::make_shared<MultithreadDevice>(driverType, flags, *chosen);
  else
    created = std::make_shared<Device>(driverType, flags, *chosen);
  // Outputs are written only here, after every check has passed. D3D11CreateDevice already cleared
  // the device and context outputs, so they stay null on failure.
  if (device != nullptr) *device = created;
  if (obtained != nullptr) *obtained = *chosen;
  if (context != nullptr) *context = std::make_shared<DeviceContext>();
  return S_OK;
}

}  // namespace

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                          std::shared_ptr<ID3D11Device>* device, D3D_FEATURE_LEVEL* featureLevel,
                          std::shared_ptr<ID3D11DeviceContext>* immediateContext) {
  if (device != nullptr) device->reset();
  if (immediateContext != nullptr) immediateContext->reset();
  const HRESULT hr = Create(adapter, driverType, software, flags, featureLevels, featureLevelCount, sdkVersion, device,
                            featureLevel, immediateContext);
  // Every call is recorded, failed ones too. The level list is copied as the caller gave it (empty
  // when null), not the defaults that were used.
  DeviceCreationRecord record;
  record.driverType = driverType;
  record.flags = flags;
  if (featureLevels != nullptr) record.featureLevels.assign(featureLevels, featureLevels + featureLevelCount);
  record.sdkVersion = sdkVersion;
  record.adapterGiven = adapter != nullptr;
  record.contextRequested = immediateContext != nullptr;
  record.result = hr;
  std::lock_guard lock(g_recordMutex);
  g_records.push_back(std::move(record));
  return hr;
}

std::vector<DeviceCreationRecord> RecordedDeviceCreations() {
  std::lock_guard lock(g_recordMutex);
  return g_records;
}

void ClearRecordedDeviceCreations() {
  std::lock_guard lock(g_recordMutex);
  g_records.clear();
}

}  // namespace pal
