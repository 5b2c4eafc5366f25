// korvo-activate: starts korvo with an activation other than a plain launch, the way the platform would
// when a link, a file or a notification is opened. It describes the activation in KORVO_ACTIVATION and
// replaces itself with korvo (the one beside it, or KORVO_PROGRAM), which then either owns the
// single-instance key and starts with it, or forwards it to the instance that runs.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ActivationArguments.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace {

constexpr const char* kUsage =
    "usage: korvo-activate --protocol URI\n"
    "       korvo-activate --file VERB PATH...\n"
    "       korvo-activate --toast ARGUMENT\n"
    "       korvo-activate --kind N   (a kind without data of its own: not 0, 3, 4 or 1010)\n"
    "A plain launch needs no launcher: run korvo with its arguments.\n";

// Writes the problem, then the usage, to stderr and exits with status 2, the same status main
// returns on its own failures; since it never returns, callers need no value after it.
[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "korvo-activate: %s\n%s", problem.c_str(), kUsage);
  std::exit(2);
}

// An argument that is not UTF-8 ends the program here and never reaches an activation.
std::wstring Arg(const char* text) {
  std::wstring out;
  if (!pal::TryFromUtf8(text, out)) Usage(std::string("not UTF-8: ") + text);
  return out;
}

// Chooses the activation from argv[1]; each option checks its own argument count, and anything
// unmatched ends in Usage, so control never falls off the end.
std::shared_ptr<pal::AppActivationArguments> Parse(int argc, char** argv) {
  if (argc < 2) Usage("no activation given");
  const std::string option = argv[1];
  if (option == "--protocol") {
    if (argc != 3) Usage("--protocol takes one URI");
    const std::wstring uri = Arg(argv[2]);
    if (!pal::Uri::HasScheme(uri)) Usage("not a URI (it needs a scheme, as in korvo://...): " + std::string(argv[2]));
    return pal::MakeProtocolActivation(std::make_shared<pal::Uri>(uri));
  }
  if (option == "--file") {
    if (argc < 3) Usage("--file takes a verb and the files");
    std::vector<std::wstring> paths;
    // Paths follow the verb; with only a verb (argc == 3), the file activation carries no paths.
    for (int i = 3; i < argc; ++i) {
      std::error_code ec;
      const auto absolute = std::filesystem::absolute(argv[i], ec);
      // Example: "a/../b.txt" run from /tmp becomes "/tmp/b.txt"; if absolute() fails, the
      // argument is kept as given.
      paths.push_back(Arg(ec ? argv[i] : absolute.lexically_normal().c_str()));
    }
    return pal::MakeFileActivation(Arg(argv[2]), std::move(paths));
  }
  if (option == "--toast") {
    if (argc != 3) Usage("--toast takes one argument text");
    return pal::MakeToastActivation(Arg(argv[2]));
  }
  if (option == "--kind") {
    if (argc != 3) Usage("--kind takes one number");
    char* end = nullptr;
    errno = 0;
    const long long kind = std::strtoll(argv[2], &end, 10);
    // Rejects overflow (errno), no digits ("x"), trailing text ("12x") and values past 32 bits
    // ("4294967296").
    if (errno != 0 || end == argv[2] || *end != '\0' || kind < INT32_MIN || kind > INT32_MAX)
      Usage(std::string("not a 32-bit number: ") + argv[2]);
    if (kind == 0 || kind == 3 || kind == 4 || kind == 1010)
      Usage("kind " + std::string(argv[2]) + " carries data: use its own option");
    return pal::MakeOtherActivation(static_cast<pal::ExtendedActivationKind>(kind));
  }
  Usage("unknown option " + option);
}

// KORVO_PROGRAM wins when set and non-empty; otherwise the korvo beside this executable, or the
// bare name "korvo" when /proc/self/exe cannot be read, which execv takes relative to the working
// directory.
std::string KorvoProgram() {
  if (const char* program = std::getenv("KORVO_PROGRAM"); program != nullptr && *program != '\0') return program;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("korvo") : (self.parent_path() / "korvo").string();
}

}  // namespace

int main(int argc, char** argv) {
  const auto activation = Parse(argc, argv);
  const std::string description = pal::DescribeActivation(*activation);
  // Overwrite is on, so an inherited KORVO_ACTIVATION is replaced; execv keeps the environment, so
  // korvo receives it.
  if (::setenv("KORVO_ACTIVATION", description.c_str(), 1) != 0) {
    std::fprintf(stderr, "korvo-activate: cannot set KORVO_ACTIVATION: %s\n", std::strerror(errno));
    return 2;
  }
  const std::string program = KorvoProgram();
  // korvo gets only its program name as an argument: the activation travels solely in the
  // environment.
  char* const args[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), args);
  // execv returns only when it fails, with errno set.
  std::fprintf(stderr, "korvo-activate: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 2;
}
