/*
 * Encodes, decodes, reads and stores a package's jump list as a JSON file. DecodeJumpList checks
 * the size and the header (format name and version) and hands the members to
 * DecodeJumpListContent. That function refuses any unknown member and reports the first problem as
 * a JumpListFormatError with a JSON pointer to where it lies. ReadStoredJumpList bounds the read
 * before decoding and turns every content problem into one ERROR_INVALID_DATA error. StoreJumpList
 * encodes the list, leaves an unchanged file alone, and otherwise replaces it durably under a
 * folder lock.
 */
#include "platform/ui/JumpListFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include "platform/machine/Machine.h"
#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/JsonInput.h"
#include "platform/runtime/JsonPointer.h"
#include "platform/runtime/Text.h"
#include "platform/storage/DurableFile.h"
#include "platform/storage/SettingsStore.h"

namespace pal {
namespace {

using JumpJson = nlohmann::ordered_json;

// A file being read must match both exactly; a file of another version is refused, not converted.
constexpr const char* kJumpListFormatName = "korvo jump list";
constexpr int kJumpListFormatVersion = 1;

// Pairs each system group kind with the name written in the file; the encoder and the decoder both
// use it.
constexpr struct {
  const char* name;
  JumpListSystemGroupKind kind;
} kGroupKinds[] = {{"None", JumpListSystemGroupKind::None},
                   {"Frequent", JumpListSystemGroupKind::Frequent},
                   {"Recent", JumpListSystemGroupKind::Recent}};

// The message gives the expected shape, then a description of the value actually found there.
[[noreturn]] void JumpListFail(const std::string& pointer, std::string_view expected, const JumpJson& found) {
  throw JumpListFormatError(pointer, fmt::format("{}, found {}", expected, DescribeJson(found)));
}

// An absent key yields empty text. A present key must hold a string of valid UTF-8 of at most
// kMaxJumpListTextLength characters, else the error points at pointer/key.
std::wstring JumpListText(const JumpJson& entry, const char* key, const std::string& pointer) {
  auto it = entry.find(key);
  if (it == entry.end()) return {};
  const std::string at = pointer + "/" + key;
  std::wstring text;
  if (!it->is_string() || !TryFromUtf8(it->get_ref<const std::string&>(), text)) JumpListFail(at, "UTF-8 text", *it);
  if (text.size() > kMaxJumpListTextLength)
    JumpListFail(at, fmt::format("a text of at most {} characters", kMaxJumpListTextLength), *it);
  return text;
}

// kind is read first because it decides which other members are allowed: a separator may carry
// nothing but kind.
JumpListItemData DecodeJumpListItem(const JumpJson& entry, const std::string& pointer) {
  if (!entry.is_object()) JumpListFail(pointer, "an entry object", entry);
  JumpListItemData item;
  // Without kind the entry keeps the default kind of JumpListItemData. A kind that is not a
  // string, such as 5, equals neither name and fails.
  if (auto kind = entry.find("kind"); kind != entry.end()) {
    if (*kind == "separator")
      item.kind = JumpListItemKind::Separator;
    else if (*kind != "arguments")
      JumpListFail(pointer + "/kind", "\"arguments\" or \"separator\"", *kind);
  }
  // Keys come from the input, so JsonPointerToken escapes them for the pointer: a key "a/b" is
  // reported as "a~1b".
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    const std::string& key = it.key();
    const bool known =
        key == "kind" || (item.kind == JumpListItemKind::Arguments &&
                          (key == "arguments" || key == "displayName" || key == "description" || key == "groupName"));
    if (!known)
      JumpListFail(pointer + "/" + JsonPointerToken(key),
                   item.kind == JumpListItemKind::Separator
                       ? "no member beside \"kind\" in a separator"
                       : "one of the members kind, arguments, displayName, description, groupName",
                   it.value());
  }
  // For a separator these find nothing, since the loop above refused every other member, and all
  // four texts stay empty.
  item.arguments = JumpListText(entry, "arguments", pointer);
  item.displayName = JumpListText(entry, "displayName", pointer);
  item.description = JumpListText(entry, "description", pointer);
  item.groupName = JumpListText(entry, "groupName", pointer);
  return item;
}

// HrFromFileErrno turns the errno into the HRESULT, and the message carries the step, the path and
// the system's text for the error.
[[noreturn]] void JumpListThrowErrno(int error, std::string_view what, const std::filesystem::path& path) {
  // The platform's own failure: reported to the caller only, not to the program's failure log.
  throw HResultError(HrFromFileErrno(error),
                     FromUtf8(fmt::format("jump list: {} {}: {}", what, path.string(), std::strerror(error))));
}

}  // namespace

