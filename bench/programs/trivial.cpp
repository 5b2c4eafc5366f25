// The yardstick of the launch benchmark: a C++ program of the same build that starts and ends.
#include <string>

int main(int argc, char** argv) {
  const std::string self = argc > 0 ? argv[0] : "";
  return self.empty() ? 1 : 0;
}
