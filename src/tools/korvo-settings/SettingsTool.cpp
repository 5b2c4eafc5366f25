#include "tools/korvo-settings/SettingsTool.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "platform/machine/Machine.h"
#include "platform/machine/Package.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SettingsNode.h"
#include "platform/storage/SettingsStore.h"
#include "tools/common/ToolCommandLine.h"
#include "tools/korvo-settings/JumpListCommand.h"

namespace korvo_tools {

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
    return {fmt::format("\"{}\" is not {}", pal::ForListField(text), expected)};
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
  bool createPackage = false;  // write may make the settings of a family that the machine does not have
  std::vector<std::string> containers;
  std::string key;  // or the container name of remove-container
  std::string type;
  std::string value;
};

// A name from the command line as the store's text; refused when empty or not UTF-8, never changed.
std::wstring Name(const std::string& text, std::string_view what) {
  std::wstring wide;
  if (text.empty()) throw UsageError{fmt::format("{} must not be empty", what)};
  if (!pal::TryFromUtf8(text, wide)) throw UsageError{fmt::format("{} is not UTF-8 text", what)};
  return wide;
}

std::vector<std::wstring> ContainerNames(const Options& o) {
  std::vector<std::wstring> names;
  for (const auto& name : o.containers) names.push_back(Name(name, "a container name"));
  return names;
}

// The families that the machine has: its package and the user's packages, in that order, once each.
std::vector<std::wstring> MachineFamilies() {
  const auto machine = pal::CurrentMachine();
  std::vector<std::wstring> families;
  if (machine->currentPackage) families.push_back(pal::PackageFamilyName(*machine->currentPackage));
  for (const auto& package : machine->userPackages) {
    auto family = pal::PackageFamilyName(package);
    if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(std::move(family));
  }
  return families;
}

// The family named by --package must be one that the machine has, or one whose data an earlier run made
// (a package prepared before); a mistyped name would otherwise answer an empty list or scatter folders.
// A name that is no family name at all is left to the store, which refuses it.
void RequireKnownFamily(const std::wstring& family, bool mayCreate) {
  if (mayCreate || !pal::IsValidPackageFamilyName(family)) return;
  const auto families = MachineFamilies();
  if (std::find(families.begin(), families.end(), family) != families.end()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(pal::DataRoot() / "Packages" / pal::ToUtf8(family), ec)) return;
  std::string known;
  for (const auto& f : families) known += (known.empty() ? "" : ", ") + pal::ToUtf8(f);
  throw NotThere{fmt::format("no package family {} on this machine ({}; write --create-package makes a new one)",
                             pal::ForListField(pal::ToUtf8(family)),
                             known.empty() ? "it has none" : "it has " + known)};
}

std::wstring FamilyName(const Options& o) {
  if (o.package) {
    auto family = Name(*o.package, "the package family name");
    RequireKnownFamily(family, o.createPackage);
    return family;
  }
  const auto machine = pal::CurrentMachine();
  if (!machine->currentPackage)
    throw UsageError{"the machine has no package identity; name a package family with --package"};
  return pal::PackageFamilyName(*machine->currentPackage);
}

std::shared_ptr<pal::ApplicationDataContainer> LocalSettings(const Options& o) {
  return pal::ApplicationDataManager::CreateForPackageFamily(FamilyName(o))->LocalSettings();
}

// The container that the --container options name; every one of them must exist.
std::shared_ptr<pal::ApplicationDataContainer> OpenExisting(const Options& o) {
  auto container = LocalSettings(o);
  std::wstring path;
  for (const auto& name : ContainerNames(o)) {
    path += (path.empty() ? L"" : L"\\") + name;
    if (!container->Containers()->HasKey(name)) throw NotThere{"no container " + pal::ForListField(pal::ToUtf8(path))};
    container = container->CreateContainer(name, pal::ApplicationDataCreateDisposition::Existing);
  }
  return container;
}

// Names and values are escaped as list fields, so each line holds one whole entry, its fields stay apart,
// and nothing in them reaches the terminal as a control; the same escapes quote the user's words and
// the store's in error lines.
void List(const Options& o, std::ostream& out) {
  auto container = OpenExisting(o);
  for (const auto& [key, value] : container->Values()->GetView()) {
    const auto boxed = pal::As<pal::PropertyValue>(value);
    out << pal::ForListField(pal::ToUtf8(key)) << '\t' << pal::ToUtf8(pal::SettingTypeName(boxed->Type())) << '\t'
        << pal::ForListField(FormatValue(boxed->Get())) << '\n';
  }
  for (const auto& name : container->Containers()->Names())
    out << pal::ForListField(pal::ToUtf8(name)) << "\tContainer\n";
}

