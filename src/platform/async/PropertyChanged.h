// Property-change notification of runtime objects (the platform's INotifyPropertyChanged), and a revoker
// that holds its source weakly, so a subscription never keeps the source alive. Handlers run on the
// thread that raises the change.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/async/Events.h"
#include "platform/runtime/Inspectable.h"

namespace pal {

class PropertyChangedEventArgs final : public IInspectable {
 public:
  explicit PropertyChangedEventArgs(std::wstring name) : name_(std::move(name)) {}
  const std::wstring& PropertyName() const { return name_; }

 private:
  std::wstring name_;
};

using PropertyChangedEventHandler =
    std::function<void(ObjectPtr sender, std::shared_ptr<PropertyChangedEventArgs> args)>;

class INotifyPropertyChanged : public virtual IInspectable {
 public:
  virtual EventToken PropertyChanged(PropertyChangedEventHandler handler) = 0;
  virtual void PropertyChanged(EventToken token) = 0;
};

// Removes a subscription from a source held weakly: when the source is already gone, nothing happens.
class WeakEventRevoker {
 public:
  WeakEventRevoker() = default;
  template <typename T>
  WeakEventRevoker(const std::shared_ptr<T>& source, EventToken token, void (T::*remove)(EventToken))
      : source_(source),
        token_(token),
        remove_([remove](const std::shared_ptr<void>& s, EventToken t) { (static_cast<T*>(s.get())->*remove)(t); }) {}
  WeakEventRevoker(WeakEventRevoker&& other) noexcept { *this = std::move(other); }
  WeakEventRevoker& operator=(WeakEventRevoker&& other) noexcept {
    if (this != &other) {
      Revoke();
      source_ = std::move(other.source_);
      token_ = std::exchange(other.token_, EventToken{});
      remove_ = std::move(other.remove_);
    }
    return *this;
  }
  ~WeakEventRevoker() { Revoke(); }

  void Revoke() {
    if (auto source = source_.lock(); source && token_ && remove_) remove_(source, token_);
    source_.reset();
    token_ = {};
  }
  explicit operator bool() const { return static_cast<bool>(token_); }
  EventToken Token() const { return token_; }

 private:
  std::weak_ptr<void> source_;
  EventToken token_;
  std::function<void(const std::shared_ptr<void>&, EventToken)> remove_;
};

// Subscribes handler to source's PropertyChanged and answers the revoker of that subscription.
inline WeakEventRevoker PropertyChangedAutoRevoker(const std::shared_ptr<INotifyPropertyChanged>& source,
                                                   PropertyChangedEventHandler handler) {
  void (INotifyPropertyChanged::*remove)(EventToken) = &INotifyPropertyChanged::PropertyChanged;
  const EventToken token = source->PropertyChanged(std::move(handler));
  return WeakEventRevoker(source, token, remove);
}

// A ready-made PropertyChanged source for implementations.
class PropertyChangedSource {
 public:
  EventToken Add(PropertyChangedEventHandler handler) { return event_.Add(std::move(handler)); }
  void Remove(EventToken token) { event_.Remove(token); }
  HRESULT Raise(const ObjectPtr& sender, const std::wstring& name) const {
    return event_.Raise(sender, std::make_shared<PropertyChangedEventArgs>(name));
  }

 private:
  Event<ObjectPtr, std::shared_ptr<PropertyChangedEventArgs>> event_;
};

}  // namespace pal
