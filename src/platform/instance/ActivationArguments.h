// The arguments of an activation: a kind and the data object of that kind, viewed through the interface
// of its kind (Launch: Arguments; File: Verb and Files; Protocol: Uri; ToastNotification: Argument). Any
// other kind number is carried as it is, with a data object that answers only its kind. Immutable once
// made; any thread.
//
// The same activation also has a JSON description, used where it leaves this process as text: the
// launcher's KORVO_ACTIVATION variable and the owner's status lines.
//   {"kind":0,"arguments":"korvo https://..."}   {"kind":3,"verb":"open","files":["/a","/b"]}
//   {"kind":4,"uri":"korvo://..."}              {"kind":1010,"argument":"action=..."}   {"kind":7}
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Errors.h"
#include "platform/runtime/Inspectable.h"
#include "platform/runtime/Uri.h"

namespace pal {

enum class ExtendedActivationKind : std::int32_t {
  Launch = 0,
  Search = 1,
  ShareTarget = 2,
  File = 3,
  Protocol = 4,
  ToastNotification = 1010,
};

// A storage item of a file activation.
class IStorageItem : public virtual IInspectable {
 public:
  virtual std::wstring Path() const = 0;
  virtual std::wstring Name() const = 0;
};

class StorageFile final : public IStorageItem {
 public:
  explicit StorageFile(std::wstring path) : path_(std::move(path)) {}
  std::wstring Path() const override { return path_; }
  std::wstring Name() const override;
  std::wstring GetRuntimeClassName() const override { return L"Windows.Storage.StorageFile"; }

 private:
  std::wstring path_;
};

// The data of every activation; the kind-specific interfaces derive from it. Viewed through another
// interface with As (E_NOINTERFACE when the data has none).
class IActivatedEventArgs : public virtual IInspectable {
 public:
  virtual ExtendedActivationKind Kind() const = 0;
};

class ILaunchActivatedEventArgs : public virtual IActivatedEventArgs {
 public:
  virtual std::wstring Arguments() const = 0;
};

class IFileActivatedEventArgs : public virtual IActivatedEventArgs {
 public:
  virtual std::wstring Verb() const = 0;
  virtual std::vector<std::shared_ptr<IStorageItem>> Files() const = 0;
};

class IProtocolActivatedEventArgs : public virtual IActivatedEventArgs {
 public:
  virtual std::shared_ptr<pal::Uri> Uri() const = 0;
};

class IToastNotificationActivatedEventArgs : public virtual IActivatedEventArgs {
 public:
  virtual std::wstring Argument() const = 0;
};

class AppActivationArguments final : public IInspectable {
 public:
  AppActivationArguments(ExtendedActivationKind kind, std::shared_ptr<IActivatedEventArgs> data)
      : kind_(kind), data_(std::move(data)) {}

  ExtendedActivationKind Kind() const { return kind_; }
  std::shared_ptr<IActivatedEventArgs> Data() const { return data_; }
  std::wstring GetRuntimeClassName() const override { return L"Microsoft.Windows.AppLifecycle.AppActivationArguments"; }

 private:
  ExtendedActivationKind kind_;
  std::shared_ptr<IActivatedEventArgs> data_;
};

std::shared_ptr<AppActivationArguments> MakeLaunchActivation(std::wstring arguments);
std::shared_ptr<AppActivationArguments> MakeFileActivation(std::wstring verb, std::vector<std::wstring> paths);
std::shared_ptr<AppActivationArguments> MakeProtocolActivation(std::shared_ptr<Uri> uri);
std::shared_ptr<AppActivationArguments> MakeToastActivation(std::wstring argument);
// A kind without data of its own (any number other than the four above).
std::shared_ptr<AppActivationArguments> MakeOtherActivation(ExtendedActivationKind kind);

// The kind's name ("Launch", "File", "Protocol", "ToastNotification") or its number in decimal.
std::wstring ActivationKindName(ExtendedActivationKind kind);

// The JSON description (UTF-8, one line).
std::string DescribeActivation(const AppActivationArguments& arguments);
// Reads a description; throws HResultError(E_INVALIDARG) with a one-line reason when it is not one.
std::shared_ptr<AppActivationArguments> ParseActivationDescription(std::string_view json);

}  // namespace pal
