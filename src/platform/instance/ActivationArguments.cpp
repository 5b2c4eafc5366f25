/*
 * Builds activation arguments of each kind from their data objects, and converts them to and from
 * a JSON description made of a "kind" number plus that kind's members. DescribeActivation writes
 * the members for the kind. ParseActivationDescription checks the text, reads the kind, allows
 * only that kind's members and calls the matching Make function. Every parse failure throws
 * HResultError with E_INVALIDARG and a reason. Kinds other than Launch, File, Protocol and
 * ToastNotification carry no data and are kept as their number alone.
 */
#include "platform/instance/ActivationArguments.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/runtime/JsonInput.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

class LaunchData final : public ILaunchActivatedEventArgs {
 public:
  explicit LaunchData(std::wstring arguments) : arguments_(std::move(arguments)) {}
  ExtendedActivationKind Kind() const override { return ExtendedActivationKind::Launch; }
  std::wstring Arguments() const override { return arguments_; }

 private:
  std::wstring arguments_;
};

class FileData final : public IFileActivatedEventArgs {
 public:
  FileData(std::wstring verb, std::vector<std::wstring> paths) : verb_(std::move(verb)) {
    // Each path becomes a StorageFile, kept in the order given. An empty list gives no files.
    for (auto& path : paths) files_.push_back(std::make_shared<StorageFile>(std::move(path)));
  }
  ExtendedActivationKind Kind() const override { return ExtendedActivationKind::File; }
  std::wstring Verb() const override { return verb_; }
  std::vector<std::shared_ptr<IStorageItem>> Files() const override { return files_; }

 private:
  std::wstring verb_;
  std::vector<std::shared_ptr<IStorageItem>> files_;
};

class ProtocolData final : public IProtocolActivatedEventArgs {
 public:
  explicit ProtocolData(std::shared_ptr<pal::Uri> uri) : uri_(std::move(uri)) {}
  ExtendedActivationKind Kind() const override { return ExtendedActivationKind::Protocol; }
  std::shared_ptr<pal::Uri> Uri() const override { return uri_; }

 private:
  std::shared_ptr<pal::Uri> uri_;
};

class ToastData final : public IToastNotificationActivatedEventArgs {
 public:
  explicit ToastData(std::wstring argument) : argument_(std::move(argument)) {}
  ExtendedActivationKind Kind() const override { return ExtendedActivationKind::ToastNotification; }
  std::wstring Argument() const override { return argument_; }

 private:
  std::wstring argument_;
};

class OtherData final : public IActivatedEventArgs {
 public:
  explicit OtherData(ExtendedActivationKind kind) : kind_(kind) {}
  ExtendedActivationKind Kind() const override { return kind_; }

 private:
  ExtendedActivationKind kind_;
};

// Every parse failure comes through here, so each reason starts with the same prefix and carries
// E_INVALIDARG.
[[noreturn]] void Invalid(const std::string& reason) {
  throw HResultError(E_INVALIDARG, FromUtf8("not an activation description: " + reason));
}

// The text of a string node; what names the node in the reason.
std::wstring Text(const nlohmann::ordered_json& node, const std::string& what) {
  // Checked in order: the node must be a string, valid UTF-8, and free of NUL characters. Each
  // failure names the node by what.
  if (!node.is_string()) Invalid(fmt::format("{} must be a string", what));
  std::wstring text;
  if (!TryFromUtf8(node.get_ref<const std::string&>(), text)) Invalid(fmt::format("{} is not UTF-8", what));
  if (text.find(L'\0') != std::wstring::npos) Invalid(fmt::format("{} holds a NUL character", what));
  return text;
}

std::wstring Member(const nlohmann::ordered_json& doc, const char* key) {
  auto it = doc.find(key);
  // A missing member gives the same reason as one that is not a string.
  if (it == doc.end()) Invalid(fmt::format("\"{}\" must be a string", key));
  return Text(*it, fmt::format("\"{}\"", key));
}

void OnlyKeys(const nlohmann::ordered_json& doc, std::initializer_list<std::string_view> known) {
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    bool ok = false;
    // Keys are compared exactly, so a member that differs only in case counts as unknown. The key
    // goes through TextForLine before it enters the reason.
    for (auto k : known) ok = ok || k == it.key();
    if (!ok) Invalid(fmt::format("unknown member \"{}\"", TextForLine(it.key())));
  }
}

}  // namespace

std::wstring StorageFile::Name() const {
  // Cuts at the last slash of either kind: "C:\a/b.txt" gives "b.txt", and a path ending in a
  // separator gives an empty name.
  const auto slash = path_.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path_ : path_.substr(slash + 1);
}

std::shared_ptr<AppActivationArguments> MakeLaunchActivation(std::wstring arguments) {
  return std::make_shared<AppActivationArguments>(ExtendedActivationKind::Launch,
                                                  std::make_shared<LaunchData>(std::move(arguments)));
}

std::shared_ptr<AppActivationArguments> MakeFileActivation(std::wstring verb, std::vector<std::wstring> paths) {
  return std::make_shared<AppActivationArguments>(ExtendedActivationKind::File,
                                                  std::make_shared<FileData>(std::move(verb), std::move(paths)));
}

