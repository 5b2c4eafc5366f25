// Direct3D 11 devices as the machine describes its drivers: what each attempt answers, the calls that are
// refused, and the multithread interface.
#include <gtest/gtest.h>

#include "Direct3DDevices.h"
#include "platform/graphics/Direct3D11.h"
#include "platform/machine/Machine.h"

using namespace pal;
using namespace direct3d_devices;

// Each case swaps the machine's driver table for the length of one iteration. A
// default-initialised description means the driver is absent: with Drivers{}, WARP creation is
// UNSUPPORTED. only() describes one slot and leaves the others empty, and slot 1 is the one the
// hardware cases use.
TEST(Direct3D, DeviceAttemptsAnswerAsTheMachineDescribes) {
  Direct3DDriverDescription noVideo{.available = true, .videoSupport = false};
  Direct3DDriverDescription broken{.available = false, .failure = E_FAIL};
  Direct3DDriverDescription lowLevel{.available = true, .maxFeatureLevel = 0xa000, .videoSupport = true};
  Direct3DDriverDescription noBgra{.available = true, .videoSupport = true, .bgraSupport = false};
  using Drivers = std::array<Direct3DDriverDescription, 6>;
  const Drivers standard = DefaultMachine().direct3d.drivers;
  const auto only = [](std::size_t type, Direct3DDriverDescription d) {
    Drivers drivers{};
    drivers[type] = d;
    return drivers;
  };
  // The expected level is the first level in the request that the driver reaches, which is 10_0
  // for lowLevel. Video flags fail with UNSUPPORTED when the driver lacks video or BGRA support,
  // and succeed without the flags.
  const struct {
    const char* what;
    Drivers drivers;
    D3D_DRIVER_TYPE type;
    UINT flags;
    HRESULT expected;
    D3D_FEATURE_LEVEL level;
  } cases[] = {
      {"default hardware, video flags", standard, D3D_DRIVER_TYPE_HARDWARE, kVideoFlags, S_OK, D3D_FEATURE_LEVEL_11_1},
      {"default WARP, no flags", standard, D3D_DRIVER_TYPE_WARP, 0, S_OK, D3D_FEATURE_LEVEL_11_1},
      {"hardware without video, video flags",
       only(1, noVideo),
       D3D_DRIVER_TYPE_HARDWARE,
       kVideoFlags,
       DXGI_ERROR_UNSUPPORTED,
       {}},
      {"hardware without video, no flags", only(1, noVideo), D3D_DRIVER_TYPE_HARDWARE, 0, S_OK, D3D_FEATURE_LEVEL_11_1},
      {"hardware without BGRA, video flags",
       only(1, noBgra),
       D3D_DRIVER_TYPE_HARDWARE,
       kVideoFlags,
       DXGI_ERROR_UNSUPPORTED,
       {}},
      {"broken hardware", only(1, broken), D3D_DRIVER_TYPE_HARDWARE, 0, E_FAIL, {}},
      {"no WARP described", Drivers{}, D3D_DRIVER_TYPE_WARP, 0, DXGI_ERROR_UNSUPPORTED, {}},
      {"first reachable level", only(1, lowLevel), D3D_DRIVER_TYPE_HARDWARE, kVideoFlags, S_OK, D3D_FEATURE_LEVEL_10_0},
      {"debug flag without the SDK layers",
       standard,
       D3D_DRIVER_TYPE_HARDWARE,
       D3D11_CREATE_DEVICE_DEBUG,
       DXGI_ERROR_SDK_COMPONENT_MISSING,
       {}},
  };
  // On success, the device, the level returned, and the device's own level, flags and driver type
  // must all agree with the case. On failure, the out pointer stays null.
  for (const auto& c : cases) {
    Machine m = DefaultMachine();
    m.direct3d.drivers = c.drivers;
    ScopedMachine scoped(m);
    std::shared_ptr<ID3D11Device> device;
    D3D_FEATURE_LEVEL level{};
    EXPECT_EQ(Create(c.type, c.flags, &device, &level), c.expected) << c.what;
    if (SUCCEEDED(c.expected)) {
      ASSERT_TRUE(device) << c.what;
      EXPECT_EQ(level, c.level) << c.what;
      EXPECT_EQ(device->GetFeatureLevel(), c.level) << c.what;
      EXPECT_EQ(device->GetCreationFlags(), c.flags) << c.what;
      EXPECT_EQ(device->DriverType(), c.type) << c.what;
    } else {
      EXPECT_EQ(device, nullptr) << c.what;
    }
  }
}

// Three malformed calls are refused with E_INVALIDARG: SDK version 6 instead of 7, a SOFTWARE
// driver type with no module, and a level array with a count of zero. One valid call follows.
// Every call, refused or not, is recorded, which gives four records.
TEST(Direct3D, BadCallsAreRefusedAndEveryCallIsRecorded) {
  ClearRecordedDeviceCreations();
  std::shared_ptr<ID3D11Device> device;
  EXPECT_EQ(
      D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, kSevenLevels, 7, 6, &device, nullptr, nullptr),
      E_INVALIDARG);
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_SOFTWARE, nullptr, 0, nullptr, 0, 7, &device, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(
      D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, kSevenLevels, 0, 7, &device, nullptr, nullptr),
      E_INVALIDARG);
  // No list asks for 11_0 down to 9_1.
  D3D_FEATURE_LEVEL level{};
  std::shared_ptr<ID3D11DeviceContext> context;
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, 7, &device, &level, &context),
            S_OK);
  EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_0);
  EXPECT_TRUE(context);

  // The records keep the arguments exactly as passed: record 0 holds SDK version 6 and the seven
  // levels without a context request, and record 3 holds the success with a context requested.
  const auto records = RecordedDeviceCreations();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].sdkVersion, 6u);
  EXPECT_EQ(records[0].featureLevels, std::vector<D3D_FEATURE_LEVEL>(std::begin(kSevenLevels), std::end(kSevenLevels)));
  EXPECT_EQ(records[1].driverType, D3D_DRIVER_TYPE_SOFTWARE);
  EXPECT_EQ(records[3].result, S_OK);
  EXPECT_TRUE(records[3].contextRequested);
  EXPECT_FALSE(records[0].contextRequested);
}

// The default machine offers the multithread interface. SetMultithreadProtected returns the
// previous state, FALSE, and Get then reports TRUE.
TEST(Direct3D, MultithreadInterfaceIsThereUnlessTheMachineSaysOtherwise) {
  std::shared_ptr<ID3D11Device> device;
  ASSERT_EQ(Create(D3D_DRIVER_TYPE_HARDWARE, kVideoFlags, &device), S_OK);
  std::shared_ptr<ID3D10Multithread> multithread;
  ASSERT_EQ(QueryInterface(device, &multithread), S_OK);
  EXPECT_EQ(multithread->SetMultithreadProtected(TRUE), FALSE);
  EXPECT_EQ(multithread->GetMultithreadProtected(), TRUE);
  multithread->Enter();
  multithread->Leave();

  // With the hardware slot's multithreadInterface turned off, QueryInterface fails with
  // E_NOINTERFACE and clears the pointer that still held the interface from the first device.
  Machine m = DefaultMachine();
  m.direct3d.drivers[1].multithreadInterface = false;
  ScopedMachine scoped(m);
  ASSERT_EQ(Create(D3D_DRIVER_TYPE_HARDWARE, kVideoFlags, &device), S_OK);
  EXPECT_EQ(QueryInterface(device, &multithread), E_NOINTERFACE);
  EXPECT_EQ(multithread, nullptr);
}
