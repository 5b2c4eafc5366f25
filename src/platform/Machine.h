// The facts that the operating system would answer and that the system probes but cannot change: OS
// version, package identity, installed packages, the program's string table, ... One Machine is current
// for the whole process. Programs load it from the profile named by KORVO_MACHINE, else the default
// profile compiled in; tests build machines in code and install them with ScopedMachine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace pal {

struct PackageVersion {
  std::uint16_t Major = 0;
  std::uint16_t Minor = 0;
  std::uint16_t Build = 0;
  std::uint16_t Revision = 0;
  friend bool operator==(const PackageVersion&, const PackageVersion&) = default;
};

struct PackageDescription {
  std::wstring name;         // identity name, e.g. ZelvinInc.KorvoWin
  std::wstring publisherId;  // 13-character publisher hash
  PackageVersion version;
  std::wstring displayName;
  std::wstring architecture = L"x64";
};

struct OsDescription {
  std::uint32_t major = 10;
  std::uint32_t minor = 0;
  std::uint32_t build = 22631;
  std::wstring nativeMachine = L"x64";
};

// --- Process token, COM, module loader (program entry) and Direct3D devices (main window) ---

// The current process token's answers.
struct TokenDescription {
  std::uint32_t elevationType = 1;  // TokenElevationTypeDefault (1), Full (2) or Limited (3)
  DWORD elevationQueryError = 0;    // non-zero: the elevation query fails with this Win32 error
};

// What the COM calls of the program entry answer; a failure code makes that call fail.
struct ComDescription {
  HRESULT mtaUsage = S_OK;             // CoIncrementMTAUsage
  HRESULT initialize = S_OK;           // CoInitializeEx
  HRESULT globalOptionsCreate = S_OK;  // CoCreateInstance of the global options object
  HRESULT globalOptionsSet = S_OK;     // IGlobalOptions::Set
};

// One Direct3D driver type as device creation finds it on this machine.
struct Direct3DDriverDescription {
  bool available = false;
  HRESULT failure = MakeHr(0x887A0004);  // what creation answers when unavailable (DXGI_ERROR_UNSUPPORTED)
  std::uint32_t maxFeatureLevel = 0xb100;  // D3D_FEATURE_LEVEL_11_1
  bool videoSupport = false;
  bool bgraSupport = true;
  bool debugLayer = false;            // the SDK layers for D3D11_CREATE_DEVICE_DEBUG
  bool multithreadInterface = true;   // the device answers for ID3D10Multithread
};

struct Direct3DDescription {
  HRESULT deviceManagerLock = S_OK;  // MFLockDXGIDeviceManager
  // By driver type (D3D_DRIVER_TYPE); absent types are unavailable. Default: a hardware adapter with
  // video support and WARP.
  std::map<std::uint32_t, Direct3DDriverDescription> drivers = {
      {1, {.available = true, .videoSupport = true}},
      {5, {.available = true}},
  };
};

struct Machine {
  OsDescription os;

  // The current process's package identity; none means the process runs without one.
  std::optional<PackageDescription> currentPackage;
  // When set, the raw result of the full-name query with a zero-length buffer, overriding what
  // currentPackage implies (to describe a failing query).
  std::optional<DWORD> packageFullNameQueryResult;
  // Packages the current user has installed (the current package is not implied; list it too).
  std::vector<PackageDescription> userPackages;

  // The program's string table (LoadStringW) and its main module's full file name.
  std::map<std::uint32_t, std::wstring> stringTable;
  std::wstring moduleFileName;

  // The package's resource file (JSON); empty uses the resources compiled into the program.
  std::filesystem::path resourcesFile;

  // --- Process token, COM, module loader and Direct3D devices ---
  TokenDescription token;
  ComDescription com;
  // Libraries that fail to load, with the loader's Win32 error (every other library loads).
  std::map<std::wstring, DWORD> libraryLoadErrors;
  Direct3DDescription direct3d;
};

// The machine that the process describes now. Never null.
std::shared_ptr<const Machine> CurrentMachine();
void InstallMachine(std::shared_ptr<const Machine> machine);

// For tests: installs a machine for a scope and restores the previous one.
class ScopedMachine {
 public:
  explicit ScopedMachine(Machine machine);
  ~ScopedMachine();
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;

 private:
  std::shared_ptr<const Machine> previous_;
};

// The default machine: Windows 11 (build 22631) on x64, not elevated, packaged as ZelvinInc.KorvoWin
// with display name "Korvo", WebView2 and the Media Feature Pack present, no older media product.
Machine DefaultMachine();

// The folder for settings, program data, sockets and logs: KORVO_DATA, else $XDG_DATA_HOME/korvo,
// else ~/.local/share/korvo. Created on first use.
std::filesystem::path DataRoot();

}  // namespace pal
