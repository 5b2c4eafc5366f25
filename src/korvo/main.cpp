// The shell's process entry. The launch itself is not built yet: for now the program loads the machine
// it runs on and says what it would start.
#include <cstdio>

#include "platform/Machine.h"
#include "platform/MachineProfile.h"
#include "platform/Text.h"

int main() {
  pal::LoadMachineForProcess();
  auto machine = pal::CurrentMachine();
  std::printf("korvo: machine: Windows %u.%u build %u on %s, %s\n", machine->os.major, machine->os.minor,
              machine->os.build, pal::ToUtf8(machine->os.nativeMachine).c_str(),
              machine->currentPackage ? ("packaged as " + pal::ToUtf8(machine->currentPackage->name)).c_str()
                                      : "without package identity");
  std::printf("korvo: the shell's launch is not built yet; nothing more runs.\n");
  return 0;
}
