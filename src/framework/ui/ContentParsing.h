// The framework's content parser and patcher: text becomes a content object ("Vexa.UI.ViewModels.
// ParserFactory"), and a patch brings a content object up to a fresher one in place
// ("Vexa.UI.ViewModels.Patcher"). Parsing is synchronous on the caller's thread; a patch is computed on
// any thread and applied on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Async.h"
#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {
class ServiceProvider;
}

namespace Vexa::UI::ViewModels {

class IParser : public virtual pal::IInspectable {
 public:
  virtual pal::ObjectPtr Parse(const std::wstring& text) = 0;
};

class IParserFactoryStatics : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<IParser> CreateParser(std::shared_ptr<Services::ServiceProvider> container) = 0;
};

class ParserFactory {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.ViewModels.ParserFactory";
  ParserFactory() = delete;
  static std::shared_ptr<IParser> CreateParser(std::shared_ptr<Services::ServiceProvider> container) {
    return pal::GetActivationFactoryAs<IParserFactoryStatics>(ClassName)->CreateParser(std::move(container));
  }
};

class IPatch : public virtual pal::IInspectable {
 public:
  virtual bool IsEmpty() = 0;
  virtual void Apply() = 0;
};

class IPatcherStatics : public virtual pal::IActivationFactory {
 public:
  virtual pal::IAsyncOperation<std::shared_ptr<IPatch>> CreatePatchAsync(const std::wstring& key,
                                                                         pal::ObjectPtr current,
                                                                         pal::ObjectPtr fresh) = 0;
};

class Patcher {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.ViewModels.Patcher";
  Patcher() = delete;
  // A null patch means there is nothing to change.
  static pal::IAsyncOperation<std::shared_ptr<IPatch>> CreatePatchAsync(const std::wstring& key, pal::ObjectPtr current,
                                                                        pal::ObjectPtr fresh) {
    return pal::GetActivationFactoryAs<IPatcherStatics>(ClassName)->CreatePatchAsync(key, std::move(current),
                                                                                     std::move(fresh));
  }
};

}  // namespace Vexa::UI::ViewModels
