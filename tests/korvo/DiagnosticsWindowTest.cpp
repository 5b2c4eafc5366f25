/*
 * Tests DiagnosticsWindow's static Show and Close, each run on a QueueThread that plays the UI
 * thread where the platform makes windows. The checks go through the platform rather than through
 * DiagnosticsWindow: DiagnosticsWindows collects the open windows titled "Diagnostics", and DataOf
 * reads their content's data context. Tests that need the display's type looked up first make a
 * Korvo::App. The fixture closes any recorded window on the UI thread in TearDown, so that no
 * window carries over into the next test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "AppFixture.h"
#include "korvo/App.h"
#include "korvo/DiagnosticsWindow.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/ui/CoreApplication.h"
#include "platform/ui/Window.h"
#include "support/FrameworkMocks.h"
#include "support/TestSupport.h"

using namespace pal;
using Korvo::DiagnosticsWindow;
using testing_support::HrOf;
using testing_support::QueueThread;

namespace diagnostics_window_test {

// Matches by title among the platform's open windows, so a window closed from its title bar drops
// out here even while DiagnosticsWindow still records it.
std::vector<std::shared_ptr<Window>> DiagnosticsWindows() {
  std::vector<std::shared_ptr<Window>> found;
  for (auto& w : Window::OpenWindows())
    if (w->Title() == L"Diagnostics") found.push_back(w);
  return found;
}

// Null when the window has no content or its content is not a FrameworkElement, so a window opened
// without its display reads as having no data.
ObjectPtr DataOf(const std::shared_ptr<Window>& window) {
  auto display = TryAs<FrameworkElement>(window->Content());
  return display ? display->DataContext() : nullptr;
}

class Diagnostics : public KorvoTest {
 protected:
  // Close has to run on ui_: off the UI thread, with a window recorded, it fails with
  // RPC_E_WRONG_THREAD and leaves the window open.
  void TearDown() override {
    ui_.Run([] { DiagnosticsWindow::Close(); });
    KorvoTest::TearDown();
  }
  QueueThread ui_;  // where the platform makes windows
};

}  // namespace diagnostics_window_test

using namespace diagnostics_window_test;

TEST_F(Diagnostics, TheFirstShowMakesTheWindowAndASecondOnlyActivatesIt) {
  auto app = std::make_shared<Korvo::App>(MakeLaunchActivation(L"korvo"));  // its type lookup finds the display
  const auto first = Box(std::wstring(L"first")), second = Box(std::wstring(L"second"));

  ui_.Run([&] { DiagnosticsWindow::Show(first); });
  auto windows = DiagnosticsWindows();
  ASSERT_EQ(windows.size(), 1u);
  const auto window = windows[0];
  // The same 800 by 900 bounds appear when the content fails, so the size is set before the
  // content is made.
  EXPECT_EQ(window->Bounds(), (Rect{0, 0, 800, 900}));
  const auto presenter = TryAs<OverlappedPresenter>(window->AppWindow()->Presenter());
  ASSERT_NE(presenter, nullptr);
  EXPECT_TRUE(presenter->IsMaximizable() && presenter->IsMinimizable() && presenter->IsResizable());
  EXPECT_EQ(window->Content()->Describe(), L"Korvo.Controls.DiagnosticsDisplay");
  EXPECT_EQ(DataOf(window), first);
  EXPECT_TRUE(window->Visible() && window->IsActive());

  // Deactivating first is what lets the check below show that the second Show activated the window
  // again, rather than it simply staying active.
  ui_.Run([&] {
    window->UserActivate(WindowActivationState::Deactivated);
    DiagnosticsWindow::Show(second);
  });
  EXPECT_EQ(DiagnosticsWindows(), std::vector<std::shared_ptr<Window>>{window});
  EXPECT_TRUE(window->IsActive());
  EXPECT_EQ(DataOf(window), first);  // the new data is not applied

  ui_.Run([&] {
    DiagnosticsWindow::Close();
    DiagnosticsWindow::Close();  // nothing left to close
  });
  EXPECT_TRUE(window->IsClosed());
  // Close forgot the old window, so this Show makes a new one, and that one takes the new data.
  ui_.Run([&] { DiagnosticsWindow::Show(second); });
  windows = DiagnosticsWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(windows[0], window);
  EXPECT_EQ(DataOf(windows[0]), second);
}

TEST_F(Diagnostics, TheClassHasNoInstancesAndOneSharedFactory) {
  // The class cannot be instantiated. Its factory is stored in the application's properties under
  // the class name, and every later Statics call returns that same object.
  EXPECT_EQ(HrOf([] { ActivateInstance(DiagnosticsWindow::ClassName); }), E_NOTIMPL);
  const auto factory = DiagnosticsWindow::Statics();
  EXPECT_EQ(CoreApplication::Properties()->Lookup(DiagnosticsWindow::ClassName), ObjectPtr(factory));
  EXPECT_EQ(DiagnosticsWindow::Statics(), factory);
}

TEST_F(Diagnostics, WithoutTheDisplayTypeTheWindowOpensEmptyAndOffTheUIThreadNothingHappens) {
  // No application object: nothing answers the type lookup.
  EXPECT_EQ(HrOf([] { DiagnosticsWindow::Show(nullptr); }), RPC_E_WRONG_THREAD);
  // The refused Show made no window, so the thread check comes before any window is made.
  EXPECT_TRUE(DiagnosticsWindows().empty());
  ui_.Run([] { DiagnosticsWindow::Show(nullptr); });
  const auto windows = DiagnosticsWindows();
  ASSERT_EQ(windows.size(), 1u);
  // With no App the type lookup finds nothing: the window opens without content and is still
  // activated.
  EXPECT_EQ(windows[0]->Content(), nullptr);
  EXPECT_TRUE(windows[0]->IsActive());
}

TEST_F(Diagnostics, CloseWithoutAWindowDoesNothingOnAnyThreadButAWindowIsClosedOnlyOnTheUIThread) {
  EXPECT_EQ(HrOf([] { DiagnosticsWindow::Close(); }), S_OK);  // this thread has no dispatcher queue

  ui_.Run([] { DiagnosticsWindow::Show(nullptr); });
  const auto windows = DiagnosticsWindows();
  ASSERT_EQ(windows.size(), 1u);
  // Now that a window is recorded, the same call from this thread is refused and the window stays
  // open.
  EXPECT_EQ(HrOf([] { DiagnosticsWindow::Close(); }), RPC_E_WRONG_THREAD);
  EXPECT_FALSE(windows[0]->IsClosed());
  ui_.Run([] { DiagnosticsWindow::Show(nullptr); });  // still recorded: only activated again
  EXPECT_EQ(DiagnosticsWindows(), windows);
  ui_.Run([] { DiagnosticsWindow::Close(); });
  EXPECT_TRUE(windows[0]->IsClosed());
}

TEST_F(Diagnostics, AWindowClosedFromItsTitleBarStaysRecordedUntilClose) {
  ui_.Run([] { DiagnosticsWindow::Show(nullptr); });
  const auto windows = DiagnosticsWindows();
  ASSERT_EQ(windows.size(), 1u);
  ui_.Run([&] { windows[0]->UserRequestClose(); });
  ASSERT_TRUE(windows[0]->IsClosed());
  // A later Show activates the closed window, as the platform answers that, and makes no new one.
  HRESULT shown = S_OK;
  // The record still points at the closed window. Activating it fails with RO_E_CLOSED, and
  // DiagnosticsWindows is empty only because the platform closed that window.
  ui_.Run([&] { shown = HrOf([] { DiagnosticsWindow::Show(nullptr); }); });
  EXPECT_EQ(shown, RO_E_CLOSED);
  EXPECT_TRUE(DiagnosticsWindows().empty());
  ui_.Run([] {
    DiagnosticsWindow::Close();  // forgets it
    DiagnosticsWindow::Show(nullptr);
  });
  EXPECT_EQ(DiagnosticsWindows().size(), 1u);
}

TEST_F(Diagnostics, AWindowWhoseContentFailsStaysRecordedAndLaterShowsOnlyActivateIt) {
  // A controls library whose display cannot be made.
  auto type = std::make_shared<testing::NiceMock<mocks::MockXamlType>>();
  // WillOnce fails the test on a second call, so the second Show below is shown not to try making
  // the display again.
  EXPECT_CALL(*type, ActivateInstance()).WillOnce([]() -> ObjectPtr { throw HResultError(E_FAIL, L"no display"); });
  auto provider = std::make_shared<testing::NiceMock<mocks::MockXamlMetadataProvider>>();
  ON_CALL(*provider, GetXamlType(testing::An<std::wstring_view>()))
      .WillByDefault([type](std::wstring_view name) -> std::shared_ptr<IXamlType> {
        return name == L"Korvo.Controls.DiagnosticsDisplay" ? type : nullptr;
      });
  auto library = std::make_shared<testing::NiceMock<mocks::MockControlsLibrary>>();
  ON_CALL(*library, ViewsXamlMetadataProvider()).WillByDefault(testing::Return(provider));
  Korvo::Controls::ScopedControlsLibrary scope{library};
  auto app = std::make_shared<Korvo::App>(MakeLaunchActivation(L"korvo"));

  HRESULT first = S_OK, second = S_OK;
  ui_.Run([&] { first = HrOf([] { DiagnosticsWindow::Show(nullptr); }); });
  EXPECT_EQ(first, E_FAIL);
  const auto windows = DiagnosticsWindows();  // recorded before its content was made
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->Bounds(), (Rect{0, 0, 800, 900}));
  // Show threw before reaching activation, so the recorded window is left inactive.
  EXPECT_FALSE(windows[0]->IsActive());
  ui_.Run([&] { second = HrOf([] { DiagnosticsWindow::Show(nullptr); }); });
  EXPECT_EQ(second, S_OK);
  EXPECT_EQ(DiagnosticsWindows(), windows);
  EXPECT_TRUE(windows[0]->IsActive());
  EXPECT_EQ(windows[0]->Content(), nullptr);
}