// An empty where stands for the document root and is shown as "/".
JumpListFormatError::JumpListFormatError(std::string where, std::string expected)
    : std::runtime_error(fmt::format("at {}: expected {}", where.empty() ? "/" : where, expected)),
      where_(std::move(where)),
      expected_(std::move(expected)) {}

// A value outside kGroupKinds is written as its number.
std::string JumpListSystemGroupKindName(JumpListSystemGroupKind kind) {
  for (const auto& k : kGroupKinds)
    if (k.kind == kind) return k.name;
  return std::to_string(static_cast<int>(kind));
}

// With fileHeaderAllowed, format and version pass as members of a whole file; without it they
// count as unknown.
JumpListData DecodeJumpListContent(const JumpJson& node, bool fileHeaderAllowed) {
  if (!node.is_object()) JumpListFail("", "an object", node);
  // Unknown members are refused before any value is checked, so an unknown member is reported
  // ahead of a malformed known one.
  for (auto it = node.begin(); it != node.end(); ++it) {
    const bool known = it.key() == "systemGroupKind" || it.key() == "items" ||
                       (fileHeaderAllowed && (it.key() == "format" || it.key() == "version"));
    if (!known)
      JumpListFail("/" + JsonPointerToken(it.key()),
                   fileHeaderAllowed ? "one of the members format, version, systemGroupKind, items"
                                     : "one of the members systemGroupKind, items",
                   it.value());
  }
  JumpListData list;
  if (auto kind = node.find("systemGroupKind"); kind != node.end()) {
    bool matched = false;
    // Names compare case-sensitively; "recent" or a non-string value matches none and fails.
    for (const auto& k : kGroupKinds) {
      if (*kind == k.name) {
        list.systemGroupKind = k.kind;
        matched = true;
      }
    }
    if (!matched) JumpListFail("/systemGroupKind", "\"None\", \"Frequent\" or \"Recent\"", *kind);
  }
  if (auto items = node.find("items"); items != node.end()) {
    if (!items->is_array()) JumpListFail("/items", "an array of entries", *items);
    // The count is checked before any entry is decoded, so an oversized array fails as a whole.
    if (items->size() > kMaxJumpListItems)
      JumpListFail("/items", fmt::format("at most {} entries", kMaxJumpListItems), *items);
    // Each entry's pointer carries its index: the third entry's kind is reported at /items/2/kind.
    for (std::size_t i = 0; i < items->size(); ++i)
      list.items.push_back(DecodeJumpListItem((*items)[i], fmt::format("/items/{}", i)));
  }
  return list;
}

// Writes the header first, then all four texts of each arguments entry even when they are empty,
// indented by two with a final newline. The same data always gives the same bytes, which
// StoreJumpList relies on to skip unchanged saves.
std::string EncodeJumpList(const JumpListData& list) {
  JumpJson doc = JumpJson::object();
  doc["format"] = kJumpListFormatName;
  doc["version"] = kJumpListFormatVersion;
  doc["systemGroupKind"] = JumpListSystemGroupKindName(list.systemGroupKind);
  doc["items"] = JumpJson::array();
  for (const auto& item : list.items) {
    JumpJson entry = JumpJson::object();
    if (item.kind == JumpListItemKind::Separator) {
      entry["kind"] = "separator";
    } else {
      entry["arguments"] = ToUtf8(item.arguments);
      entry["displayName"] = ToUtf8(item.displayName);
      entry["description"] = ToUtf8(item.description);
      entry["groupName"] = ToUtf8(item.groupName);
    }
    doc["items"].push_back(std::move(entry));
  }
  return doc.dump(2) + "\n";
}

