// The command bar on a page of two panes (the pane it works on above it):
// the shipped button table by commodity class, block buttons in place of
// the placeholder, quote lists opened in the pane above, commands posted to
// the main view, the selection kept within a class, the layout rules and a
// picture of the bar under its quote list.
#include "cmd_content.h"

#include <cwchar>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "button_unit.h"
#include "composite_fixture.h"
#include "quotation.h"
#include "quotation/tests/recording_api.h"
#include "quote_status_mgr.h"
#include "theme.h"
#include "title_group_mgr.h"
#include "ui/application.h"
#include "ui/image.h"
#include "xe_scroll_bar.h"

namespace {

using composite_test::BlockApi;
using composite_test::CompositePage;

constexpr std::uint32_t kCmdBlockA = 0xFFFC0101;
constexpr std::uint32_t kCmdBlockB = 0xFFFC0102;
constexpr std::uint32_t kCmdBlockC = 0xFFFC0103;

bool cmdPumpUntil(const std::function<bool()>& done) {
    return testkit::waitFor(
        [&] {
            plat::Application::processEvents();
            return done();
        },
        std::chrono::seconds(30));
}

// Quote-list titles as a user sees them.
std::wstring cmdTitleName(int id) {
    switch (id) {
        case 7: return L"代码";
        case 8: return L"名称";
        case 91: return L"最新";
        case 33: return L"涨幅";
        case 90: return L"涨跌";
        case 34: return L"成交量";
        default: return L"序号";
    }
}

// A page of plausible quotes: the generic page with codes, names, prices,
// changes and volumes in place of its marker texts.
std::shared_ptr<stQuoteListFetchData> cmdQuotePage(const std::vector<stTitleDesc>& titles, int rows, unsigned start) {
    static const wchar_t* const kNames[] = {L"浦发银行", L"招商银行", L"工商银行", L"建设银行", L"中国银行",
                                            L"农业银行", L"交通银行", L"兴业银行", L"民生银行", L"平安银行"};
    auto page = qvquote::test::makePage(titles, rows, start);
    for (std::size_t r = 0; r < page->rows.size(); ++r) {
        const unsigned n = start + static_cast<unsigned>(r);
        const double close = 5.0 + (n * 37 % 200) / 10.0;
        const double change = ((static_cast<int>(n * 53 % 180)) - 90) / 1000.0 * close;
        auto& row = *page->rows[r];
        for (std::size_t c = 0; c < titles.size() && c < row.size(); ++c) {
            wchar_t text[32] = L"";
            switch (titles[c].id) {
                case 7: std::swprintf(text, 32, L"%06u", 600000 + n * 3); break;
                case 8: std::swprintf(text, 32, L"%ls", kNames[n % 10]); break;
                case 91: std::swprintf(text, 32, L"%.2f", close + change); break;
                case 33: std::swprintf(text, 32, L"%+.2f%%", change / close * 100); break;
                case 90: std::swprintf(text, 32, L"%+.2f", change); break;
                case 34: std::swprintf(text, 32, L"%u", 12000 + n * 7919 % 90000); break;
                case 6:
                case 119: continue;  // the id and the row number as the generic page has them
                default: break;      // titles this page does not know stay empty
            }
            row[c].text = text;
            // Table colours: 1 rising, 2 falling, 3 level.
            if (titles[c].id == 91 || titles[c].id == 33 || titles[c].id == 90) row[c].colour = change >= 0 ? 1 : 2;
        }
    }
    return page;
}

class CmdBar : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        // K-line charts write their commodity into the shared goods.
        QvContent::SetShare(QvShare{});
        composite_test::copy_SysData(home_.root());
        qvtheme::load(home_.root() / "sys" / "theme.ini");
        CTitleGroupMgr::ReleaseInstance();
        CQuoteStatusMgr::Instance().Clear();
        CXeScrollBar::SetSkinFolder(home_.root() / "pixmaps" / "scroll");
        CCmdContent::m_info.clear();
        for (int id : {6, 7, 8, 119, 90, 91, 33, 34}) {
            stTitle t;
            t.id = id;
            t.attribute = 8;
            t.kind = id == 8 || id == 7 ? 1 : 2;
            plat::text::writeField(t.name, cmdTitleName(id));
            quotes_.titles[id] = t;
        }
        const std::pair<std::uint32_t, const wchar_t*> blocks[] = {
            {kCmdBlockA, L"银行"}, {kCmdBlockB, L"沪深三百成份"}, {kCmdBlockC, L"上海"}};
        for (const auto& [id, name] : blocks) {
            stBlock b;
            b.id = id;
            b.count = 30;
            plat::text::writeField(b.name, name);
            quotes_.blocks[id] = b;
            api_.names[id] = name;
            api_.members[id] = {1, 2};
        }
        quotes_.page = [](const qvquote::test::SortRequest& r) {
            return cmdQuotePage(r.titles, std::max(0, std::min(r.rows, 30 - static_cast<int>(r.start))), r.start);
        };
        api_.exchange(1, tstest::kDay);
        api_.commodity(1, 1, 1, u"浦发银行");
        api_.commodity(2, 1, 1, u"招商银行");
        api_.commodity(10, 1, 14, u"股指期货");
        api_.commodity(11, 1, 3, u"上证指数");
        ASSERT_TRUE(page_.open(1200, 700));
    }
    void TearDown() override {
        page_.panel.reset();
        CTitleGroupMgr::ReleaseInstance();
        QvContent::SetShare(QvShare{});
        CCmdContent::m_info.clear();
    }
    // The page: a plain pane above the command bar.
    CCmdContent* open_Bar() {
        page_.cut_Rows(2);
        auto* bar = new CCmdContent;
        bar->Create(&page_);
        page_.panel->GetNodeByIndex(1)->SetContent(bar);
        page_.panel->SetRect(page_.clientRect());
        return bar;
    }
    QvContent* upper() const { return page_.panel->GetContentByIndex(0); }
    std::vector<std::wstring> captions(const CCmdContent& bar) const {
        std::vector<std::wstring> out;
        for (const auto& b : bar.buttons()) out.push_back(b.text);
        return out;
    }
    static void click(CCmdContent& bar, const plat::Rect& r) {
        WINDOWS_MSG m;
        m.x = (r.left + r.right) / 2;
        m.y = (r.top + r.bottom) / 2;
        bar.DealStandardMessage(45001, m);
        bar.DealStandardMessage(45002, m);
    }
    // Gives the bar a commodity and waits for its delayed rebuild.
    static bool give(CCmdContent& bar, std::uint32_t goods) {
        bar.RecvLinkInfo({goods, kCmdBlockA});
        return cmdPumpUntil([&] { return !bar.timer_Running(); });
    }

    testkit::UiHome home_{COMPOSITE_SKIN_DIR};
    BlockApi api_;
    qvquote::test::RecordingApi quotes_;
    CompositePage page_;
};

