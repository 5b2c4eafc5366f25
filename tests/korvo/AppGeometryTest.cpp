// The application's side of the main window's end: the geometry it saves, and the removal failures of
// the window's property that count as done or end the handler.
#include <gtest/gtest.h>

#include "AppLaunchFixture.h"

using app_launch_test::AppLaunchTest;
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

}  // namespace app_geometry_test
