// korvo-settings: the local settings of a package, from the command line (see SettingsTool.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/profile/MachineProfile.h"
#include "tools/korvo-settings/SettingsTool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pal::LoadMachineForProcess();
  return korvo_settings::Run(args, std::cout, std::cerr);
}
