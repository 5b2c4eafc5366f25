/*
 * The tests run Korvo::MainWindow::Create and ActivateInstance against a configurable Machine,
 * installed for the test's duration by ScopedMachine. They check how the window shares the
 * process-wide DXGI device manager: it either reuses the device the manager already holds or makes
 * one through an ordered series of driver attempts. A device it makes must be
 * multithread-protected. The window must take exactly one lock on the manager and release it on
 * destruction, closing any device handle first. The window must also register itself under the
 * application's "MainWindow" property, so a test removes that property before the window can be
 * destroyed.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "korvo/MainWindow.h"
#include "platform/graphics/Direct3D11.h"
#include "platform/graphics/DxgiDeviceManager.h"
#include "platform/machine/Machine.h"
#include "platform/process/Com.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/ui/ComponentConnector.h"
#include "platform/ui/CoreApplication.h"
#include "shared_utils/DeploymentUtils.h"

using namespace pal;
using Korvo::MainWindow;
using testing_support::HrOf;

namespace {

using Drivers = std::array<Direct3DDriverDescription, 6>;

// Every recorded device creation must ask for exactly these seven levels, in this order.
const std::vector<D3D_FEATURE_LEVEL> kSevenLevels = {
    D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
    D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};

// Only the driver type and the flags differ between fallback attempts; the defaulted equality lets
// whole sequences of attempts be compared, and lets an installed device be matched to the attempt
// that made it.
struct Attempt {
  D3D_DRIVER_TYPE driverType;
  UINT flags;
  friend bool operator==(const Attempt&, const Attempt&) = default;
};

// Reduces each recorded creation to its driver type and flags, and checks the parts every attempt
// must share: the seven levels, SDK version 7, no adapter and no immediate context. A mismatch is
// a non-fatal failure and the attempt is still kept, so the sequence comparison also runs.
std::vector<Attempt> RecordedAttempts() {
  std::vector<Attempt> attempts;
  for (const auto& r : RecordedDeviceCreations()) {
    EXPECT_EQ(r.featureLevels, kSevenLevels);
    EXPECT_EQ(r.sdkVersion, 7u);
    EXPECT_FALSE(r.adapterGiven);
    EXPECT_FALSE(r.contextRequested);
    attempts.push_back({r.driverType, r.flags});
  }
  return attempts;
}

// Gives false when the device lacks ID3D10Multithread, instead of failing the test.
bool MultithreadProtected(const std::shared_ptr<ID3D11Device>& device) {
  std::shared_ptr<ID3D10Multithread> multithread;
  return SUCCEEDED(QueryInterface(device, &multithread)) && multithread->GetMultithreadProtected() != FALSE;
}

}  // namespace

TEST_F(KorvoTest, TheWindowUsesTheManagersDeviceOrSuppliesTheFirstThatCanBeMade) {
  Direct3DDriverDescription video{.available = true, .videoSupport = true};
  Direct3DDriverDescription noVideo{.available = true, .videoSupport = false};
  // The array is indexed by the D3D_DRIVER_TYPE value, so only the HARDWARE and WARP slots are
  // set; every other slot keeps its value-initialised description.
  const auto drivers = [](Direct3DDriverDescription hardware, Direct3DDriverDescription warp) {
    Drivers d{};
    d[D3D_DRIVER_TYPE_HARDWARE] = hardware;
    d[D3D_DRIVER_TYPE_WARP] = warp;
    return d;
  };
  // The attempt order the cases expect is video-flagged hardware, then flagless hardware, then
  // WARP. For example, "only flagless hardware" records the first two attempts and installs
  // kPlainHardware.
  constexpr Attempt kVideoHardware{D3D_DRIVER_TYPE_HARDWARE, 0x828};
  constexpr Attempt kPlainHardware{D3D_DRIVER_TYPE_HARDWARE, 0};
  constexpr Attempt kWarp{D3D_DRIVER_TYPE_WARP, 0};
  const struct {
    const char* what;
    Drivers drivers;
    bool managerHasDevice;
    HRESULT lock;
    std::vector<Attempt> attempts;
    std::optional<Attempt> installed;  // the device the window put into the manager
  } cases[] = {
      {"the manager holds a device", drivers(video, video), true, S_OK, {}, std::nullopt},
      {"hardware with the video flags", drivers(video, video), false, S_OK, {kVideoHardware}, kVideoHardware},
      {"only flagless hardware",
       drivers(noVideo, video),
       false,
       S_OK,
       {kVideoHardware, kPlainHardware},
       kPlainHardware},
      {"only WARP", drivers({}, video), false, S_OK, {kVideoHardware, kPlainHardware, kWarp}, kWarp},
      {"no device at all", drivers({}, {}), false, S_OK, {kVideoHardware, kPlainHardware, kWarp}, std::nullopt},
      {"the lock fails", drivers(video, video), false, E_FAIL, {}, std::nullopt},
  };
  // Each case builds its own Machine, so driver and lock settings from one case do not carry into
  // the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine = DefaultMachine();
    machine.direct3d.drivers = c.drivers;
    machine.direct3d.deviceManagerLock = c.lock;
    ScopedMachine scoped(machine);

    // The test holds its own lock (when it can) to see the shared manager from outside.
    UINT token = 0;
    std::shared_ptr<IMFDXGIDeviceManager> manager;
    // When the configured lock fails, the test cannot see the manager either, so the manager
    // checks are skipped and the window's expected lock change is zero.
    const bool observed = SUCCEEDED(MFLockDXGIDeviceManager(&token, &manager));
    ASSERT_EQ(observed, SUCCEEDED(c.lock));
    std::shared_ptr<ID3D11Device> existing;
    // A device put into the manager before Create is the one the window must reuse rather than
    // replace.
    if (c.managerHasDevice) {
      ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                  &existing, nullptr, nullptr),
                S_OK);
      ASSERT_EQ(manager->ResetDevice(existing, token), S_OK);
    }
    // Cleared after the seeding D3D11CreateDevice, so only the window's own creations are
    // recorded.
    ClearRecordedDeviceCreations();
    // The count already includes the test's own lock, so the window's lock is measured as a
    // difference: +1 when the lock succeeds, +0 for E_FAIL.
    const int locksBefore = SharedDeviceManagerLockCount();

    auto window = MainWindow::Create();
    EXPECT_EQ(RecordedAttempts(), c.attempts);
    EXPECT_EQ(SharedDeviceManagerLockCount(), locksBefore + (observed ? 1 : 0));
    std::shared_ptr<ID3D11Device> installed;
    if (observed) {
      installed = manager->CurrentDevice();
      // The window holds an open handle only on a device it reuses; a device it made and installed
      // leaves the count at 0.
      EXPECT_EQ(manager->OpenHandleCount(), c.managerHasDevice ? 1u : 0u);
      if (c.managerHasDevice) {
        EXPECT_EQ(installed, existing);
        EXPECT_FALSE(MultithreadProtected(existing)) << "the manager's own device is left as it is";
      } else if (c.installed) {
        ASSERT_NE(installed, nullptr);
        // Driver type plus creation flags identify which fallback produced the installed device.
        EXPECT_EQ((Attempt{installed->DriverType(), installed->GetCreationFlags()}), *c.installed);
        EXPECT_TRUE(MultithreadProtected(installed));
      } else {
        // All three attempts failed, yet Create still returned a window, and the manager stays
        // empty.
        EXPECT_EQ(installed, nullptr);
      }
    }

    // The window lives while the application's property holds it.
    EXPECT_EQ(CoreApplication::Properties()->Lookup(L"MainWindow"), window);
    // Without this removal, window.reset() would not destroy the window and no destruction calls
    // would be recorded.
    CoreApplication::Properties()->Remove(L"MainWindow");
    // Cleared here so that the recorded list holds only the calls made during destruction.
    ClearRecordedDeviceManagerCalls();
    window.reset();
    // The handle is closed while the window still holds its lock on the manager.
    std::vector<std::string> destruction;
    // CloseDeviceHandle is expected only when a reused device was opened, and the unlock only when
    // the lock succeeded. The "the lock fails" case therefore expects an empty list.
    if (c.managerHasDevice) destruction.push_back("CloseDeviceHandle");
    if (observed) destruction.push_back("MFUnlockDXGIDeviceManager");
    EXPECT_EQ(RecordedDeviceManagerCalls(), destruction);
    EXPECT_EQ(SharedDeviceManagerLockCount(), locksBefore) << "destruction unlocks exactly when the lock was taken";
    if (observed) {
      EXPECT_EQ(manager->OpenHandleCount(), 0u);
      EXPECT_EQ(manager->CurrentDevice(), installed) << "the device stays in the manager for its other users";
      // The test drops its pointer and its own lock last, so the count check below holds for every
      // case.
      manager.reset();
      EXPECT_EQ(MFUnlockDXGIDeviceManager(), S_OK);
    }
    EXPECT_EQ(SharedDeviceManagerLockCount(), 0);
  }
}

// Only the hardware driver lacks the multithread interface; Create must fail with E_NOINTERFACE
// and leave neither the property nor a lock behind.
TEST_F(KorvoTest, ADeviceWithoutMultithreadProtectionFailsTheWindowAndLeavesNothingBehind) {
  Machine machine = DefaultMachine();
  machine.direct3d.drivers[D3D_DRIVER_TYPE_HARDWARE].multithreadInterface = false;
  ScopedMachine scoped(machine);
  EXPECT_EQ(HrOf([] { MainWindow::Create(); }), E_NOINTERFACE);
  EXPECT_FALSE(CoreApplication::Properties()->HasKey(L"MainWindow"));
  EXPECT_EQ(SharedDeviceManagerLockCount(), 0);
}

// Each activation makes a new window; the property ends up pointing at the second, while the first
// keeps its own title.
TEST_F(KorvoTest, AWindowMadeByNameIsTitledAndReplacesTheMainWindowProperty) {
  const auto first = ActivateInstance(MainWindow::ClassName);
  const auto second = ActivateInstance(MainWindow::ClassName);
  // Asserted because TryAs<MainWindow>(second) is dereferenced below.
  ASSERT_NE(TryAs<MainWindow>(second), nullptr);
  EXPECT_NE(TryAs<Vexa::UI::Controls::IWindow>(second), nullptr);
  EXPECT_NE(TryAs<Korvo::IMainWindow>(second), nullptr);
  const auto connector = TryAs<IComponentConnector>(second);
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(connector->GetBindingConnector(1, second), nullptr);  // the markup binds nothing
  EXPECT_EQ(CoreApplication::Properties()->Lookup(L"MainWindow"), second);
  EXPECT_EQ(TryAs<MainWindow>(first)->Title(), SharedUtils::GetAppDisplayName());
  EXPECT_EQ(TryAs<MainWindow>(second)->Title(), L"Korvo");
}

// The test's own successful lock is taken before the Machine makes later locks fail, so a wrong
// unlock by the window would show as a count of 0 instead of 1.
TEST_F(KorvoTest, AWindowWhoseLockFailedLeavesAnotherHoldersLockAlone) {
  // Another component of the process holds the shared manager when the window's own lock fails.
  UINT token = 0;
  std::shared_ptr<IMFDXGIDeviceManager> manager;
  ASSERT_EQ(MFLockDXGIDeviceManager(&token, &manager), S_OK);
  {
    Machine machine = DefaultMachine();
    machine.direct3d.deviceManagerLock = E_FAIL;
    // The window is both created and destroyed inside this block, while the failing lock is
    // configured.
    ScopedMachine scoped(machine);
    auto window = MainWindow::Create();
    CoreApplication::Properties()->Remove(L"MainWindow");
    window.reset();
  }
  EXPECT_EQ(SharedDeviceManagerLockCount(), 1) << "the window released a lock that it never took";
  manager.reset();
  EXPECT_EQ(MFUnlockDXGIDeviceManager(), S_OK);
}
