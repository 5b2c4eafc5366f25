#include "tools/common/ToolCommandLine.h"

#include <algorithm>

namespace korvo_tools {

std::string VersionText(const std::string& program) { return program + " " + KORVO_VERSION; }

bool ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      int& exitCode) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
    return true;
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    exitCode = 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    exitCode = 0;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    exitCode = 0;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    // One line, whatever the library's text holds.
    std::replace(what.begin(), what.end(), '\n', ' ');
    err << app.get_name() << ": " << what << " (" << app.get_name() << " --help shows the usage)\n";
    exitCode = kUsageErrorExitCode;
  }
  return false;
}

}  // namespace korvo_tools