void Read(const Options& o, std::ostream& out) {
  const auto key = Name(o.key, "the key");
  const auto value = OpenExisting(o)->Values()->Lookup(key);
  if (value == nullptr) throw NotThere{"no value " + pal::ForListField(o.key)};
  out << FormatValue(pal::As<pal::PropertyValue>(value)->Get()) << '\n';
}

void Write(const Options& o) {
  const auto key = Name(o.key, "the key");
  const auto type = pal::SettingTypeFromName(pal::FromUtf8(o.type));
  if (!type) throw UsageError{"unknown type " + pal::ForListField(o.type)};
  auto data = ParseValue(*type, o.value);
  LocalSettings(o)->InsertThrough(ContainerNames(o), key, std::make_shared<pal::PropertyValue>(std::move(data)));
}

void Remove(const Options& o) { OpenExisting(o)->Values()->Remove(Name(o.key, "the key")); }

void RemoveContainer(const Options& o) { OpenExisting(o)->DeleteContainer(Name(o.key, "the container name")); }

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app("Lists, reads, writes and removes the local settings of a package, as its apps see them.",
               "korvo-settings");
  app.set_version_flag("--version", VersionText("korvo-settings"));
  Options o;
  std::string package;
  auto* packageOption =
      app.add_option("--package", package,
                     "A package family name (default: the package of the current machine, KORVO_MACHINE)")
          ->type_name("FAMILY");
  app.add_option("--container", o.containers, "One container deeper from the local settings; repeat it to go deeper")
      ->type_name("NAME")
      ->allow_extra_args(false);
  // A word that is no command is reported below by name, rather than as a missing command.
  app.allow_extras();
  app.footer(
      "Types: Boolean (true, false), Int32, UInt32, Int64, Single, Double (decimal, nan, inf, -inf), String.\n"
      "A key that begins with '-' follows \"--\", as in: write -- -k String x\n"
      "list escapes \\, tab, line breaks and control characters in names and values (\\\\ \\t \\n \\r \\xHH).\n"
      "Exit codes: 0 done, 1 no such value or container, or the store failed, 2 a usage error.");

  std::function<void()> command;
  auto sub = [&](const char* name, const char* what, std::function<void()> action) {
    auto* s = app.add_subcommand(name, what);
    // Everything after the first word is that word's: a value such as -5 or -inf is no option.
    s->positionals_at_end();
    s->allow_extras(false);
    s->callback([&command, action = std::move(action)] { command = action; });
    return s;
  };
  sub("list", "The values (KEY, TYPE, VALUE; tab-separated) and sub-containers (NAME, Container)",
      [&] { List(o, out); });
  sub("read", "One value, as stored", [&] { Read(o, out); })->add_option("KEY", o.key)->required();
  auto* write = sub("write", "Store a value; missing containers are created", [&] { Write(o); });
  write->add_flag("--create-package", o.createPackage,
                  "Make the settings of a package family that this machine does not have yet (with --package)");
  write->add_option("KEY", o.key)->required();
  write->add_option("TYPE", o.type, "Boolean, Int32, UInt32, Int64, Single, Double or String")->required();
  write->add_option("VALUE", o.value)->required();
  sub("remove", "Remove a value (a missing one is no error)", [&] { Remove(o); })->add_option("KEY", o.key)->required();
  sub("remove-container", "Remove a container with everything in it", [&] { RemoveContainer(o); })
      ->add_option("NAME", o.key)
      ->required();
  sub("jump-list", "The package's taskbar jump list: its system group and entries",
      [&] { PrintJumpList(FamilyName(o), out); });

  int exitCode = 0;
  try {
    if (!ParseCommandLine(app, args, out, err, exitCode)) return exitCode;
    if (!app.remaining().empty()) {
      const std::string first = app.remaining().front();  // remaining() answers a copy
      const char* what = first.starts_with('-') ? "unknown option "
                         : command              ? "unexpected argument "
                                                : "unknown command ";
      throw UsageError{what + pal::ForListField(first)};
    }
    if (!command) throw UsageError{"no command given"};
    if (packageOption->count() != 0) o.package = package;
    command();
    return 0;
  } catch (const UsageError& e) {
    err << "korvo-settings: " << e.message << " (korvo-settings --help shows the usage)\n";
    return kUsageErrorExitCode;
  } catch (const NotThere& e) {
    err << "korvo-settings: " << e.message << '\n';
    return 1;
  } catch (const pal::HResultError& e) {
    err << "korvo-settings: " << pal::ForListField(pal::ToUtf8(e.message()))
        << fmt::format(" (0x{:08X})", static_cast<std::uint32_t>(e.code())) << '\n';
    return 1;
  }
}

}  // namespace korvo_tools
