// The facts that the operating system would answer and that the system probes but cannot change: OS
// version, package identity, installed packages, the program's string table, ... One Machine is current
// for the whole process. Programs load it from the profile named by KORVO_MACHINE, else the default
// profile compiled in; tests build machines in code and install them with ScopedMachine.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/machine/ProbeDescriptions.h"
#include "platform/machine/ShellDescriptions.h"
#include "platform/runtime/Errors.h"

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
  std::wstring nativeMachine = L"x64";  // "x86", "x64", "ARM" or "ARM64", as IsWow64Process2 reports it
  DWORD nativeMachineQueryError = 0;    // non-zero: IsWow64Process2 fails with this Win32 error
};

// --- Process token, COM, module loader (program entry) and Direct3D devices (main window) ---

// The current process token's answers.
struct TokenDescription {
  std::uint32_t elevationType = 1;  // TokenElevationTypeDefault (1), Full (2) or Limited (3)
  DWORD elevationQueryError = 0;    // non-zero: the elevation query fails with this Win32 error
};

// The user that the process token names (TokenUser), in the SID's text form.
struct UserDescription {
  std::wstring sid = L"S-1-5-21-3105412736-1842087126-2750364911-1001";
  DWORD queryError = 0;  // non-zero: the token's user query fails with this Win32 error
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
  HRESULT failure = MakeHr(0x887A0004);    // what creation answers when unavailable (DXGI_ERROR_UNSUPPORTED)
  std::uint32_t maxFeatureLevel = 0xb100;  // D3D_FEATURE_LEVEL_11_1
  bool videoSupport = false;
  bool bgraSupport = true;
  bool debugLayer = false;           // the SDK layers for D3D11_CREATE_DEVICE_DEBUG
  bool multithreadInterface = true;  // the device answers for ID3D10Multithread
};

struct Direct3DDescription {
  HRESULT deviceManagerLock = S_OK;  // MFLockDXGIDeviceManager
  // Indexed by driver type (D3D_DRIVER_TYPE, 0 to 5); all unavailable unless described. The default
  // machine has a hardware adapter with video support, and WARP.
  std::array<Direct3DDriverDescription, 6> drivers{};
};

// The terminal presentation of dialogs and windows (the profile's "ui" section).
struct UiDescription {
  // The answer given to a dialog when no terminal is attached: a button's number, role ("primary",
  // "close", "ok", "cancel", ...) or text, or "none" to dismiss it. Empty: the presentation's default.
  std::wstring dialogAnswer;
  // Answers for particular dialogs, by their exact title; they come before dialogAnswer.
  std::map<std::wstring, std::wstring> dialogAnswers;
  // The bounds that a new window starts with.
  float windowWidth = 1280;
  float windowHeight = 800;
  // Words run in order after the launch, as if typed on the terminal (see ui/TerminalWords.h).
  std::vector<std::wstring> steps;
};

// How fast the process's time runs (the profile's "clock" section): its steady and system time run
// `rate` times faster than real time from the process's start, so its own timeouts pass sooner.
struct ClockDescription {
  static constexpr std::uint32_t kMostRate = 10000;
  std::uint32_t rate = 1;
};

struct Machine {
  OsDescription os;
  ClockDescription clock;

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
  UserDescription user;
  // When set, the program-data known folder (SHGetKnownFolderPath) cannot be had: the query fails with it.
  std::optional<HRESULT> programDataFailure;
  ComDescription com;
  // Libraries that fail to load, with the loader's Win32 error (every other library loads).
  std::map<std::wstring, DWORD> libraryLoadErrors;
  Direct3DDescription direct3d;

  // --- Platform probes: registry, system directory, OS version query, WebView2, installer, windows ---
  // Registry values by full key path, hive first ("HKEY_LOCAL_MACHINE\SOFTWARE\..."). The 32-bit view
  // of HKEY_LOCAL_MACHINE\SOFTWARE is its subkey WOW6432Node, as on 64-bit Windows.
  std::map<std::wstring, RegistryKeyValues, RegistryNameLess> registry;
  // The system directory (empty: its query fails) and the names of the files in it.
  std::wstring systemDirectory = L"C:\\Windows\\system32";
  std::vector<std::wstring> systemDirectoryFiles;
  // ntdll's version query: whether the module is loaded and exports "RtlGetVersion", and the status
  // that the call returns (the version itself is os).
  bool ntdllLoaded = true;
  bool rtlGetVersionExported = true;
  std::int32_t rtlGetVersionStatus = 0;
  // The WebView2 environment's answer: the available browser version text, or the failure of the query.
  std::wstring webView2Version;
  std::optional<HRESULT> webView2Failure;
  // Windows Installer products, in the installer's enumeration order.
  std::vector<InstallerProductDescription> installerProducts;
  // Top-level windows of other programs, the foreground window among them (0: none), and whether the
  // system refuses to attach a thread's input to another's.
  std::vector<WindowDescription> otherWindows;
  std::uint64_t foregroundWindow = 0;
  bool attachThreadInputRefused = false;

  UiDescription ui;

  // --- Named kernel objects of other programs, the platform launcher and the package's jump list ---
  std::vector<NamedObjectDescription> namedObjects;
  LauncherDescription launcher;
  JumpListDescription jumpList;

  // The profile's "framework" section as written (null when absent), and the name of the profile it
  // came from, for error lines. The stand-in framework reads it with a ProfileReader at "/framework".
  std::shared_ptr<const nlohmann::ordered_json> frameworkSection;
  std::string frameworkSectionFile;

  // Failing platform services, to describe a broken machine: when set, the call throws this HRESULT.
  std::optional<HRESULT> packageManagerFailure;           // PackageManager::FindPackagesForUser
  std::optional<HRESULT> resourceManagerFailure;          // ResourceManager::Current
  std::map<std::wstring, HRESULT> resourceValueFailures;  // ResourceMap::GetValue, by key as passed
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

// The folder for settings, program data, sockets and logs: KORVO_DATA, else $XDG_DATA_HOME/korvo, else
// ~/.local/share/korvo. Created on first use. Without any of them, or with a relative KORVO_DATA or
// XDG_DATA_HOME, throws HResultError(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) with a message that says
// what to set.
std::filesystem::path DataRoot();

}  // namespace pal