TEST_F(CmdBar, ClassesFollowTheTypeCodeAndTheTableHoldsThree) {
    const std::pair<int, int> rows[] = {{3, 1}, {4, 1}, {5, 1}, {11, 1}, {14, 3}, {1, 2}, {2, 2}, {22, 2}, {0, 2}};
    for (const auto& [type, kind] : rows) EXPECT_EQ(CCmdContent::class_Of(type), kind) << type;
    CCmdContent::init();
    ASSERT_EQ(CCmdContent::m_info.size(), 3u);
    for (int kind : {1, 2, 3}) {
        ASSERT_TRUE(CCmdContent::m_info.count(kind)) << kind;
        for (const auto& b : CCmdContent::m_info[kind]) {
            EXPECT_FALSE(b.text.empty());
            EXPECT_GE(b.cmdid, 0);
            EXPECT_LE(b.cmdid, 3);
        }
    }
    EXPECT_EQ(CCmdContent::m_info[2].front().cmdid, 3);  // the block buttons' place
}

TEST_F(CmdBar, BlockButtonsOpenQuoteListsAndCommandsGoToTheMainView) {
    CCmdContent* bar = open_Bar();
    ASSERT_TRUE(give(*bar, 1));
    const std::vector<std::wstring> expected = {L"银行", L"沪深三百成份", L"上海", L"MACD", L"量比", L"KDJ", L"个股资讯"};
    ASSERT_EQ(captions(*bar), expected);
    EXPECT_EQ(bar->current_Caption(), L"银行");
    EXPECT_TRUE(bar->buttons()[0].unit->active);
    // The first button ran by itself: the pane above became a quote list of its block.
    auto* list = dynamic_cast<CQuotation*>(upper());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCondition().m_nBlockID, kCmdBlockA);
    EXPECT_TRUE(list->IsPassive());
    EXPECT_FALSE(list->IsEmitLinkage());
    ASSERT_EQ(bar->GetLinkInfo().size(), 1u);
    EXPECT_EQ(bar->GetLinkInfo()[0], list);

    // A caption of six characters takes the width of four.
    const int w = bar->char_Width();
    EXPECT_EQ(bar->buttons()[1].unit->rect.width(), 4 * w + 2);
    EXPECT_EQ(bar->buttons()[0].unit->rect.width(), 2 * w + 2);
    // Separators before the first command button and the first web button.
    ASSERT_EQ(bar->separators().size(), 2u);
    EXPECT_EQ(bar->separators()[0].left, bar->buttons()[3].unit->rect.left - 5);
    EXPECT_EQ(bar->separators()[1].left, bar->buttons()[6].unit->rect.left - 5);

    click(*bar, bar->buttons()[2].unit->rect);
    auto* second = dynamic_cast<CQuotation*>(upper());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCondition().m_nBlockID, kCmdBlockC);
    EXPECT_EQ(bar->current_Caption(), L"上海");

    // A press released outside the button runs nothing.
    const plat::Rect macd = bar->buttons()[3].unit->rect;
    WINDOWS_MSG m;
    m.x = macd.left + 2;
    m.y = macd.top + 2;
    bar->DealStandardMessage(45001, m);
    m.x = macd.right + 40;
    EXPECT_EQ(bar->DealStandardMessage(45002, m), -1);
    click(*bar, macd);
    ASSERT_TRUE(cmdPumpUntil([&] { return !page_.commands.empty(); }));
    ASSERT_EQ(page_.commands.size(), 1u);
    EXPECT_EQ(page_.commands[0].first, L"MACD");
    EXPECT_EQ(page_.commands[0].second, 2);
    EXPECT_EQ(upper(), second);  // a command leaves the pane as it is

    // Without a web-page maker the web button opens nothing.
    click(*bar, bar->buttons()[6].unit->rect);
    EXPECT_EQ(upper(), second);
}

