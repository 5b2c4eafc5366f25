// The platform's content dialog over the terminal presentation: a title, a message and up to three
// buttons (primary, secondary, close). ShowAsync asks on the terminal or answers by the dialog policy;
// the answer is Primary, Secondary or None (the close button, or no button). Made and shown on the UI
// thread; the operation completes on the terminal's reader thread and resumes its awaiter where it began.
#pragma once

#include <string>

#include "platform/async/Async.h"
#include "platform/ui/UIElement.h"

namespace pal {

enum class ContentDialogResult : int { None = 0, Primary = 1, Secondary = 2 };
enum class ContentDialogButton : int { None = 0, Primary = 1, Secondary = 2, Close = 3 };

class IContentDialog : public virtual IInspectable {
 public:
  // A boxed string, or any object (shown by its class name).
  virtual ObjectPtr Title() const = 0;
  virtual void Title(ObjectPtr value) = 0;
  // The message: a boxed string, or any object.
  virtual ObjectPtr Content() const = 0;
  virtual void Content(ObjectPtr value) = 0;
  virtual std::wstring PrimaryButtonText() const = 0;
  virtual void PrimaryButtonText(std::wstring value) = 0;
  virtual std::wstring SecondaryButtonText() const = 0;
  virtual void SecondaryButtonText(std::wstring value) = 0;
  virtual std::wstring CloseButtonText() const = 0;
  virtual void CloseButtonText(std::wstring value) = 0;
  virtual ContentDialogButton DefaultButton() const = 0;
  virtual void DefaultButton(ContentDialogButton value) = 0;
  virtual IAsyncOperation<ContentDialogResult> ShowAsync() = 0;
};

class ContentDialog : public FrameworkElement, public virtual IContentDialog {
 public:
  ObjectPtr Title() const override { return title_; }
  void Title(ObjectPtr value) override { title_ = std::move(value); }
  ObjectPtr Content() const override { return content_; }
  void Content(ObjectPtr value) override { content_ = std::move(value); }
  std::wstring PrimaryButtonText() const override { return primary_; }
  void PrimaryButtonText(std::wstring value) override { primary_ = std::move(value); }
  std::wstring SecondaryButtonText() const override { return secondary_; }
  void SecondaryButtonText(std::wstring value) override { secondary_ = std::move(value); }
  std::wstring CloseButtonText() const override { return close_; }
  void CloseButtonText(std::wstring value) override { close_ = std::move(value); }
  ContentDialogButton DefaultButton() const override { return defaultButton_; }
  void DefaultButton(ContentDialogButton value) override { defaultButton_ = value; }
  IAsyncOperation<ContentDialogResult> ShowAsync() override;

  std::wstring GetRuntimeClassName() const override { return L"Microsoft.UI.Xaml.Controls.ContentDialog"; }

  // The text an object stands for in a dialog: a boxed string's text, else the object's class name.
  static std::wstring TextOf(const ObjectPtr& object);

 private:
  ObjectPtr title_;
  ObjectPtr content_;
  std::wstring primary_, secondary_, close_;
  ContentDialogButton defaultButton_ = ContentDialogButton::None;
};

}  // namespace pal
