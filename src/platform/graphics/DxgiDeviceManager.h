// The Media Foundation DXGI device manager: one process-wide manager that components lock and unlock
// (counted), carrying the shared Direct3D device. ResetDevice installs a device and needs the reset
// token handed out with the lock; handles opened on the device go stale when another device is
// installed. Any thread; the manager's state is behind its own lock.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Direct3D11.h"
#include "platform/process/Com.h"
#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

constexpr HRESULT MF_E_DXGI_DEVICE_NOT_INITIALIZED = MakeHr(0x80041000);
constexpr HRESULT MF_E_DXGI_NEW_VIDEO_DEVICE = MakeHr(0x80041001);

class IMFDXGIDeviceManager : public virtual ComObject {
 public:
  // A handle on the current device; MF_E_DXGI_DEVICE_NOT_INITIALIZED when there is none yet.
  virtual HRESULT OpenDeviceHandle(HANDLE* device) = 0;
  // E_HANDLE for a handle that is not open.
  virtual HRESULT CloseDeviceHandle(HANDLE device) = 0;
  // Installs the device; E_INVALIDARG for a null device or a token other than this manager's.
  virtual HRESULT ResetDevice(const std::shared_ptr<ID3D11Device>& device, UINT resetToken) = 0;
  // S_OK while the handle's device is current, MF_E_DXGI_NEW_VIDEO_DEVICE after a reset, E_HANDLE otherwise.
  virtual HRESULT TestDevice(HANDLE device) = 0;

  // The stand-in's observers, for tests.
  virtual std::shared_ptr<ID3D11Device> CurrentDevice() = 0;
  virtual std::size_t OpenHandleCount() = 0;
};

// A new manager of its own (not the shared one) and its reset token.
HRESULT MFCreateDXGIDeviceManager(UINT* resetToken, std::shared_ptr<IMFDXGIDeviceManager>* manager);

// The shared manager, created on the first lock; each successful lock needs one MFUnlockDXGIDeviceManager.
// Fails with the machine's failure when it describes one. When the last lock goes, the process lets go of
// the shared manager (holders keep theirs) and the next lock creates a new one.
HRESULT MFLockDXGIDeviceManager(UINT* resetToken, std::shared_ptr<IMFDXGIDeviceManager>* manager);
// E_UNEXPECTED when nothing is locked.
HRESULT MFUnlockDXGIDeviceManager();

// The number of locks held now, for tests.
int SharedDeviceManagerLockCount();
// The successful calls on device managers, by name, in order, for tests (the shared manager's lock and
// unlock, and the handle and reset calls of any manager).
std::vector<std::string> RecordedDeviceManagerCalls();
void ClearRecordedDeviceManagerCalls();

}  // namespace pal
