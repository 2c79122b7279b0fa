// The pop-up notifier: its argument, its window driven here message by
// message, and the real program started twice next to a window of this test.
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datahelpers/json.h"
#include "pop_notice.h"
#include "pop_pictures.h"
#include "pop_slot.h"
#include "pop_window.h"
#include "system/system.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A window that records the click messages it hears.
class PopClickTarget : public plat::Window {
public:
    // Holds the wparam of each click message, which is the id of the notice, in the order of
    // arrival.
    std::vector<plat::WParam> clicks;
    // Takes the window down while clicks and this class's handler still exist.
    ~PopClickTarget() override { destroy(); }

protected:
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == UM_NEWSCLICKED) {
            clicks.push_back(m.wparam);
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
};

// The argument as the main program writes it: texts in GBK.
std::string popJson(plat::Handle target, int id, const std::wstring& wideTitle, const std::wstring& wideText) {
    // The GBK bytes go into the JSON as they are, with no escaping. A caller must pick texts
    // without a quote or a backslash byte, and in GBK the second byte of a character can be a
    // backslash too.
    const std::string title = plat::text::toGbk(wideTitle), text = plat::text::toGbk(wideText);
    return "{\"hwnd\": " + plat::handleToString(target) + ", \"id\": " + std::to_string(id) + ", \"title\": \"" + title +
           "\", \"text\": \"" + text + "\", \"url\": \"https://news.example/1\", \"time\": 1765670400}";
}

TEST(PopArguments, AreReadFromOneJsonObject) {
    const plat::Handle target = plat::makeHandle(4242, 17);
    const auto a = qvpop::readPopArguments(popJson(target, 7, L"央行降准", L"正文"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->target, target) << "all 64 bits of the handle";
    EXPECT_EQ(a->notice.id, 7);
    EXPECT_EQ(qvpop::noticeText(a->notice.title), L"央行降准");
    EXPECT_EQ(qvpop::noticeText(a->notice.text), L"正文");
    EXPECT_EQ(qvpop::noticeText(a->notice.url), L"https://news.example/1");
    EXPECT_EQ(a->notice.time, 1765670400);

    // The reader converts between types: the string "42" becomes the id 42 and true becomes the
    // time 1. Empty texts are accepted, because a member only has to be present.
    const auto numbers = qvpop::readPopArguments(
        "{\"hwnd\": 5, \"id\": \"42\", \"title\": \"\", \"text\": \"\", \"url\": \"\", \"time\": true}");
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(numbers->notice.id, 42);
    EXPECT_EQ(numbers->notice.time, 1);
}

TEST(PopArguments, ReadWhatTheJsonWriterMakesOfGbkTexts) {
    // The writer escapes every byte outside ASCII as \u00XX.
    const plat::Handle target = plat::makeHandle(77777, 3);
    // The handle enters as decimal text through the parser, and the other members are appended to
    // the parsed object.
    JsonNode* doc = JsonParse(("{\"hwnd\":" + std::to_string(target) + "}").c_str());
    json_node_append(doc, json_make_number("id", 9));
    json_node_append(doc, json_make_string("title", plat::text::toGbk(L"沪指收涨").c_str()));
    json_node_append(doc, json_make_string("text", plat::text::toGbk(L"两市成交放量").c_str()));
    json_node_append(doc, json_make_string("url", "https://news.example/9"));
    json_node_append(doc, json_make_number("time", 0));
    char* written = JsonWrite(doc);
    // Copied into a string first, because the buffer from JsonWrite has to be given back with
    // free. doc is released on its own, and the nodes appended to it are not released separately.
    const std::string json = written;
    std::free(written);
    JsonRelease(doc);
    // 0xC9 is the second byte of 成 in GBK (B3 C9), and that character is in the text above, so an
    // unescaped writer would be caught here.
    EXPECT_EQ(json.find('\xC9'), std::string::npos) << "pure ASCII";
    const auto a = qvpop::readPopArguments(json);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->target, target);
    EXPECT_EQ(a->notice.id, 9);
    EXPECT_EQ(qvpop::noticeText(a->notice.title), L"沪指收涨");
    EXPECT_EQ(qvpop::noticeText(a->notice.text), L"两市成交放量");
}

