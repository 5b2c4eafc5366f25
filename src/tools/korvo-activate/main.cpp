// korvo-activate: starts korvo with an activation other than a plain launch, the way the platform would
// when a link, a file or a notification is opened. It describes the activation in KORVO_ACTIVATION and
// replaces itself with korvo (the one beside it, or KORVO_PROGRAM), which then either owns the
// single-instance key and starts with it, or forwards it to the instance that runs.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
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
    "--file takes the verb first, then at least one file. A verb is a word of letters, digits, '-' and '_'\n"
    "that begins with a letter (open, play, ...); anything else first, such as a file's name or path, is\n"
    "refused.\n"
    "--kind takes a number in plain decimal digits (no sign, spaces, leading zeros or 0x), at most\n"
    "2147483647.\n"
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
  std::string kind;
};

// A verb as activations name them; anything else in the verb's place is almost surely a file given
// without its verb, which would otherwise reach korvo as a verb that it logs as not supported.
bool IsVerb(const std::string& word) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (word.empty() || !letter(word.front())) return false;
  return std::all_of(word.begin(), word.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; });
}

// A kind's number in plain decimal: what a person means by it cannot be mistaken, as 0x10, " 5" or 010
// could be.
std::int32_t KindNumber(const std::string& text) {
  const Refusal refusal{"--kind expects a number in plain decimal digits up to 2147483647, not \"" +
                        pal::ForListField(text) + "\""};
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0') ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw refusal;
  const long long value = std::stoll(text);
  if (value > std::numeric_limits<std::int32_t>::max()) throw refusal;
  return static_cast<std::int32_t>(value);
}

std::shared_ptr<pal::AppActivationArguments> Describe(const CLI::App& app, const Request& r) {
  if (!app.get_option("--protocol")->empty()) {
    const std::wstring uri = Arg(r.protocol);
    if (!pal::Uri::HasScheme(uri)) throw Refusal{"--protocol needs a URI with a scheme, as in korvo://..."};
    return pal::MakeProtocolActivation(std::make_shared<pal::Uri>(uri));
  }
  if (!app.get_option("--file")->empty()) {
    if (!IsVerb(r.file.front()))
      throw Refusal{"--file takes the verb first, then the files: \"" + pal::ForListField(r.file.front()) +
                    "\" is no verb (a verb is a word such as open or play)"};
    if (r.file.size() < 2) throw Refusal{"--file needs at least one file after the verb, as in: --file open film.mkv"};
    std::vector<std::wstring> paths;
    for (std::size_t i = 1; i < r.file.size(); ++i) {
      std::error_code ec;
      const auto absolute = std::filesystem::absolute(r.file[i], ec);
      paths.push_back(Arg(ec ? r.file[i] : absolute.lexically_normal().string()));
    }
    return pal::MakeFileActivation(Arg(r.file.front()), std::move(paths));
  }
  if (!app.get_option("--toast")->empty()) return pal::MakeToastActivation(Arg(r.toast));
  const std::int32_t kind = KindNumber(r.kind);
  if (kind == 0 || kind == 3 || kind == 4 || kind == 1010)
    throw Refusal{"kind " + std::to_string(kind) + " carries data: use its own option"};
  return pal::MakeOtherActivation(static_cast<pal::ExtendedActivationKind>(kind));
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
  std::fprintf(stderr, "korvo-activate: cannot start %s: %s\n", pal::ForTerminal(program).c_str(),
               std::strerror(errno));
  return 2;
}