TEST_F(CmdBar, WebButtonsOpenOnlyWebAddresses) {
    std::vector<std::wstring> made;
    CCmdContent::set_WebPageMaker([&](const std::wstring& url) {
        made.push_back(url);
        return new QvContent;
    });
    CCmdContent* bar = open_Bar();
    ASSERT_TRUE(give(*bar, 1));
    const struct {
        const wchar_t* url;
        bool opens;
    } rows[] = {{L"https://news.talvor.cn/a", true}, {L"HTTP://news.talvor.cn/b", true},
                {L"file:///etc/passwd", false},       {L"javascript:alert(1)", false},
                {L"http://", false}};
    for (const auto& row : rows) {
        made.clear();
        QvContent* before = upper();
        CCmdContent::buttoninfo web;
        web.text = L"页面";
        web.cmdcontext = row.url;
        web.cmdid = 0;
        bar->processcmd(web);
        EXPECT_EQ(!made.empty(), row.opens) << plat::text::toUtf8(row.url);
        EXPECT_EQ(upper() != before, row.opens) << plat::text::toUtf8(row.url);
    }
    CCmdContent::set_WebPageMaker(nullptr);
}

TEST_F(CmdBar, SameClassKeepsTheSelectionAnotherClassRunsItsFirstButton) {
    CCmdContent* bar = open_Bar();
    ASSERT_TRUE(give(*bar, 1));
    click(*bar, bar->buttons()[2].unit->rect);
    QvContent* list = upper();
    ASSERT_TRUE(give(*bar, 2));  // the same blocks, the same class
    EXPECT_EQ(bar->current_Caption(), L"上海");
    EXPECT_TRUE(bar->buttons()[2].unit->active);
    EXPECT_EQ(upper(), list);  // nothing ran

    ASSERT_TRUE(give(*bar, 10));  // a stock index future: class 3
    EXPECT_EQ(bar->current_Caption(), L"同类合约");
    EXPECT_NE(upper(), list);
    EXPECT_NE(dynamic_cast<CQuotation*>(upper()), nullptr);

    ASSERT_TRUE(give(*bar, 11));  // an index: class 1, quote lists of fixed blocks
    EXPECT_EQ(bar->current_Caption(), L"上证A股");
    auto* shares = dynamic_cast<CQuotation*>(upper());
    ASSERT_NE(shares, nullptr);
    EXPECT_EQ(shares->GetCondition().m_nBlockID, 0xFFFC000Au);
}

TEST_F(CmdBar, ALowPaneShowsNoButtonsUntilTheyFit) {
    CCmdContent* bar = open_Bar();
    const plat::Rect full = bar->get_Rect();
    bar->SetRect({full.left, full.top, full.right, full.top + bar->GetFixedHeight() - 4});
    ASSERT_TRUE(give(*bar, 1));
    ASSERT_FALSE(bar->buttons().empty());
    EXPECT_TRUE(bar->buttons()[0].unit->rect.isEmpty());
    bar->SetRect(full);
    EXPECT_FALSE(bar->buttons()[0].unit->rect.isEmpty());
    EXPECT_GE(bar->buttons()[0].unit->rect.top, full.top);
    EXPECT_LE(bar->buttons()[0].unit->rect.bottom, full.bottom);
}

TEST_F(CmdBar, PictureOfTheBarUnderItsQuoteList) {
    CCmdContent* bar = open_Bar();
    ASSERT_TRUE(give(*bar, 1));
    ASSERT_NE(dynamic_cast<CQuotation*>(upper()), nullptr);
    WINDOWS_MSG hover;
    const plat::Rect r = bar->buttons()[4].unit->rect;
    hover.x = r.left + 3;
    hover.y = r.top + 3;
    bar->DealStandardMessage(45007, hover);
    ASSERT_TRUE(page_.repaint());
    const plat::Image shot = page_.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(composite_test::shot_Folder() / "kcontent_command_bar.png"));
}

}  // namespace
