#include "platform/machine/Machine.h"

#include <cstdlib>
#include <mutex>

#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

std::mutex g_machineMutex;
std::shared_ptr<const Machine> g_machine;  // guarded by g_machineMutex

}  // namespace

std::shared_ptr<const Machine> CurrentMachine() {
  std::lock_guard lock(g_machineMutex);
  if (!g_machine) g_machine = std::make_shared<const Machine>(DefaultMachine());
  return g_machine;
}

void InstallMachine(std::shared_ptr<const Machine> machine) {
  std::lock_guard lock(g_machineMutex);
  g_machine = std::move(machine);
}

ScopedMachine::ScopedMachine(Machine machine) : previous_(CurrentMachine()) {
  InstallMachine(std::make_shared<const Machine>(std::move(machine)));
}

ScopedMachine::~ScopedMachine() { InstallMachine(previous_); }

std::filesystem::path DataRoot() {
  std::filesystem::path root;
  const char* data = std::getenv("KORVO_DATA");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // A relative folder would depend on where each program starts: two launches from different folders
  // would keep different settings and never find each other's running instance. Neither variable is
  // ignored silently either, which would put the data where nobody asked: a relative one is refused.
  const auto requireAbsolute = [](const char* name, const char* value) {
    if (value[0] != '/')
      throw HResultError(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
                         FromUtf8(std::string(name) + " must be an absolute path, not \"" + value + "\""));
  };
  if (data != nullptr && *data != '\0') {
    requireAbsolute("KORVO_DATA", data);
    root = data;
  } else if (xdg != nullptr && *xdg != '\0') {
    requireAbsolute("XDG_DATA_HOME", xdg);
    root = std::filesystem::path(xdg) / "korvo";
  } else if (home != nullptr && *home != '\0') {
    root = std::filesystem::path(home) / ".local" / "share" / "korvo";
  } else {
    // A folder shared by every user of the machine would mix their settings and instances.
    throw HResultError(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
                       L"no folder for the program's data: set KORVO_DATA, XDG_DATA_HOME (an absolute path) or HOME");
  }
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  return root;
}

}  // namespace pal
