/*
 * Walks the terminal through a fixed table of steps and turns the outcome of each into a
 * StepResult. The steps share one TourContext, which holds the world, the window and what earlier
 * steps left behind, so the order of the table matters. A step reports success by returning its
 * picture's path, and a skip or failure by throwing. Pictures are written in the background while
 * the walk goes on, so they are collected after the last step, and the data host's log is checked
 * after that. The destructor then takes the window and the process-wide state down in a set order.
 */
#include "tour.h"

#include <chrono>
#include <span>

#include "data_host_log.h"
#include "host_window.h"
#include "processor_time.h"
#include "qvcontent.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/ui_home.h"
#include "title_group_mgr.h"
#include "tour_context.h"
#include "tour_steps.h"

namespace testkit::tour {

namespace fs = std::filesystem;

Tour::Tour(TourWorld& world, fs::path pictures)
    : impl_(std::make_unique<TourContext>(world, std::move(pictures))) {
    // With an error code a folder that cannot be made does not throw here; it shows later, when
    // the pictures cannot be written to it.
    std::error_code ec;
    fs::create_directories(impl_->pictures, ec);
}

Tour::~Tour() {
    // After a completed run() the list is already empty and this returns at once. It matters when
    // run() was left by an exception, with writes still going on.
    impl_->finishPictureWrites();
    // Must come before the window is reset, as the browser programs belong to it. The function may
    // be unset, and calling an empty std::function would throw.
    if (impl_->frame && impl_->finitBrowserPrograms) impl_->finitBrowserPrograms();
    if (impl_->frame) impl_->frame.reset();
    // These three are reached through static calls, not through the context, so destroying the
    // context would leave them set. They are cleared once the window is gone.
    CTitleGroupMgr::ReleaseInstance();
    qvquote::SetQuotationHostWnd(0);
    QvContent::SetShare(QvShare{});
}

// Only TourStepSkipped and TourStepFailure are turned into results; any other exception leaves
// run() and ends the walk. The returned list can be longer than the table, since checks of the
// whole walk are added behind the steps.
std::vector<StepResult> Tour::run(const std::function<void(const StepResult&)>& report, TourWalk walk) {
    struct Step {
        const char* name;
        fs::path (*body)(TourContext&);
        // When such a step does not pass, the walk stops, because the later steps would have no
        // window to work on.
        bool needsWindow;
    };
    // The steps both walks begin with.
    static constexpr Step kSignIn{"the demo user signs in", &stepSignIn, false};
    static constexpr Step kOpenTerminal{"the terminal opens on the demo installation", &stepOpenTerminal, true};
    static constexpr Step kSpiritToKLine{"the keyboard spirit opens a K-line with MACD and VOL", &stepSpiritToKLine,
                                         false};
    // Place in this table is also the picture number, and neighbours depend on each other: the
    // custom-stock row, sort and back-button steps each work on the page the one before left.
    // Moving or inserting a step can break the next ones and renumbers the pictures after it.
    static constexpr Step kSteps[] = {
        kSignIn,
        kOpenTerminal,
        {"the quote board sorted by change", &stepBoardByChange, false},
        {"沪深A股 ranks the shares of Shenzhen beside those of Shanghai", &stepAllASharesRankBothExchanges, false},
        {"the board moves again after the data host ends", &stepHostRestart, false},
        kSpiritToKLine,
        {"F5 switches to time-share and back", &stepTimeShareAndBack, false},
        {"a trend line drawn stays after switching away and back", &stepTrendLine, false},
        {"the formula editor changes MA's parameter and the chart follows", &stepFormulaEditor, false},
        {"a condition selection over the whole world", &stepSelection, false},
        {"a trading system back-tested on one stock", &stepBackTest, false},
        {"the fund-flow panel", &stepFundFlow, false},
        {"the demo's trend line on the first A share's daily K-line", &stepSeededTrendLine, false},
        {"a Shenzhen share's K-line opened by its code: its tick list moves with the market", &stepShenzhenTicksMove,
         false},
        // The steps above read the world or need the market moving; the
        // ones below the roll need neither (the browser pane's page shows
        // the indices as the market plays them, before the open too; MA's
        // usage note and the quarters' reports are the same on the new
        // day), and run while the data host waits for its next turn to hear
        // the new day's open, which the tour would otherwise wait for idle.
        {"the market rolls to a new day", &stepMarketRollsToANewDay, false},
        {"Alt+R on the K-line shows MA's usage note", &stepFormulaNote, false},
        {"the finance panel", &stepFinance, false},
        {"the tool box's 新闻 shows the news page in the 我的应用 tab", &stepToolBoxNews, false},
        {"the 资讯 tab shows 财经要闻 and 公司公告", &stepNewsTab, false},
        {"the command bar's 市场资讯 opens 今日行情 in the pane above it", &stepBrowserPane, false},
        {"chat with the second demo user", &stepChat, false},
        {"a post in the demo circle", &stepCirclePost, false},
        {"the IM client's 我的资料 shows the account's data", &stepMyProfile, false},
        {"the demo user opens his live room from the IM client; its page shows in the terminal, then a line he types",
         &stepLiveRoom, false},
        {"a spot order placed and cancelled", &stepSpotOrder, false},
        {"a headline of the news line opens its page", &stepHeadlineOpensItsPage, false},
        {"the page menu saves a cut page and opens it again", &stepPageMenuSavesAndReopensAPage, false},
        {"the new day's open: its new listing shows on the board", &stepNewDayOpenShowsTheListing, false},
        {"a row of the custom-stock tab shows its K-line", &stepCustomStockRowShowsItsKLine, false},
        {"a click on the 涨幅 title sorts the custom-stock group by change", &stepCustomGroupSortsByChange, false},
        {"after another tab, ← brings the custom-stock page back and the strip follows", &stepTabStripFollowsBack,
         false},
        {"F7 opens 云指标: its pool's shares by change, the highest first, beside a K-line", &stepCloudPoolByChange,
         false},
    };
    // A shared step gets its number from the walk it runs in: the keyboard spirit's K-line is
    // position 2 here and 5 in the full walk.
    static constexpr Step kEveningSteps[] = {
        kSignIn,
        kOpenTerminal,
        kSpiritToKLine,
        {"after 17:00 the automatic share shows the signal's bars on the K-line", &stepAutoShareShowsTheSignal,
         false},
    };
    // The two tables differ in length and so in type; as spans they fit one conditional and one
    // loop.
    const std::span<const Step> steps = walk == TourWalk::Full ? std::span<const Step>(kSteps)
                                                               : std::span<const Step>(kEveningSteps);
    std::vector<StepResult> results;
    for (const Step& step : steps) {
        // Set before the body runs, since the pictures it writes take their number from it. The
        // result is added only at the end of the round, so the first step sees 0.
        impl_->position = static_cast<int>(results.size());
        StepResult r;
        r.name = step.name;
        const auto wallStart = std::chrono::steady_clock::now();
        // Processor and waiting time are running totals, so each is read before and after the step
        // and the difference is the step's share.
        const ProcessorTime processorStart = processorTimeSoFar();
        const auto waitStart = testkit::pumpedTime();
        try {
            r.picture = step.body(*impl_);
            // Reached only when the body returned; after a throw `passed` stays false.
            r.passed = true;
        } catch (const TourStepSkipped& skipped) {
            // A skipped step has `passed` false as well, so a caller that counts failures must
            // look at both flags.
            r.skipped = true;
            r.detail = skipped.why;
        } catch (const TourStepFailure& failure) {
            r.detail = failure.why;
            // What the window showed when the step failed, to see why.
            if (impl_->frame) try {
                    // Taking this picture can itself throw, for instance when the window has the
                    // wrong size. That second failure is dropped, so `detail` keeps the first
                    // reason and the walk goes on.
                    r.picture = impl_->picture("failed");
                } catch (const TourStepFailure&) {
                }
        }
        // Read after the handlers, so the time of a failed step includes taking its "failed"
        // picture.
        r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        r.waitSeconds = std::chrono::duration<double>(testkit::pumpedTime() - waitStart).count();
        const ProcessorTime processorEnd = processorTimeSoFar();
        r.processorSeconds = processorEnd.own - processorStart.own;
        r.programsProcessorSeconds = processorEnd.programs - processorStart.programs;
        results.push_back(r);
        if (report) report(r);
        // Leaves only the loop: the picture and log checks below still run and report.
        if (!r.passed && step.needsWindow) break;
    }
    // The pictures written beside the steps.
    const std::vector<fs::path> unwritten = impl_->finishPictureWrites();
    if (!unwritten.empty()) {
        StepResult r;
        r.name = "every picture is written";
        r.detail = "the picture could not be written: " + unwritten.front().string();
        results.push_back(r);
        if (report) report(r);
    }
    // The data host made every write the walk asked of it, and the services
    // answered what it sent.
    StepResult written;
    written.name = "the data host's error log holds no failed write or refused request";
    // The text found in the log serves as the verdict too: empty means passed, anything else is
    // the reason shown. Unlike the picture check, this result is added whether it passed or not.
    written.detail = firstLoggedFault(impl_->world.folder());
    written.passed = written.detail.empty();
    results.push_back(written);
    if (report) report(written);
    return results;
}

}  // namespace testkit::tour
