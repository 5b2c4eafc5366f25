/*
 * Holds the process's single current Machine behind a mutex and builds the default on the first
 * read. It also finds the data folder from the environment. ScopedMachine saves whatever is
 * current, building the default if nothing was installed, and reinstalls it when it is destroyed.
 */
#include "platform/Machine.h"

#include <cstdlib>
#include <mutex>

namespace pal {
namespace {

std::mutex g_machineMutex;
std::shared_ptr<const Machine> g_machine;  // guarded by g_machineMutex

}  // namespace

std::shared_ptr<const Machine> CurrentMachine() {
  std::lock_guard lock(g_machineMutex);
  // After a null machine is installed, the next read builds a fresh default.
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
  // Each variable counts only when it is set and not empty. The first match wins, and the
  // temporary directory is the last resort.
  if (const char* data = std::getenv("KORVO_DATA"); data != nullptr && *data != '\0') {
    root = data;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    root = std::filesystem::path(xdg) / "korvo";
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    root = std::filesystem::path(home) / ".local" / "share" / "korvo";
  } else {
    root = std::filesystem::temp_directory_path() / "korvo";
  }
  std::error_code ec;
  // create_directories reports failure only through ec, so a folder that cannot be made surfaces
  // later, when a caller uses it.
  std::filesystem::create_directories(root, ec);
  return root;
}

}  // namespace pal
