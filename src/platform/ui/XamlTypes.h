// XAML type information: a provider answers a type by name, and the type makes instances. The program's
// own provider, the framework's providers and the controls library's provider all speak this interface.
// Providers are asked on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Inspectable.h"

namespace pal {

// What markup loading fails with when the markup names something that cannot be made.
constexpr HRESULT E_XAMLPARSEFAILED = MakeHr(0x802B000A);

enum class TypeKind : int { Primitive = 0, Metadata = 1, Custom = 2 };

struct TypeName {
  std::wstring Name;
  TypeKind Kind = TypeKind::Custom;
};

struct XmlnsDefinition {
  std::wstring XmlNamespace;
  std::wstring Namespace;
};

class IXamlType : public virtual IInspectable {
 public:
  virtual std::wstring FullName() const = 0;
  virtual std::wstring BaseTypeName() const = 0;
  virtual bool IsConstructible() const = 0;
  // A new instance; E_NOTIMPL for a type that cannot be constructed.
  virtual ObjectPtr ActivateInstance() const = 0;
};

class IXamlMetadataProvider : public virtual IInspectable {
 public:
  virtual std::shared_ptr<IXamlType> GetXamlType(const TypeName& type) = 0;
  virtual std::shared_ptr<IXamlType> GetXamlType(std::wstring_view fullName) = 0;
  virtual std::vector<XmlnsDefinition> GetXmlnsDefinitions() = 0;
};

// A custom type made by a function (null: not constructible).
class XamlType final : public IXamlType {
 public:
  XamlType(std::wstring fullName, std::wstring baseTypeName, std::function<ObjectPtr()> make)
      : fullName_(std::move(fullName)), baseTypeName_(std::move(baseTypeName)), make_(std::move(make)) {}

  std::wstring FullName() const override { return fullName_; }
  std::wstring BaseTypeName() const override { return baseTypeName_; }
  bool IsConstructible() const override { return static_cast<bool>(make_); }
  ObjectPtr ActivateInstance() const override {
    if (!make_) throw HResultError(E_NOTIMPL, L"the type " + fullName_ + L" cannot be constructed");
    return make_();
  }

 private:
  std::wstring fullName_;
  std::wstring baseTypeName_;
  std::function<ObjectPtr()> make_;
};

}  // namespace pal
