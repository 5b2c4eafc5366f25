#include "tools/korvo-settings/SettingsTool.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/Errors.h"
#include "platform/Machine.h"
#include "platform/Package.h"
#include "platform/PropertyValue.h"
#include "platform/Text.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SettingsNode.h"
#include "tools/korvo-settings/JumpListCommand.h"

namespace korvo_settings {

const char* const kUsage =
    "usage: korvo-settings [--package FAMILY] [--container NAME]... COMMAND\n"
    "  list                    the values (KEY, TYPE, VALUE) and sub-containers (NAME, Container)\n"
    "  read KEY                the value\n"
    "  write KEY TYPE VALUE    store a value; TYPE is Boolean, Int32, UInt32, Int64, Single, Double\n"
    "                          or String; missing containers are created\n"
    "  remove KEY              remove a value (a missing one is no error)\n"
    "  remove-container NAME   remove a container with everything in it\n"
    "  jump-list               the package's taskbar jump list: its system group and entries\n"
    "--package defaults to the package of the current machine (KORVO_MACHINE); each --container goes\n"
    "one container deeper from the local settings.\n";

namespace {

struct UsageError {
  std::string message;
};

struct NotThere {
  std::string message;
};

// The whole text as a number of type T (decimal; nan and inf for floating types); no sign "+".
template <typename T>
std::optional<T> ParseNumber(const std::string& text) {
  T value{};
  if (text.empty() || text.front() == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

pal::SettingValue ParseValue(pal::PropertyType type, const std::string& text) {
  auto bad = [&](std::string_view expected) -> UsageError {
    return {fmt::format("\"{}\" is not {}", text, expected)};
  };
  using pal::PropertyType;
  switch (type) {
    case PropertyType::Boolean:
      if (text == "true") return true;
      if (text == "false") return false;
      throw bad("a Boolean (true or false)");
    case PropertyType::Int32:
      if (auto v = ParseNumber<std::int32_t>(text)) return *v;
      throw bad("an Int32 (-2147483648 to 2147483647)");
    case PropertyType::UInt32:
      if (auto v = ParseNumber<std::uint32_t>(text)) return *v;
      throw bad("a UInt32 (0 to 4294967295)");
    case PropertyType::Int64:
      if (auto v = ParseNumber<std::int64_t>(text)) return *v;
      throw bad("an Int64");
    case PropertyType::Single:
      if (auto v = ParseNumber<float>(text)) return *v;
      throw bad("a Single (a decimal number in range, nan, inf or -inf)");
    case PropertyType::Double:
      if (auto v = ParseNumber<double>(text)) return *v;
      throw bad("a Double (a decimal number in range, nan, inf or -inf)");
    case PropertyType::String: {
      std::wstring wide;
      if (pal::TryFromUtf8(text, wide)) return wide;
      throw bad("UTF-8 text");
    }
    default: break;
  }
  throw UsageError{"unknown type"};
}

std::string FormatValue(const pal::SettingValue& data) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::wstring>) {
          return pal::ToUtf8(v);
        } else {
          char buffer[64];
          const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
          return std::string(buffer, result.ptr);
        }
      },
      data);
}

struct Options {
  std::optional<std::string> package;
  std::vector<std::wstring> containers;
  std::vector<std::string> command;
};

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--package" || args[i] == "--container") {
      if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
      if (args[i] == "--package") o.package = args[++i];
      else o.containers.push_back(pal::FromUtf8(args[++i]));
    } else if (args[i].starts_with("--")) {
      throw UsageError{"unknown option " + args[i]};
    } else {
      break;
    }
  }
  o.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (o.command.empty()) throw UsageError{"no command"};
  return o;
}

std::wstring FamilyName(const Options& o) {
  if (o.package) return pal::FromUtf8(*o.package);
  const auto machine = pal::CurrentMachine();
  if (!machine->currentPackage)
    throw UsageError{"the machine has no package identity; name a package family with --package"};
  return pal::PackageFamilyName(*machine->currentPackage);
}

std::shared_ptr<pal::ApplicationDataContainer> OpenContainer(const Options& o, bool create) {
  auto container = pal::ApplicationDataManager::CreateForPackageFamily(FamilyName(o))->LocalSettings();
  std::wstring path;
  for (const auto& name : o.containers) {
    path += (path.empty() ? L"" : L"\\") + name;
    if (create) {
      container = container->CreateContainer(name, pal::ApplicationDataCreateDisposition::Always);
    } else {
      if (!container->Containers()->HasKey(name)) throw NotThere{"no container " + pal::ToUtf8(path)};
      container = container->CreateContainer(name, pal::ApplicationDataCreateDisposition::Existing);
    }
  }
  return container;
}

void ExpectArguments(const Options& o, std::size_t count, const char* shape) {
  if (o.command.size() != count + 1) throw UsageError{fmt::format("{} takes {}", o.command[0], shape)};
}

int Execute(const Options& o, std::ostream& out) {
  const std::string& command = o.command[0];
  if (command == "list") {
    ExpectArguments(o, 0, "no arguments");
    auto container = OpenContainer(o, false);
    for (const auto& [key, value] : container->Values()->GetView()) {
      const auto boxed = pal::As<pal::PropertyValue>(value);
      out << pal::ToUtf8(key) << '\t' << pal::ToUtf8(pal::SettingTypeName(boxed->Type())) << '\t'
          << FormatValue(boxed->Get()) << '\n';
    }
    for (const auto& name : container->Containers()->Names()) out << pal::ToUtf8(name) << "\tContainer\n";
    return 0;
  }
  if (command == "read") {
    ExpectArguments(o, 1, "KEY");
    const auto value = OpenContainer(o, false)->Values()->Lookup(pal::FromUtf8(o.command[1]));
    if (value == nullptr) throw NotThere{"no value " + o.command[1]};
    out << FormatValue(pal::As<pal::PropertyValue>(value)->Get()) << '\n';
    return 0;
  }
  if (command == "write") {
    ExpectArguments(o, 3, "KEY TYPE VALUE");
    const auto type = pal::SettingTypeFromName(pal::FromUtf8(o.command[2]));
    if (!type) throw UsageError{"unknown type " + o.command[2]};
    auto data = ParseValue(*type, o.command[3]);
    OpenContainer(o, true)->Values()->Insert(pal::FromUtf8(o.command[1]),
                                             std::make_shared<pal::PropertyValue>(std::move(data)));
    return 0;
  }
  if (command == "remove") {
    ExpectArguments(o, 1, "KEY");
    OpenContainer(o, false)->Values()->Remove(pal::FromUtf8(o.command[1]));
    return 0;
  }
  if (command == "remove-container") {
    ExpectArguments(o, 1, "NAME");
    OpenContainer(o, false)->DeleteContainer(pal::FromUtf8(o.command[1]));
    return 0;
  }
  if (command == "jump-list") {
    ExpectArguments(o, 0, "no arguments");
    PrintJumpList(FamilyName(o), out);
    return 0;
  }
  throw UsageError{"unknown command " + command};
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Execute(ParseOptions(args), out);
  } catch (const UsageError& e) {
    err << "korvo-settings: " << e.message << '\n' << kUsage;
    return 2;
  } catch (const NotThere& e) {
    err << "korvo-settings: " << e.message << '\n';
    return 1;
  } catch (const pal::HResultError& e) {
    err << "korvo-settings: " << pal::ToUtf8(e.message()) << fmt::format(" (0x{:08X})", static_cast<std::uint32_t>(e.code()))
        << '\n';
    return 1;
  }
}

}  // namespace korvo_settings