// The size bound comes before parsing, so oversized text is never parsed.
JumpListData DecodeJumpList(std::string_view text) {
  if (text.size() > kMaxJumpListFileBytes)
    throw JumpListFormatError("", fmt::format("at most {} bytes", kMaxJumpListFileBytes));
  // Read as all outside input is: a member named twice, or nesting beyond the common bound, is refused
  // there; anything deeper than the list's own shape is refused below by the member it sits in.
  JumpJson doc;
  try {
    doc = ParseJsonInput(text);
  } catch (const JsonInputError& e) {
    // A parse error becomes a format error that keeps its position and expectation.
    throw JumpListFormatError(e.Where(), e.Expected());
  }
  if (!doc.is_object()) JumpListFail("", "an object", doc);
  auto format = doc.find("format");
  // The header is checked before the members, so a file of another format is reported by its
  // header. version must be an integer, so 1.0 is refused.
  if (format == doc.end() || *format != kJumpListFormatName)
    throw JumpListFormatError("/format", fmt::format("\"{}\"", kJumpListFormatName));
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() || *version != kJumpListFormatVersion)
    throw JumpListFormatError("/version", std::to_string(kJumpListFormatVersion));
  return DecodeJumpListContent(doc, true);
}

// The family name becomes a folder name, so an invalid one fails with E_INVALIDARG before any file
// is touched.
std::filesystem::path JumpListFilePath(std::wstring_view familyName) {
  if (!IsValidPackageFamilyName(familyName))
    throw HResultError(E_INVALIDARG, fmt::format(L"jump list: \"{}\" is no package family name", familyName));
  return DataRoot() / "Packages" / ToUtf8(familyName) / "JumpList" / "jumplist.json";
}

// Returns nullopt only for a missing file. Open and read errors keep their errno; a file that is
// not regular, too large or malformed throws ERROR_INVALID_DATA with the reason.
std::optional<JumpListData> ReadStoredJumpList(std::wstring_view familyName) {
  const auto path = JumpListFilePath(familyName);
  // Without O_NONBLOCK a FIFO at the path would hold the open until some writer came.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    JumpListThrowErrno(errno, "cannot open", path);
  }
  std::string text;
  std::string problem;
  struct stat info {};
  // A failing fstat is reported the same way as a file that is not regular.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) problem = "it is not a regular file";
  if (problem.empty()) {
    BoundedRead read = ReadBounded(fd, kMaxJumpListFileBytes);
    // The descriptor is closed here because the throw leaves the function before the close below.
    if (read.error != 0) {
      ::close(fd);
      JumpListThrowErrno(read.error, "cannot read", path);
    }
    // Bytes past the bound are never decoded: problem is set, so the decode step below is skipped.
    if (read.tooLarge) problem = fmt::format("it is larger than {} bytes", kMaxJumpListFileBytes);
    text = std::move(read.bytes);
  }
  ::close(fd);
  if (problem.empty()) {
    try {
      return DecodeJumpList(text);
    } catch (const JumpListFormatError& e) {
      problem = e.what();
    }
  }
  throw HResultError(HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
                     FromUtf8(fmt::format("jump list: {} cannot be read back: {}", path.string(), problem)));
}

namespace {

// Whether the file at path is a regular file that holds exactly text (then saving text changes nothing).
bool HoldsExactly(const std::filesystem::path& path, const std::string& text) {
  // With O_NOFOLLOW a symbolic link at the path fails to open; it then counts as not holding the
  // text, and the save goes on to replace it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::string held;
  struct stat info {};
  // Sizes are compared first, so a file of another length is never read.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) == text.size()) {
    BoundedRead read = ReadBounded(fd, text.size());
    if (read.error == 0 && !read.tooLarge) held = std::move(read.bytes);
  }
  ::close(fd);
  // A failed or skipped read leaves held empty, and the non-empty check keeps that from matching.
  return !text.empty() && held == text;
}

}  // namespace

void StoreJumpList(std::wstring_view familyName, const JumpListData& list) {
  const auto path = JumpListFilePath(familyName);
  const std::string text = EncodeJumpList(list);
  // The list saved again unchanged (each launch saves it) is neither written nor flushed again.
  if (HoldsExactly(path, text)) return;
  std::error_code ec;
  // Folders that already exist are no error; ec is set only when creation fails.
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) JumpListThrowErrno(ec.value(), "cannot create the folder", path.parent_path());
  // One save at a time, in every process and thread: what lies at a temporary name while the lock is
  // held was left by a save that was killed, and is removed.
  const FolderLock lock(path.parent_path());
  if (const auto& failure = lock.Failure()) JumpListThrowErrno(failure->error, failure->step, failure->path);
  RemoveLeftoverTemporaryFiles(path);
  // ReplaceFileDurably yields a failure with its step, errno and path, or nothing once the file
  // holds text.
  if (const auto failure = ReplaceFileDurably(path, text))
    JumpListThrowErrno(failure->error, failure->step, failure->path);
}

}  // namespace pal