TEST(PopArguments, AnyMissingMemberOrOtherTextIsRefused) {
    const std::string full = popJson(5, 1, L"t", L"x");
    for (const char* key : {"hwnd", "id", "title", "text", "url", "time"}) {
        std::string json = full;
        const std::string quoted = std::string("\"") + key + "\"";
        // Renaming one key leaves valid JSON with just that member missing. find always succeeds,
        // since popJson writes the six keys, and the short values "t" and "x" can't be mistaken
        // for a key.
        json.replace(json.find(quoted), quoted.size(), "\"other\"");
        EXPECT_FALSE(qvpop::readPopArguments(json).has_value()) << key;
    }
    // An empty text, plain words, an array in place of an object, and an object that is cut off
    // before its end.
    for (const char* text : {"", "not json", "[1, 2]", "{\"hwnd\": 1"})
        EXPECT_FALSE(qvpop::readPopArguments(text).has_value()) << text;
}

TEST(PopArguments, LongTextsAreCutAtACharacterBoundary) {
    // The title keeps 127 characters and the text 511. 中 takes two bytes in GBK, so 511 of them
    // are 1022 bytes, and a cut inside a pair would leave half a character at the end.
    const auto a = qvpop::readPopArguments(popJson(5, 1, std::wstring(200, L'a'), std::wstring(600, L'中')));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(qvpop::noticeText(a->notice.title), std::wstring(127, L'a'));
    EXPECT_EQ(qvpop::noticeText(a->notice.text), std::wstring(511, L'中')) << "whole characters only";
}

// Each test starts with a pop-up that has its notice but still waits below the work area. The
// window must be made before showNotice, and the target before createPopup, which takes its
// handle.
class PopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        ASSERT_TRUE(target_.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), plat::ws::Frameless));
        window_ = std::make_unique<qvpop::PopWindow>(qvpop::loadPopBackground(), qvpop::loadPopCloseButton());
        // Several tests destroy the pop-up and go on. With the default it would end the message
        // loop of the whole test program.
        window_->quitOnDestroy = false;
        ASSERT_TRUE(window_->createPopup(target_.handle()));
        qvpop::PopNotice n;
        n.id = 77;
        const std::u16string title = u"沪指午后翻红 成交额突破万亿";
        const std::u16string text =
            u"两市午后震荡走高，沪指翻红，券商、保险板块领涨，北向资金净流入超过五十亿元。市场人士认为，"
            u"短期情绪回暖，仍需关注量能变化。";
        // std::copy checks no length and writes no closing zero, so the texts must be shorter than
        // the fields and the rest of n must already be zero.
        std::copy(title.begin(), title.end(), n.title);
        std::copy(text.begin(), text.end(), n.text);
        window_->showNotice(n);
    }
    void slideIn() {
        // Sends 19 ticks of the slide timer and not 18, because the last one puts the window
        // exactly at its final place.
        for (int k = 0; k <= qvpop::PopWindow::kSlideSteps; ++k) plat::send(window_->handle(), plat::WM_TIMER, 1);
    }
    PopClickTarget target_;
    // Declared after target_ and so destroyed first: the pop-up is gone before the window whose
    // handle it holds.
    std::unique_ptr<qvpop::PopWindow> window_;
};

TEST_F(PopWindowTest, RisesInEighteenStepsToTheBottomRightOfTheWorkArea) {
    const plat::Rect work = plat::Window::workArea({0, 0});
    const plat::Rect final = window_->finalRect();
    // The window is 254 wide and 176 high. It stands 2 pixels from the right edge of the work area
    // and flush with its bottom.
    EXPECT_EQ(final, (plat::Rect{work.right - 254 - 2, work.bottom - 176, work.right - 2, work.bottom}));
    EXPECT_EQ(window_->windowRect().top, final.bottom) << "starts below the work area";
    // showNotice has already set the step to 1, before the first tick.
    EXPECT_EQ(window_->step(), 1);
    for (int step = 1; step <= 18; ++step) {
        plat::send(window_->handle(), plat::WM_TIMER, 1);
        // Each tick lifts the window by 9 pixels, so after 18 ticks it has risen 162 of its 176
        // pixels.
        EXPECT_EQ(window_->windowRect().top, final.bottom - 9 * step) << step;
        EXPECT_EQ(window_->windowRect().left, final.left);
    }
    // The 19th tick makes up the missing 176 - 162 = 14 pixels by going straight to the final
    // rectangle. Without it the window would stay 14 pixels too low.
    plat::send(window_->handle(), plat::WM_TIMER, 1);
    EXPECT_EQ(window_->windowRect(), final);
    // The close timer posts WM_CLOSE.
    plat::send(window_->handle(), plat::WM_TIMER, 2);
    // A posted message waits in the queue, so the window goes only once messages are pumped.
    EXPECT_TRUE(testkit::pumpUntil([&] { return !window_->exists(); }));
}

