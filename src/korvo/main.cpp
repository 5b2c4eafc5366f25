// The shell's process entry. The launch itself is not built yet: for now the program loads the machine
// it runs on, names itself from the package's resources and says what it would start.
#include <cstdio>

#include "platform/Errors.h"
#include "platform/Machine.h"
#include "platform/MachineProfile.h"
#include "platform/Text.h"
#include "shared_utils/DeploymentUtils.h"

int main() {
  pal::LoadMachineForProcess();
  auto machine = pal::CurrentMachine();
  std::printf("korvo: machine: Windows %u.%u build %u on %s, %s\n", machine->os.major, machine->os.minor,
              machine->os.build, pal::ToUtf8(machine->os.nativeMachine).c_str(),
              machine->currentPackage ? ("packaged as " + pal::ToUtf8(machine->currentPackage->name)).c_str()
                                      : "without package identity");
  try {
    std::printf("korvo: application display name: %s\n", pal::ToUtf8(GetAppDisplayName()).c_str());
  } catch (const pal::HResultError& e) {
    std::fprintf(stderr, "korvo: the application display name cannot be read: %s\n", e.what());
    return 1;
  }
  std::printf("korvo: the shell's launch is not built yet; nothing more runs.\n");
  return 0;
}
