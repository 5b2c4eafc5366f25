// The shared DXGI device manager: one manager while it is locked, its device handles and tokens, and the
// machine making the lock fail.
#include <gtest/gtest.h>

#include "Direct3DDevices.h"
#include "platform/graphics/DxgiDeviceManager.h"
#include "platform/machine/Machine.h"

using namespace pal;
using namespace direct3d_devices;

// Locks nest: two locks share one manager and one token and leave the count at 2, and once both
// are unlocked a third unlock returns E_UNEXPECTED.
TEST(DxgiDeviceManager, OneSharedManagerWhileLocked) {
  UINT token1 = 0, token2 = 0;
  std::shared_ptr<IMFDXGIDeviceManager> first, second;
  ASSERT_EQ(MFLockDXGIDeviceManager(&token1, &first), S_OK);
  ASSERT_EQ(MFLockDXGIDeviceManager(&token2, &second), S_OK);
  EXPECT_EQ(first, second);
  EXPECT_EQ(token1, token2);
  EXPECT_EQ(SharedDeviceManagerLockCount(), 2);
  EXPECT_EQ(MFUnlockDXGIDeviceManager(), S_OK);
  EXPECT_EQ(MFUnlockDXGIDeviceManager(), S_OK);
  EXPECT_EQ(MFUnlockDXGIDeviceManager(), E_UNEXPECTED);

  // After the last unlock the next lock makes a new manager with a token of its own.
  UINT token3 = 0;
  std::shared_ptr<IMFDXGIDeviceManager> third;
  ASSERT_EQ(MFLockDXGIDeviceManager(&token3, &third), S_OK);
  // The manager made after the last unlock differs from the first one, and so does its token.
  EXPECT_NE(third, first);
  EXPECT_NE(token3, token1);
  EXPECT_EQ(MFUnlockDXGIDeviceManager(), S_OK);
}

// Until a device is set, the manager refuses to open a handle and writes null into the out handle;
// it is preset to 1 so that the clearing shows.
TEST(DxgiDeviceManager, HandlesResetAndTokens) {
  UINT token = 0;
  std::shared_ptr<IMFDXGIDeviceManager> manager;
  ASSERT_EQ(MFLockDXGIDeviceManager(&token, &manager), S_OK);
  HANDLE handle = reinterpret_cast<HANDLE>(1);
  EXPECT_EQ(manager->OpenDeviceHandle(&handle), MF_E_DXGI_DEVICE_NOT_INITIALIZED);
  EXPECT_EQ(handle, nullptr);

  std::shared_ptr<ID3D11Device> device, other;
  ASSERT_EQ(Create(D3D_DRIVER_TYPE_HARDWARE, kVideoFlags, &device), S_OK);
  ASSERT_EQ(Create(D3D_DRIVER_TYPE_WARP, 0, &other), S_OK);
  // ResetDevice needs the manager's own token and a device: a token one off, or a null device,
  // each gives E_INVALIDARG.
  EXPECT_EQ(manager->ResetDevice(device, token + 1), E_INVALIDARG);
  EXPECT_EQ(manager->ResetDevice(nullptr, token), E_INVALIDARG);
  ASSERT_EQ(manager->ResetDevice(device, token), S_OK);
  EXPECT_EQ(manager->CurrentDevice(), device);

  ASSERT_EQ(manager->OpenDeviceHandle(&handle), S_OK);
  EXPECT_EQ(manager->TestDevice(handle), S_OK);
  // After a reset to another device, the handle opened on the old one stays open (the count is
  // still 1), but TestDevice now answers MF_E_DXGI_NEW_VIDEO_DEVICE.
  ASSERT_EQ(manager->ResetDevice(other, token), S_OK);
  EXPECT_EQ(manager->TestDevice(handle), MF_E_DXGI_NEW_VIDEO_DEVICE);
  EXPECT_EQ(manager->OpenHandleCount(), 1u);
  EXPECT_EQ(manager->CloseDeviceHandle(handle), S_OK);
  // Closing the same handle a second time gives E_HANDLE.
  EXPECT_EQ(manager->CloseDeviceHandle(handle), E_HANDLE);
  EXPECT_EQ(MFUnlockDXGIDeviceManager(), S_OK);
}

// The machine's lock result comes back as is, the out pointer stays null and no lock is counted,
// so the test has nothing to unlock.
TEST(DxgiDeviceManager, TheMachineCanMakeTheLockFail) {
  Machine m = DefaultMachine();
  m.direct3d.deviceManagerLock = E_OUTOFMEMORY;
  ScopedMachine scoped(m);
  UINT token = 0;
  std::shared_ptr<IMFDXGIDeviceManager> manager;
  EXPECT_EQ(MFLockDXGIDeviceManager(&token, &manager), E_OUTOFMEMORY);
  EXPECT_EQ(manager, nullptr);
  EXPECT_EQ(SharedDeviceManagerLockCount(), 0);
}