TEST_F(PopWindowTest, IsDrawnPaleWhileInactive) {
    EXPECT_EQ(window_->constantAlpha(), 254);
    // The wparam of WM_ACTIVATE is 0 when the window loses activation and 1 when it gains it. A
    // new pop-up counts as active, hence the 254 before this.
    plat::send(window_->handle(), plat::WM_ACTIVATE, 0);
    EXPECT_EQ(window_->constantAlpha(), 216);
    plat::send(window_->handle(), plat::WM_ACTIVATE, 1);
    EXPECT_EQ(window_->constantAlpha(), 254);
}

TEST_F(PopWindowTest, AClickOnTheHeadlineOrTextTellsTheTargetAndNothingElseDoes) {
    slideIn();
    struct Case {
        plat::Point at;
        bool tells;
    };
    // (30, 10) lies in the drag strip, (120, 50) in the headline, (40, 100) in the text, and (5,
    // 170) left of both and below the text, which ends at 161.
    const Case cases[] = {{{30, 10}, false}, {{120, 50}, true}, {{40, 100}, true}, {{5, 170}, false}};
    for (const Case& c : cases) {
        // Emptied for each case, since one window serves them all. The first hit only starts the
        // one second wait before closing, so the window is still there for the rest, and the hit
        // on the text tells the target again.
        target_.clicks.clear();
        // The move comes before the press, as with a real mouse, because hover follows the moves.
        plat::send(window_->handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam(c.at));
        EXPECT_EQ(window_->hover(), c.tells) << c.at.x << "," << c.at.y;
        plat::send(window_->handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(c.at));
        if (c.tells) {
            // No messages are pumped before this check, so the target must have heard the click
            // while the press was handled.
            ASSERT_EQ(target_.clicks.size(), 1u);
            EXPECT_EQ(target_.clicks[0], 77u);
        } else {
            EXPECT_TRUE(target_.clicks.empty());
        }
    }
    EXPECT_EQ(window_->headlineRect(), (plat::Rect{20, 40, 234, 60}));
    EXPECT_EQ(window_->textRect(), (plat::Rect{15, 66, 239, 161}));
    // A target of no program is never reached.
    EXPECT_FALSE(qvpop::PopWindow::tellTarget(plat::makeHandle(0x7FFFFFF0, 1), 1));
}

TEST_F(PopWindowTest, TheCloseButtonClosesOnlyWhenReleasedOverIt) {
    slideIn();
    const plat::Rect close = window_->closeRect();
    EXPECT_EQ(close, (plat::Rect{229, 0, 254, 22}));
    // The first point is over the button, at 229 + 5 = 234. The second has the same height but
    // lies in the strip beside it.
    const plat::Point on{close.left + 5, 8}, caption{100, 8};
    plat::send(window_->handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(on));
    EXPECT_EQ(window_->closeState(), 20);
    // Letting go elsewhere clears the pressed state and leaves the window open, so a press can be
    // taken back by moving off the button.
    plat::send(window_->handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(caption));
    EXPECT_EQ(window_->closeState(), 0);
    EXPECT_TRUE(window_->exists());
    // The top strip drags; the close button does not.
    const plat::Rect wr = window_->windowRect();
    // WM_NCHITTEST carries screen coordinates, unlike the button messages with their window
    // coordinates, so the window's corner is added here.
    EXPECT_EQ(plat::send(window_->handle(), plat::WM_NCHITTEST, 0, plat::pointToLParam({wr.left + 100, wr.top + 5})),
              plat::HTCAPTION);
    // The button lies inside the 22 rows of the strip and must be left out of it. As a caption it
    // would start a drag and get no ordinary press and release.
    EXPECT_EQ(plat::send(window_->handle(), plat::WM_NCHITTEST, 0, plat::pointToLParam({wr.left + close.left + 3, wr.top + 5})),
              plat::HTCLIENT);
    plat::send(window_->handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(on));
    plat::send(window_->handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(on));
    EXPECT_TRUE(testkit::pumpUntil([&] { return !window_->exists(); }));
}

