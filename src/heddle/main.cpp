// Heddle's process entry: the machine this process runs on, then the program's one job.
#include "heddle/Restrictions.h"
#include "platform/profile/MachineProfile.h"

int main() {
  pal::LoadMachineForProcess();
  return HeddleMain();
}