std::shared_ptr<AppActivationArguments> MakeProtocolActivation(std::shared_ptr<Uri> uri) {
  return std::make_shared<AppActivationArguments>(ExtendedActivationKind::Protocol,
                                                  std::make_shared<ProtocolData>(std::move(uri)));
}

std::shared_ptr<AppActivationArguments> MakeToastActivation(std::wstring argument) {
  return std::make_shared<AppActivationArguments>(ExtendedActivationKind::ToastNotification,
                                                  std::make_shared<ToastData>(std::move(argument)));
}

std::shared_ptr<AppActivationArguments> MakeOtherActivation(ExtendedActivationKind kind) {
  return std::make_shared<AppActivationArguments>(kind, std::make_shared<OtherData>(kind));
}

std::wstring ActivationKindName(ExtendedActivationKind kind) {
  switch (kind) {
    case ExtendedActivationKind::Launch: return L"Launch";
    case ExtendedActivationKind::File: return L"File";
    case ExtendedActivationKind::Protocol: return L"Protocol";
    case ExtendedActivationKind::ToastNotification: return L"ToastNotification";
    // Kinds without a name are written as their number, for example a kind of 7 gives "7".
    default: return std::to_wstring(static_cast<std::int32_t>(kind));
  }
}

std::string DescribeActivation(const AppActivationArguments& arguments) {
  nlohmann::ordered_json doc;
  // The kind is written as its number, not its name, so ParseActivationDescription can read it
  // back as an integer.
  doc["kind"] = static_cast<std::int32_t>(arguments.Kind());
  const auto data = arguments.Data();
  switch (arguments.Kind()) {
    case ExtendedActivationKind::Launch:
      doc["arguments"] = ToUtf8(As<ILaunchActivatedEventArgs>(data)->Arguments());
      break;
    case ExtendedActivationKind::File: {
      const auto file = As<IFileActivatedEventArgs>(data);
      doc["verb"] = ToUtf8(file->Verb());
      doc["files"] = nlohmann::ordered_json::array();
      // Full paths are written, not file names, so parsing the description back gives the same
      // paths.
      for (const auto& item : file->Files()) doc["files"].push_back(ToUtf8(item->Path()));
      break;
    }
    case ExtendedActivationKind::Protocol:
      doc["uri"] = ToUtf8(As<IProtocolActivatedEventArgs>(data)->Uri()->RawUri());
      break;
    case ExtendedActivationKind::ToastNotification:
      doc["argument"] = ToUtf8(As<IToastNotificationActivatedEventArgs>(data)->Argument());
      break;
    default: break;
  }
  // ordered_json keeps members in insertion order, so "kind" comes first in the output.
  return doc.dump();
}

std::shared_ptr<AppActivationArguments> ParseActivationDescription(std::string_view json) {
  nlohmann::ordered_json doc;
  try {
    // Only JsonInputError becomes an invalid-argument error; anything else ParseJsonInput throws
    // passes through unchanged.
    doc = ParseJsonInput(json);
  } catch (const JsonInputError& e) {
    Invalid(fmt::format("malformed JSON ({})", e.what()));
  }
  if (!doc.is_object()) Invalid("expected a JSON object");
  auto kindIt = doc.find("kind");
  // A missing kind and a kind that is not a 32-bit integer give the same reason. Any integer that
  // fits is accepted, including kinds that carry no data.
  const auto kindNumber = kindIt == doc.end() ? std::nullopt : JsonInteger<std::int32_t>(*kindIt);
  if (!kindNumber) Invalid("\"kind\" must be a 32-bit integer");
  const auto kind = static_cast<ExtendedActivationKind>(*kindNumber);
  switch (kind) {
    case ExtendedActivationKind::Launch:
      // Unknown members are checked before required ones, so a description with a stray member
      // reports that member even when a required one is missing.
      OnlyKeys(doc, {"kind", "arguments"});
      return MakeLaunchActivation(Member(doc, "arguments"));
    case ExtendedActivationKind::File: {
      OnlyKeys(doc, {"kind", "verb", "files"});
      auto files = doc.find("files");
      if (files == doc.end() || !files->is_array()) Invalid("\"files\" must be an array of paths");
      std::vector<std::wstring> paths;
      // Each path gets the same checks as a member, named "path" in the reason. An empty array is
      // accepted and gives a file activation with no files.
      for (const auto& file : *files) paths.push_back(Text(file, "\"path\""));
      // The files are checked before the verb, so when both are wrong the reason is about the
      // files.
      return MakeFileActivation(Member(doc, "verb"), std::move(paths));
    }
    case ExtendedActivationKind::Protocol: {
      OnlyKeys(doc, {"kind", "uri"});
      const std::wstring uri = Member(doc, "uri");
      // Only the presence of a scheme is checked here; the rest of the text goes to Uri unchanged.
      if (!Uri::HasScheme(uri)) Invalid("\"uri\" must begin with a scheme (\"name:\")");
      return MakeProtocolActivation(std::make_shared<Uri>(uri));
    }
    case ExtendedActivationKind::ToastNotification:
      OnlyKeys(doc, {"kind", "argument"});
      return MakeToastActivation(Member(doc, "argument"));
    // Any other kind, named or not, may carry no member except "kind", and keeps only its number.
    default: OnlyKeys(doc, {"kind"}); return MakeOtherActivation(kind);
  }
}

}  // namespace pal
