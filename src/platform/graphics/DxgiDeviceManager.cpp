/*
 * Implements device managers that hand out numbered handles, each tagged with the device
 * generation current when it was opened. One process-wide shared manager is kept alive by a lock
 * count. ResetDevice bumps the generation so older handles test as stale. Locking creates the
 * shared manager on demand, and the last unlock drops it. Successful open, close, reset, lock and
 * unlock calls append their names to a call log that has its own mutex.
 */
#include "platform/graphics/DxgiDeviceManager.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/machine/Machine.h"

namespace pal {
namespace {

std::mutex g_callsMutex;
std::vector<std::string> g_calls;  // guarded by g_callsMutex

void Record(std::string call) {
  std::lock_guard lock(g_callsMutex);
  g_calls.push_back(std::move(call));
}

class DeviceManager final : public IMFDXGIDeviceManager {
 public:
  explicit DeviceManager(UINT token) : token_(token) {}

  HRESULT OpenDeviceHandle(HANDLE* device) override {
    if (device == nullptr) return E_POINTER;
    *device = nullptr;
    std::lock_guard lock(mutex_);
    if (!device_) return MF_E_DXGI_DEVICE_NOT_INITIALIZED;
    // Handle values count up from 1 and are never reused, so a closed handle stays unknown
    // (E_HANDLE) instead of matching a later one.
    const auto value = ++lastHandle_;
    handles_[value] = generation_;
    *device = reinterpret_cast<HANDLE>(value);
    Record("OpenDeviceHandle");
    return S_OK;
  }

  HRESULT CloseDeviceHandle(HANDLE device) override {
    std::lock_guard lock(mutex_);
    if (handles_.erase(reinterpret_cast<std::uintptr_t>(device)) != 1) return E_HANDLE;
    Record("CloseDeviceHandle");
    return S_OK;
  }

  HRESULT ResetDevice(const std::shared_ptr<ID3D11Device>& device, UINT resetToken) override {
    // Checked before taking the lock because it reads only the constant token_. A token from any
    // other manager, the shared one included, is refused.
    if (!device || resetToken != token_) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    device_ = device;
    ++generation_;
    Record("ResetDevice");
    return S_OK;
  }

  HRESULT TestDevice(HANDLE device) override {
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(reinterpret_cast<std::uintptr_t>(device));
    if (it == handles_.end()) return E_HANDLE;
    // A handle opened at generation 1 answers MF_E_DXGI_NEW_VIDEO_DEVICE once a ResetDevice moves
    // the generation to 2. Closing it and opening a new one gives a current handle.
    return it->second == generation_ ? S_OK : MF_E_DXGI_NEW_VIDEO_DEVICE;
  }

  std::shared_ptr<ID3D11Device> CurrentDevice() override {
    std::lock_guard lock(mutex_);
    return device_;
  }

  std::size_t OpenHandleCount() override {
    std::lock_guard lock(mutex_);
    return handles_.size();
  }

 private:
  const UINT token_;
  std::mutex mutex_;
  std::shared_ptr<ID3D11Device> device_;             // guarded by mutex_
  std::uint64_t generation_ = 0;                     // guarded by mutex_
  std::uintptr_t lastHandle_ = 0;                    // guarded by mutex_
  std::map<std::uintptr_t, std::uint64_t> handles_;  // open handle -> device generation, guarded by mutex_
};

std::mutex g_mutex;
std::shared_ptr<DeviceManager> g_shared;  // guarded by g_mutex
UINT g_sharedToken = 0;                   // guarded by g_mutex
int g_locks = 0;                          // guarded by g_mutex
UINT g_lastToken = 0;                     // guarded by g_mutex

// Created and shared managers draw tokens from this one counter under g_mutex, so each manager
// gets a different token.
UINT NextTokenLocked() { return ++g_lastToken; }

}  // namespace

HRESULT MFCreateDXGIDeviceManager(UINT* resetToken, std::shared_ptr<IMFDXGIDeviceManager>* manager) {
  if (resetToken == nullptr || manager == nullptr) return E_POINTER;
  std::lock_guard lock(g_mutex);
  *resetToken = NextTokenLocked();
  *manager = std::make_shared<DeviceManager>(*resetToken);
  return S_OK;
}

HRESULT MFLockDXGIDeviceManager(UINT* resetToken, std::shared_ptr<IMFDXGIDeviceManager>* manager) {
  if (manager == nullptr) return E_POINTER;
  manager->reset();
  // The machine can make every lock fail. On failure nothing is created or counted, and the output
  // stays null.
  const HRESULT hr = CurrentMachine()->direct3d.deviceManagerLock;
  if (FAILED(hr)) return hr;
  std::lock_guard lock(g_mutex);
  if (!g_shared) {
    g_sharedToken = NextTokenLocked();
    g_shared = std::make_shared<DeviceManager>(g_sharedToken);
  }
  ++g_locks;
  Record("MFLockDXGIDeviceManager");
  if (resetToken != nullptr) *resetToken = g_sharedToken;
  *manager = g_shared;
  return S_OK;
}

HRESULT MFUnlockDXGIDeviceManager() {
  std::lock_guard lock(g_mutex);
  if (g_locks == 0) return E_UNEXPECTED;
  // Reaching zero drops only the process's reference. The next lock builds a new manager with a
  // new token, while holders of the old manager keep one that no later lock returns.
  if (--g_locks == 0) g_shared.reset();
  Record("MFUnlockDXGIDeviceManager");
  return S_OK;
}

std::vector<std::string> RecordedDeviceManagerCalls() {
  std::lock_guard lock(g_callsMutex);
  return g_calls;
}

void ClearRecordedDeviceManagerCalls() {
  std::lock_guard lock(g_callsMutex);
  g_calls.clear();
}

int SharedDeviceManagerLockCount() {
  std::lock_guard lock(g_mutex);
  return g_locks;
}

}  // namespace pal
