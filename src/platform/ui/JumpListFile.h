// A package's jump list as the platform keeps it between processes: one file per package family under
// the data root, <data root>/Packages/<family>/JumpList/jumplist.json, replaced whole by each save
// durably (temporary file, flush, rename, flush of the folder: see storage/DurableFile.h), so a crash
// never leaves half a list.
//
//   { "format": "korvo jump list", "version": 1, "systemGroupKind": "None",
//     "items": [ { "arguments": "/play 42", "displayName": "Film", "description": "", "groupName": "" },
//                { "kind": "separator" } ] }
//
// The machine profile's jump-list prefill has the same shape without "format" and "version". Reading
// is strict and bounded: the text is read as all outside input is (runtime/JsonInput.h), then held to
// the list's shape, size, number and length of entries. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/machine/ShellDescriptions.h"

namespace pal {

constexpr std::size_t kMaxJumpListItems = 1000;
constexpr std::size_t kMaxJumpListTextLength = 2048;  // characters of one text of an entry
constexpr std::size_t kMaxJumpListFileBytes = 4 * 1024 * 1024;

// A fault of a jump list's text: where (a JSON pointer, empty for the whole; "line L, column C" for a
// text that is no JSON as ParseJsonInput reads it) and what was expected.
class JumpListFormatError : public std::runtime_error {
 public:
  JumpListFormatError(std::string where, std::string expected);
  const std::string& Where() const { return where_; }
  const std::string& Expected() const { return expected_; }

 private:
  std::string where_;
  std::string expected_;
};

std::string EncodeJumpList(const JumpListData& list);
// The file's text; throws JumpListFormatError at the first fault.
JumpListData DecodeJumpList(std::string_view text);
// The list part of a parsed document: "systemGroupKind" and "items" (both optional), and no other
// member unless the file's header is allowed. Its faults are all at a JSON pointer into node.
JumpListData DecodeJumpListContent(const nlohmann::ordered_json& node, bool fileHeaderAllowed = false);

std::string JumpListSystemGroupKindName(JumpListSystemGroupKind kind);

// The file of a package family; E_INVALIDARG for a text that is no package family name.
std::filesystem::path JumpListFilePath(std::wstring_view familyName);
// The stored list, or none when no list was ever saved. A file that cannot be read back fails with
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) naming the file and the fault (the file is left as it is);
// other failures of the file system carry their own codes.
std::optional<JumpListData> ReadStoredJumpList(std::wstring_view familyName);
void StoreJumpList(std::wstring_view familyName, const JumpListData& list);

}  // namespace pal
