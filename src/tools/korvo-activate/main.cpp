// korvo-activate: starts korvo with an activation other than a plain launch, the way the platform would
// when a link, a file or a notification is opened. It describes the activation in KORVO_ACTIVATION and
// replaces itself with korvo (the one beside it, or KORVO_PROGRAM), which then either owns the
// single-instance key and starts with it, or forwards it to the instance that runs.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance/ActivationArguments.h"
#include "platform/process/StandardDescriptors.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"
#include "tools/common/ToolCommandLine.h"

namespace {
// Ahead of every static initialiser: no file that the program opens may take a closed standard
// descriptor's number and receive its messages.
__attribute__((constructor(101))) void ValidStandardDescriptorsFirst() { pal::OpenClosedStandardDescriptors(); }
}  // namespace

namespace {

constexpr const char* kDescription =
    "Starts korvo with an activation other than a plain launch, as the platform does when a link, a file or "
    "a notification is opened: it describes the activation in KORVO_ACTIVATION and runs the korvo beside "
    "it (or KORVO_PROGRAM). When korvo already runs, the new process forwards the activation to it and "
    "ends.";

constexpr const char* kFooter =
    "Give exactly one kind of activation. A plain launch (kind 0, Launch) needs no launcher: run korvo with\n"
    "its arguments, which become its command line.\n"
    "Exit codes: 2 for a usage error or when korvo cannot be started; otherwise korvo's own.";

struct Refusal {
  std::string message;
};

std::wstring Arg(const std::string& text) {
  std::wstring out;
  if (!pal::TryFromUtf8(text, out)) throw Refusal{"an argument is not UTF-8 text"};
  return out;
}

struct Request {
  std::string protocol;
  std::vector<std::string> file;  // the verb, then the paths
  std::string toast;
  std::int32_t kind = 0;
};

std::shared_ptr<pal::AppActivationArguments> Describe(const CLI::App& app, const Request& r) {
  if (!app.get_option("--protocol")->empty()) {
    const std::wstring uri = Arg(r.protocol);
    if (!pal::Uri::HasScheme(uri)) throw Refusal{"--protocol needs a URI with a scheme, as in korvo://..."};
    return pal::MakeProtocolActivation(std::make_shared<pal::Uri>(uri));
  }
  if (!app.get_option("--file")->empty()) {
    std::vector<std::wstring> paths;
    for (std::size_t i = 1; i < r.file.size(); ++i) {
      std::error_code ec;
      const auto absolute = std::filesystem::absolute(r.file[i], ec);
      paths.push_back(Arg(ec ? r.file[i] : absolute.lexically_normal().string()));
    }
    return pal::MakeFileActivation(Arg(r.file.front()), std::move(paths));
  }
  if (!app.get_option("--toast")->empty()) return pal::MakeToastActivation(Arg(r.toast));
  if (r.kind == 0 || r.kind == 3 || r.kind == 4 || r.kind == 1010)
    throw Refusal{"kind " + std::to_string(r.kind) + " carries data: use its own option"};
  return pal::MakeOtherActivation(static_cast<pal::ExtendedActivationKind>(r.kind));
}

std::string KorvoProgram() {
  if (const char* program = std::getenv("KORVO_PROGRAM"); program != nullptr && *program != '\0') return program;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("korvo") : (self.parent_path() / "korvo").string();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(kDescription, "korvo-activate");
  app.set_version_flag("--version", korvo_tools::VersionText("korvo-activate"));
  app.footer(kFooter);
  Request r;
  app.add_option("--protocol", r.protocol, "A deep link (kind 4, Protocol), as in korvo://title/42")->type_name("URI");
  app.add_option("--file", r.file,
                 "Opened files (kind 3, File): the verb (open, play, ...), then the files, which are made absolute")
      ->type_name("VERB PATH")
      ->expected(1, CLI::detail::expected_max_vector_size);
  app.add_option("--toast", r.toast,
                 "A clicked toast notification (kind 1010, ToastNotification): its argument text, as in "
                 "'action=play;dict={\"toastIdentifier\":\"x\",\"toastKind\":1}'")
      ->type_name("ARGUMENT");
  app.add_option("--kind", r.kind,
                 "Any other kind by number, without data (1 Search, 2 ShareTarget, ...); 0, 3, 4 and 1010 carry "
                 "data and have their own options")
      ->type_name("NUMBER");

  int exitCode = 0;
  if (!korvo_tools::ParseCommandLine(app, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                                     exitCode))
    return exitCode;
  std::shared_ptr<pal::AppActivationArguments> activation;
  try {
    int given = 0;
    for (const char* option : {"--protocol", "--file", "--toast", "--kind"})
      given += app.get_option(option)->empty() ? 0 : 1;
    if (given != 1) throw Refusal{"give exactly one of --protocol, --file, --toast and --kind"};
    activation = Describe(app, r);
  } catch (const Refusal& refusal) {
    std::cerr << "korvo-activate: " << refusal.message << " (korvo-activate --help shows the usage)\n";
    return korvo_tools::kUsageErrorExitCode;
  }
  const std::string description = pal::DescribeActivation(*activation);
  if (::setenv("KORVO_ACTIVATION", description.c_str(), 1) != 0) {
    std::fprintf(stderr, "korvo-activate: cannot set KORVO_ACTIVATION: %s\n", std::strerror(errno));
    return 2;
  }
  const std::string program = KorvoProgram();
  char* const args[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), args);
  std::fprintf(stderr, "korvo-activate: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 2;
}