TEST_F(PopWindowTest, Screenshot) {
    slideIn();
    // Puts the mouse over the headline so that the picture shows the hover look.
    plat::send(window_->handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam({120, 50}));
    // This picture is taken before the constant alpha, so the screenshot is at full strength
    // whether or not the window is active.
    const plat::Image& notice = window_->lastPicture();
    ASSERT_FALSE(notice.isNull());
    plat::Image shot(notice.width() + 40, notice.height() + 40);
    {
        plat::Canvas dc(shot);
        dc.fillRect({0, 0, shot.width(), shot.height()}, plat::rgb(24, 26, 31));
        dc.drawImage(notice, 20, 20);
    }
    EXPECT_TRUE(shot.save(std::string(SMALLUI_SHOT_DIR) + "smallui_notifier.png"));
}

// ---- The program ---------------------------------------------------------------

class PopProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        ASSERT_TRUE(target_.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), plat::ws::Frameless));
        program_ = (testkit::testBinFolder() / "qvpop").string();
    }
    // Ends the programs a failed test left running. The wait after the kill matters, because a
    // pop-up still alive would be found as the running window by the next test.
    void TearDown() override {
        for (auto& p : started_)
            if (p.running()) {
                p.kill();
                p.wait(10s);
            }
    }
    plat::sys::Process& start(const std::string& argument) {
        started_.emplace_back();
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(started_.back().start({program_, argument}, testkit::testFolders().temp, "/dev/null"));
        return started_.back();
    }
    PopClickTarget target_;
    std::string program_;
    std::list<plat::sys::Process> started_;  // references stay valid
};

TEST_F(PopProgramTest, MissingMembersEndWithZeroAndNoWindow) {
    for (const std::string& argument : {std::string("{\"hwnd\": 1, \"id\": 2}"), std::string("nothing")}) {
        plat::sys::Process& p = start(argument);
        ASSERT_TRUE(p.wait(30s));
        EXPECT_EQ(p.exitCode(), 0) << argument;
        // A refused argument leaves no window registered, so a caller would see the exit code 0
        // and nothing else.
        EXPECT_EQ(qvpop::PopSlot::runningWindow(), 0u);
    }
}

TEST_F(PopProgramTest, TheNewestNoticeReplacesTheShownOneAndAClickReachesTheTarget) {
    plat::sys::Process& first = start(popJson(target_.handle(), 1, L"first", L"the first notice"));
    plat::Handle firstWindow = 0;
    // The lambda keeps the handle it finds, so the loop ends with firstWindow already set.
    ASSERT_TRUE(testkit::pumpUntil([&] { return (firstWindow = qvpop::PopSlot::runningWindow()) != 0; }, 30s));
    // The process number can be read from the handle itself, which ties the window to the program
    // started here and not to some other pop-up.
    EXPECT_EQ(plat::handleProcess(firstWindow), static_cast<std::uint32_t>(first.pid()));

    plat::sys::Process& second = start(popJson(target_.handle(), 2, L"第二条", L"第二条消息"));
    ASSERT_TRUE(first.wait(30s)) << "the first pop-up closes";
    EXPECT_EQ(first.exitCode(), 0);
    plat::Handle secondWindow = 0;
    // A handle other than 0 is not enough, as it could still be the first pop-up's. The wait ends
    // when the handle belongs to the second process.
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            secondWindow = qvpop::PopSlot::runningWindow();
            return secondWindow != 0 && plat::handleProcess(secondWindow) == static_cast<std::uint32_t>(second.pid());
        },
        30s));

    // A click on the headline: the target hears the notice's id, the
    // pop-up closes a second later.
    const plat::Point headline{120, 50};
    // Posted, because the window belongs to another process with its own message loop. The move
    // goes first so that the press finds the mouse over the headline.
    ASSERT_TRUE(plat::post(secondWindow, plat::WM_MOUSEMOVE, 0, plat::pointToLParam(headline)));
    ASSERT_TRUE(plat::post(secondWindow, plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(headline)));
    // The target lives in this process and hears the click only while its messages are pumped. The
    // id is 2, that of the notice now shown.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !target_.clicks.empty(); }, 30s));
    EXPECT_EQ(target_.clicks.front(), 2u);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !second.running(); }, 30s));
    EXPECT_EQ(second.exitCode(), 0);
    // Once the program has ended the slot is empty again, so a later pop-up finds nothing to
    // replace.
    EXPECT_EQ(qvpop::PopSlot::runningWindow(), 0u);
}

}  // namespace
