// Device attempts as the media code makes them, for the tests of Direct3D devices and of the device
// manager that shares one.
#pragma once

#include <memory>

#include "platform/graphics/Direct3D11.h"

namespace direct3d_devices {

inline constexpr pal::D3D_FEATURE_LEVEL kSevenLevels[] = {
    pal::D3D_FEATURE_LEVEL_11_1, pal::D3D_FEATURE_LEVEL_11_0, pal::D3D_FEATURE_LEVEL_10_1, pal::D3D_FEATURE_LEVEL_10_0,
    pal::D3D_FEATURE_LEVEL_9_3,  pal::D3D_FEATURE_LEVEL_9_2,  pal::D3D_FEATURE_LEVEL_9_1};
inline constexpr pal::UINT kVideoFlags = 0x828;

inline pal::HRESULT Create(pal::D3D_DRIVER_TYPE type, pal::UINT flags,
                           std::shared_ptr<pal::ID3D11Device>* device = nullptr,
                           pal::D3D_FEATURE_LEVEL* level = nullptr) {
  std::shared_ptr<pal::ID3D11Device> ignored;
  return pal::D3D11CreateDevice(nullptr, type, nullptr, flags, kSevenLevels, 7, pal::D3D11_SDK_VERSION,
                                device != nullptr ? device : &ignored, level, nullptr);
}

}  // namespace direct3d_devices
