// The main window's geometry and the application's side of its end: a state saved without a size, the
// geometry saved at the end, the removal failures of the window's property that count as done or end the
// handler, and the other windows that close with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppLaunchFixture.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/ui/CoreApplication.h"
#include "platform/ui/Window.h"

using app_launch_test::AppLaunchTest;
using testing_support::CallsStartingWith;
using testing_support::CountStartingWith;

namespace app_geometry_test {

class AppWindowEndTest : public AppLaunchTest, public ::testing::WithParamInterface<pal::HRESULT> {};

TEST_P(AppWindowEndTest, AnAbsentPropertyCountsAsRemovedAndWhatWasTrackedBeforeMaximisingIsSaved) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ui_.Run([this] {
    window_->UserMoveAndResize({10, 20, 1300, 700});
    window_->SetWindowState(Vexa::UI::Controls::kWindowStateMaximized);
    window_->UserMoveAndResize({0, 0, 1920, 1080});  // the maximised bounds are not tracked
    pal::CoreApplication::Properties()->FailNextRemove(GetParam());
    window_->Close();
  });
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_EQ(AppCommon::GetInitialWindowPosition(-1, -1), std::make_pair(10.f, 20.f));
  EXPECT_EQ(AppCommon::GetInitialWindowSize(-1, -1), std::make_pair(1300.f, 700.f));
  EXPECT_EQ(AppCommon::GetInitialWindowState(), 1);
  EXPECT_EQ(CountStartingWith(L"UIBroker.Stop()"), 1u);  // the handler ran to its end
}

INSTANTIATE_TEST_SUITE_P(RemovalResults, AppWindowEndTest,
                         ::testing::Values(pal::E_BOUNDS, pal::E_FAIL,
                                           pal::HRESULT_FROM_WIN32(pal::ERROR_FILE_NOT_FOUND)));

TEST_F(AppLaunchTest, AnyOtherRemovalFailureEndsTheHandlerThereAfterTheGeometryWasSaved) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ui_.Run([this] {
    window_->UserMoveAndResize({30, 40, 1250, 650});
    pal::CoreApplication::Properties()->FailNextRemove(pal::E_ACCESSDENIED);
    window_->Close();
  });
  EXPECT_EQ(AppCommon::GetInitialWindowSize(-1, -1), std::make_pair(1250.f, 650.f));
  EXPECT_EQ(CountStartingWith(L"Window 1.SetWindowElement(null)"), 0u);
  EXPECT_EQ(CountStartingWith(L"UIBroker.Stop()"), 0u);
}

// A state saved without a size is applied alone: no rectangle, no first-run size.
TEST_F(AppLaunchTest, AStateSavedWithoutASizeIsAppliedAlone) {
  AppCommon::SetSetting(AppCommon::kInitialWindowStateKey, pal::PropertyValue::CreateInt32(2));
  ASSERT_NO_FATAL_FAILURE(Launch());
  const std::wstring window = L"Window " + std::to_wstring(window_->Number());
  EXPECT_EQ(CallsStartingWith(window + L".SetWindowState"), std::vector<std::wstring>{window + L".SetWindowState(2)"});
  EXPECT_EQ(CountStartingWith(window + L".SetPlacement"), 0u);
}

// Of what the application's properties hold besides the main window, the windows are closed with it.
TEST_F(AppLaunchTest, TheOtherWindowsInTheApplicationsPropertiesCloseWithTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const auto properties = pal::CoreApplication::Properties();
  const auto other = ui_.Run([] { return std::make_shared<pal::Window>(); });
  properties->Insert(L"OtherWindow", other);
  properties->Insert(L"NotAWindow", pal::PropertyValue::CreateInt32(5));
  ui_.Run([this] { window_->Close(); });
  EXPECT_TRUE(ui_.Run([&] { return other->IsClosed(); }));
  EXPECT_TRUE(properties->HasKey(L"NotAWindow"));
  properties->Remove(L"OtherWindow");
  properties->Remove(L"NotAWindow");
}

}  // namespace app_geometry_test
