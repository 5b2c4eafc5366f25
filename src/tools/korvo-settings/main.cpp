// korvo-settings: the local settings of a package, from the command line (see SettingsTool.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/process/StandardDescriptors.h"
#include "platform/profile/MachineProfile.h"
#include "tools/korvo-settings/SettingsTool.h"

namespace {
// Ahead of every static initialiser: no file that the program opens may take a closed standard
// descriptor's number and receive its messages.
__attribute__((constructor(101))) void ValidStandardDescriptorsFirst() { pal::OpenClosedStandardDescriptors(); }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pal::LoadMachineForProcess();
  return korvo_tools::Run(args, std::cout, std::cerr);
}
