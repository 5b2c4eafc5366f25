#include "tools/common/ToolCommandLine.h"

#include <algorithm>

#include "platform/runtime/Text.h"

namespace korvo_tools {

std::string VersionText(const std::string& program) { return program + " " + KORVO_VERSION; }

namespace {

// The text after the library's "...: " (the option's name, or the arguments it did not expect).
std::string After(const std::string& text, const std::string& separator) {
  const auto at = text.find(separator);
  return at == std::string::npos ? std::string() : text.substr(at + separator.size());
}

std::string Before(const std::string& text, const std::string& separator) {
  const auto at = text.find(separator);
  return at == std::string::npos ? text : text.substr(0, at);
}

// What an option takes, as its help shows it (URI, NAME, ...).
std::string Expects(const CLI::App& app, const std::string& name) {
  const auto* option = app.get_option_no_throw(name);
  for (const auto* sub : app.get_subcommands())
    if (option == nullptr) option = sub->get_option_no_throw(name);
  return option != nullptr && !option->get_type_name().empty() ? option->get_type_name() : "a value";
}

}  // namespace

std::string UsageErrorText(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args) {
  const std::string text = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::string first = Before(After(text, "expected: "), " ");
    return (first.starts_with('-') ? "unknown option " : "unexpected argument ") + pal::ForListField(first);
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // "Could not convert: --kind = abc"
    const std::string detail = After(text, "convert: ");
    const std::string name = Before(detail, " = ");
    return name + " expects " + Expects(app, name) + ", not \"" + pal::ForListField(After(detail, " = ")) + "\"";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "--protocol: 1 required URI missing", "--protocol: At Most 1 required but received 2"
    const std::string name = Before(text, ":");
    if (text.find("At Most") != std::string::npos) return name + " is given more than once";
    return name + " needs " + Expects(app, name);
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // "VALUE is required": a command's words are missing; name the command with all of them.
    for (const auto* sub : app.get_subcommands()) {
      std::string words;
      for (const auto* option : sub->get_options())
        if (option->get_positional()) words += " " + option->get_name();
      std::string line = sub->get_name() + " needs" + (words.empty() ? std::string(" its arguments") : words);
      for (const auto& arg : args)
        if (arg.size() > 1 && arg.starts_with('-') && arg != "--" && sub->get_option_no_throw(arg) == nullptr &&
            app.get_option_no_throw(arg) == nullptr)
          return line + "; a word that begins with '-' follows \"--\", as in: " + sub->get_name() + " -- " +
                 pal::ForListField(arg) + " ...";
      return line;
    }
  }
  return text;
}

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
    std::string what = UsageErrorText(app, e, args);
    // One line, whatever the library's text holds, and none of the user's bytes raw: a text that
    // UsageErrorText does not take apart may still quote them.
    std::replace(what.begin(), what.end(), '\n', ' ');
    err << app.get_name() << ": " << pal::ForTerminal(what) << " (" << app.get_name() << " --help shows the usage)\n";
    exitCode = kUsageErrorExitCode;
  }
  return false;
}

}  // namespace korvo_tools
