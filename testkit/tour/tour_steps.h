#pragma once
// The tour's steps, in the order the tour walks them. Each drives the
// window through messages, keys and clicks, checks what it shows against the
// world's values, and returns the picture it wrote. A step throws
// TourStepFailure when a check fails and TourStepSkipped when it cannot run.

#include <filesystem>

namespace shell {
class ViewWebDialogs;
}

namespace testkit::tour {

struct TourContext;

// steps/sign_in.cpp
std::filesystem::path stepSignIn(TourContext& tour);
// steps/board.cpp
std::filesystem::path stepOpenTerminal(TourContext& tour);
std::filesystem::path stepBoardByChange(TourContext& tour);
// steps/host_restart.cpp
std::filesystem::path stepHostRestart(TourContext& tour);
// steps/chart.cpp
std::filesystem::path stepSpiritToKLine(TourContext& tour);
std::filesystem::path stepTimeShareAndBack(TourContext& tour);
// steps/auto_share.cpp
std::filesystem::path stepAutoShareShowsTheSignal(TourContext& tour);
// steps/drawing.cpp
std::filesystem::path stepTrendLine(TourContext& tour);
// steps/seeded_line.cpp
std::filesystem::path stepSeededTrendLine(TourContext& tour);
// steps/formula.cpp
std::filesystem::path stepFormulaEditor(TourContext& tour);
std::filesystem::path stepFormulaNote(TourContext& tour);
// steps/selection.cpp
std::filesystem::path stepSelection(TourContext& tour);
std::filesystem::path stepBackTest(TourContext& tour);
// steps/panels.cpp
std::filesystem::path stepFundFlow(TourContext& tour);
std::filesystem::path stepFinance(TourContext& tour);
// steps/im.cpp
std::filesystem::path stepChat(TourContext& tour);
std::filesystem::path stepCirclePost(TourContext& tour);
std::filesystem::path stepMyProfile(TourContext& tour);
std::filesystem::path stepLiveRoom(TourContext& tour);  // steps/live_room.cpp
// steps/spot.cpp
std::filesystem::path stepSpotOrder(TourContext& tour);
// steps/browser.cpp
std::filesystem::path stepToolBoxNews(TourContext& tour);
std::filesystem::path stepNewsTab(TourContext& tour);
std::filesystem::path stepBrowserPane(TourContext& tour);
// steps/view_pages.cpp: the web-page dialogs of the tour's view, and its steps
shell::ViewWebDialogs& tourWebDialogs();
std::filesystem::path stepHeadlineOpensItsPage(TourContext& tour);
std::filesystem::path stepPageMenuSavesAndReopensAPage(TourContext& tour);
// steps/new_day.cpp
std::filesystem::path stepMarketRollsToANewDay(TourContext& tour);
std::filesystem::path stepNewDayOpenShowsTheListing(TourContext& tour);
// steps/custom_stock.cpp
std::filesystem::path stepCustomStockRowShowsItsKLine(TourContext& tour);
// steps/whole_market.cpp
std::filesystem::path stepAllASharesRankBothExchanges(TourContext& tour);
std::filesystem::path stepCustomGroupSortsByChange(TourContext& tour);
std::filesystem::path stepTabStripFollowsBack(TourContext& tour);
// steps/ticks_moving.cpp
std::filesystem::path stepShenzhenTicksMove(TourContext& tour);
// steps/cloud_pool.cpp
std::filesystem::path stepCloudPoolByChange(TourContext& tour);

}  // namespace testkit::tour
