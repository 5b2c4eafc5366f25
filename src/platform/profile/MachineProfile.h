// Reading a machine profile (JSON). Every mistake stops with one line that names the file, the place
// in it (a JSON pointer) and what was expected; nothing falls back to a silent default.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/machine/Machine.h"

namespace pal {

class ProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A position in a profile document, with typed accessors that fail with a ProfileError.
class ProfileReader {
 public:
  ProfileReader(const nlohmann::ordered_json& node, std::string file, std::string pointer = "");

  const nlohmann::ordered_json& Node() const { return *node_; }
  const std::string& Pointer() const { return pointer_; }
  const std::string& File() const { return file_; }

  bool Has(std::string_view key) const;
  ProfileReader Child(std::string_view key) const;  // the key must be present
  ProfileReader Element(std::size_t index) const;
  // Each member of this object in the file's order (looking each one up by name would take a search).
  void ForEachMember(const std::function<void(const std::string& key, const ProfileReader& value)>& visit) const;

  void ExpectObject() const;
  void ExpectArray() const;
  // Fails on a key of this object that is not among the known ones (a misspelt field must not be ignored).
  void OnlyKeys(std::initializer_list<std::string_view> known) const;

  std::wstring AsString() const;
  bool AsBool() const;
  std::uint32_t AsUInt32() const;
  std::int32_t AsInt32() const;
  std::uint16_t AsUInt16() const;
  double AsDouble() const;
  // A result code: a number in the signed or unsigned 32-bit range, or hex text such as "0x80070002".
  std::optional<std::int32_t> TryResultCode() const;
  PackageVersion AsPackageVersion() const;  // "Major.Minor.Build.Revision"

  // Optional members: the value when present, the fallback when absent.
  std::wstring String(std::string_view key, std::wstring fallback) const;
  bool Bool(std::string_view key, bool fallback) const;
  std::uint32_t UInt32(std::string_view key, std::uint32_t fallback) const;

  [[noreturn]] void Fail(std::string_view expected) const;

 private:
  const nlohmann::ordered_json* node_;
  std::string file_;
  std::string pointer_;
};

// Parses a profile text onto the default machine (absent sections keep their default values).
// fileName names the source in error lines; relative paths in the profile resolve against baseDir.
Machine ParseMachineProfile(std::string_view text, const std::string& fileName, const std::filesystem::path& baseDir);
// The same onto another machine.
Machine ParseMachineProfile(std::string_view text, const std::string& fileName, const std::filesystem::path& baseDir,
                            Machine base);
Machine LoadMachineProfile(const std::filesystem::path& file);

// What the programs call first: the profile named by KORVO_MACHINE, else the default machine; installs
// it. On a bad profile or resource file, writes the one error line to standard error and ends the
// process with code 2.
void LoadMachineForProcess();

}  // namespace pal
