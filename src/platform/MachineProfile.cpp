/*
 * Reads a JSON machine profile into a Machine, layered over the built-in default machine.
 * ProfileReader pairs one JSON node with the file name and the JSON pointer that reaches it, so
 * every failed type check, missing member or unknown member throws a ProfileError naming the file,
 * the place, what was expected and what was found. Parse turns JSON syntax errors into a line and
 * column, then ReadProfile walks the top-level sections. Each section it reads either replaces or
 * clears the matching Machine fields, and a section that is absent leaves them as they were in the
 * Machine passed in. LoadMachineForProcess picks the file from KORVO_MACHINE or the default,
 * installs it, and exits with status 2 on a profile error.
 */
#include "platform/MachineProfile.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/Text.h"

namespace pal {

namespace embedded {
// The built-in profile text that DefaultMachine parses once.
extern const char* const kDefaultMachineJson;
}

// MachineProfileProcess.cpp: the sections "token", "com", "libraryLoadErrors" and "direct3d".
void ReadProcessAndDeviceSections(const ProfileReader& root, Machine& m);

namespace {

// The type name and a compact dump. A dump longer than 40 characters is cut to its first 37 plus
// "...", so a 100-character array prints as 40 characters and the message stays on one line.
std::string Describe(const nlohmann::ordered_json& node) {
  std::string text = node.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return fmt::format("{} {}", node.type_name(), text);
}

// Escapes one key as a JSON Pointer token, character by character, so a '~' produced by escaping
// is never escaped again: "a/b~" becomes "a~1b~0".
std::string EscapePointerToken(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

}  // namespace

// Holds only the address of the node, so the parsed document must outlive every reader made from
// it. Parse builds the root reader without a pointer, so the root's pointer is empty.
ProfileReader::ProfileReader(const nlohmann::ordered_json& node, std::string file, std::string pointer)
    : node_(&node), file_(std::move(file)), pointer_(std::move(pointer)) {}

// Always throws. An empty pointer means the root and is printed as "/".
void ProfileReader::Fail(std::string_view expected) const {
  throw ProfileError(fmt::format("machine profile {}: at {}: expected {}, found {}", file_,
                                 pointer_.empty() ? "/" : pointer_, expected, Describe(*node_)));
}

void ProfileReader::ExpectObject() const {
  if (!node_->is_object()) Fail("an object");
}

void ProfileReader::ExpectArray() const {
  if (!node_->is_array()) Fail("an array");
}

// A node that is not an object is an error here, not a false answer.
bool ProfileReader::Has(std::string_view key) const {
  ExpectObject();
  return node_->contains(key);
}

// A missing member is an error. The child's pointer extends this one, so "build" under "/os" gets
// "/os/build".
ProfileReader ProfileReader::Child(std::string_view key) const {
  ExpectObject();
  auto it = node_->find(key);
  if (it == node_->end()) Fail(fmt::format("a member \"{}\"", key));
  return ProfileReader(*it, file_, pointer_ + "/" + EscapePointerToken(key));
}

// Uses at(), so callers keep the index below Node().size(), as ReadProfile's loop does.
ProfileReader ProfileReader::Element(std::size_t index) const {
  ExpectArray();
  return ProfileReader(node_->at(index), file_, fmt::format("{}/{}", pointer_, index));
}

// Compares each member name against the list exactly, with letter case. The first member not in
// the list throws, and the message spells out every allowed name.
void ProfileReader::OnlyKeys(std::initializer_list<std::string_view> known) const {
  ExpectObject();
  for (auto it = node_->begin(); it != node_->end(); ++it) {
    bool ok = false;
    for (auto k : known) ok = ok || k == it.key();
    if (!ok) {
      std::string list;
      for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
      throw ProfileError(fmt::format("machine profile {}: at {}/{}: unknown member; expected one of: {}", file_,
                                     pointer_, EscapePointerToken(it.key()), list));
    }
  }
}

// Converts the UTF-8 text of the node to a wide string.
std::wstring ProfileReader::AsString() const {
  if (!node_->is_string()) Fail("a string");
  return FromUtf8(node_->get_ref<const std::string&>());
}

bool ProfileReader::AsBool() const {
  if (!node_->is_boolean()) Fail("true or false");
  return node_->get<bool>();
}

// Only a non-negative integer counts as unsigned, so -1 and 1.5 fail, and so does 4294967296 for
// being above the limit.
std::uint32_t ProfileReader::AsUInt32() const {
  if (!node_->is_number_unsigned() || node_->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    Fail("an unsigned 32-bit number");
  return static_cast<std::uint32_t>(node_->get<std::uint64_t>());
}

// Same rule as AsUInt32 with a limit of 65535, so 65536 fails.
std::uint16_t ProfileReader::AsUInt16() const {
  if (!node_->is_number_unsigned() || node_->get<std::uint64_t>() > 0xFFFF) Fail("an unsigned 16-bit number");
  return static_cast<std::uint16_t>(node_->get<std::uint64_t>());
}

// Accepts integers stored as signed or unsigned, then range-checks the 64-bit value, so 3000000000
// fails.
std::int32_t ProfileReader::AsInt32() const {
  if (!node_->is_number_integer()) Fail("a 32-bit integer");
  const auto v = node_->get<std::int64_t>();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    Fail("a 32-bit integer");
  return static_cast<std::int32_t>(v);
}

// Any number, integers included, is widened to double.
double ProfileReader::AsDouble() const {
  if (!node_->is_number()) Fail("a number");
  return node_->get<double>();
}

PackageVersion ProfileReader::AsPackageVersion() const {
  const std::string expected = "a version text \"Major.Minor.Build.Revision\" of numbers up to 65535";
  if (!node_->is_string()) Fail(expected);
  const auto& text = node_->get_ref<const std::string&>();
  std::uint32_t parts[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t digits = 0;
    std::uint32_t value = 0;
    // Reading stops after six digits, so the value stays below 1000000 and cannot overflow. A
    // seventh digit is then left where a dot or the end must be, which fails.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
      value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++pos, ++digits;
    }
    if (digits == 0 || value > 0xFFFF) Fail(expected);
    parts[i] = value;
    if (i < 3) {
      if (pos >= text.size() || text[pos] != '.') Fail(expected);
      ++pos;
    }
  }
  if (pos != text.size()) Fail(expected);
  return {static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
          static_cast<std::uint16_t>(parts[2]), static_cast<std::uint16_t>(parts[3])};
}

// The fallback is used only when the member is absent; a present member of the wrong type still
// throws. Bool and UInt32 below follow the same rule.
std::wstring ProfileReader::String(std::string_view key, std::wstring fallback) const {
  return Has(key) ? Child(key).AsString() : std::move(fallback);
}

bool ProfileReader::Bool(std::string_view key, bool fallback) const {
  return Has(key) ? Child(key).AsBool() : fallback;
}

std::uint32_t ProfileReader::UInt32(std::string_view key, std::uint32_t fallback) const {
  return Has(key) ? Child(key).AsUInt32() : fallback;
}

namespace {

// name, publisherId and version are required. displayName defaults to empty and architecture to
// "x64".
PackageDescription ReadPackage(const ProfileReader& r) {
  r.OnlyKeys({"name", "publisherId", "version", "displayName", "architecture"});
  PackageDescription p;
  p.name = r.Child("name").AsString();
  p.publisherId = r.Child("publisherId").AsString();
  p.version = r.Child("version").AsPackageVersion();
  p.displayName = r.String("displayName", L"");
  p.architecture = r.String("architecture", L"x64");
  return p;
}

// Each field falls back to its current value, so a profile may override just "build" and keep the
// default's major and minor.
void ReadOs(const ProfileReader& r, OsDescription& os) {
  r.OnlyKeys({"major", "minor", "build", "nativeMachine"});
  os.major = r.UInt32("major", os.major);
  os.minor = r.UInt32("minor", os.minor);
  os.build = r.UInt32("build", os.build);
  os.nativeMachine = r.String("nativeMachine", os.nativeMachine);
}

void ReadProfile(const ProfileReader& root, const std::filesystem::path& baseDir, Machine& m) {
  root.OnlyKeys({"description", "os", "package", "packageFullNameQueryResult", "userPackages", "stringTable",
                 "moduleFileName", "resourcesFile",
                 // process token, COM, loader, Direct3D devices
                 "token", "com", "libraryLoadErrors", "direct3d"});
  // Read only to check that it is a string; the text is discarded.
  if (root.Has("description")) root.Child("description").AsString();
  if (root.Has("os")) ReadOs(root.Child("os"), m.os);
  if (root.Has("package")) {
    auto p = root.Child("package");
    // An explicit null clears the current package, while an absent "package" keeps the base
    // machine's.
    if (p.Node().is_null())
      m.currentPackage.reset();
    else
      m.currentPackage = ReadPackage(p);
  }
  if (root.Has("packageFullNameQueryResult")) {
    auto r = root.Child("packageFullNameQueryResult");
    // null clears the result in the same way as "package".
    if (r.Node().is_null())
      m.packageFullNameQueryResult.reset();
    else
      m.packageFullNameQueryResult = r.AsUInt32();
  }
  if (root.Has("userPackages")) {
    auto list = root.Child("userPackages");
    list.ExpectArray();
    // The list is replaced, not appended to, so an empty array leaves no user packages.
    m.userPackages.clear();
    for (std::size_t i = 0; i < list.Node().size(); ++i) m.userPackages.push_back(ReadPackage(list.Element(i)));
  }
  if (root.Has("stringTable")) {
    auto table = root.Child("stringTable");
    table.ExpectObject();
    // The whole table is replaced, so base-machine strings missing here are gone.
    m.stringTable.clear();
    for (auto it = table.Node().begin(); it != table.Node().end(); ++it) {
      // Taken first so that a bad key can be reported with its own pointer.
      auto entry = table.Child(it.key());
      const std::string& key = it.key();
      // Keys must be one to five decimal digits, checked before stoul so that stoul cannot
      // overflow, and must be at most 65535. "65536" fails. "007" is read as 7, and a later "7" in
      // the same table overwrites it.
      if (key.empty() || key.size() > 5 || key.find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(key) > 65535)
        throw ProfileError(fmt::format("machine profile {}: at {}: expected a string id from 0 to 65535 as key",
                                       table.File(), entry.Pointer()));
      m.stringTable[static_cast<std::uint32_t>(std::stoul(key))] = entry.AsString();
    }
  }
  if (root.Has("moduleFileName")) m.moduleFileName = root.Child("moduleFileName").AsString();
  if (root.Has("resourcesFile")) {
    // A relative path is resolved against baseDir, which is the profile's directory: "res.json" in
    // /p/m.json becomes /p/res.json. The built-in default passes an empty baseDir, so its relative
    // paths stay relative.
    const std::filesystem::path file(ToUtf8(root.Child("resourcesFile").AsString()));
    m.resourcesFile = file.is_absolute() ? file : baseDir / file;
  }
  // Runs last, after every section above has been applied.
  ReadProcessAndDeviceSections(root, m);
}

// m is the base machine, taken by value; the profile's sections are applied to this copy, which is
// then returned.
Machine Parse(std::string_view text, const std::string& fileName, const std::filesystem::path& baseDir, Machine m) {
  nlohmann::ordered_json doc;
  try {
    doc = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') ++line, column = 1;
      else ++column;
    }
    throw ProfileError(fmt::format("machine profile {}: at line {}, column {}: expected well-formed JSON ({})",
                                   fileName, line, column, e.what()));
  }
  ReadProfile(ProfileReader(doc, fileName), baseDir, m);
  return m;
}

}  // namespace

Machine DefaultMachine() {
  // A function-local static, so the embedded text is parsed on the first call only, over an empty
  // Machine. A bad embedded profile throws from that call. Each call returns a copy.
  static const Machine machine = Parse(embedded::kDefaultMachineJson, "(built-in default)", {}, Machine{});
  return machine;
}

Machine ParseMachineProfile(std::string_view text, const std::string& fileName, const std::filesystem::path& baseDir) {
  // Members missing from text keep the default machine's values.
  return Parse(text, fileName, baseDir, DefaultMachine());
}

Machine LoadMachineProfile(const std::filesystem::path& file) {
  // Binary mode hands the bytes to the parser unchanged.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ProfileError(fmt::format("machine profile {}: cannot be read: expected a readable JSON file", file.string()));
  std::ostringstream text;
  text << in.rdbuf();
  // The parent directory becomes baseDir for resolving a relative resourcesFile.
  return ParseMachineProfile(text.str(), file.string(), file.parent_path());
}

// An unset or empty KORVO_MACHINE selects the default machine. Only ProfileError is caught; it is
// printed to stderr and exits with status 2, and other exceptions pass through.
void LoadMachineForProcess() {
  try {
    const char* path = std::getenv("KORVO_MACHINE");
    if (path != nullptr && *path != '\0')
      InstallMachine(std::make_shared<const Machine>(LoadMachineProfile(path)));
    else
      InstallMachine(std::make_shared<const Machine>(DefaultMachine()));
  } catch (const ProfileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(2);
  }
}

}  // namespace pal
