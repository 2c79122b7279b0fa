// The single-stock panel over the stand-in data API: fixed heights, layout
// arithmetic, value texts and colours, refreshes after pushes, the
// information pop-up, quick orders, web pages, adding to user blocks with
// the block menu, the passive flag; and the title strip.
#include <chrono>

#include <gtest/gtest.h>

#include "form_defs.h"
#include "info_dialog.h"
#include "panel_codes.h"
#include "panelmanager/qvnode.h"
#include "panelmanager/qvnodepanel.h"
#include "quantcore/data/data_api.h"
#include "qvutility.h"
#include "sgl_fixture.h"
#include "single_stock_data.h"
#include "single_stock_lable.h"
#include "single_stock_view.h"
#include "testkit/support/wait_for.h"
#include "tick_data_api.h"
#include "title_content.h"
#include "ui/application.h"
#include "ui/font.h"
#include "ui/menu.h"
#include "view_messages.h"

namespace {

using namespace std::chrono_literals;
using sgltest::entry;

// Each poll runs the pending UI events first, because posted messages, such as data arrivals and
// orders, reach the page only when events are processed. The wait gives up after ten seconds, so
// callers assert the result.
bool sglPumpUntil(const std::function<bool()>& done) {
    return testkit::waitFor([&] {
        plat::Application::processEvents();
        return done();
    }, 10s);
}

plat::Point sglCentreOf(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Every test gets its own home root, quote API and page window. A panel made by open() belongs to
// the test body and is gone before TearDown, while the page keeps only a plain pointer to it.
class SglContent : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        // Goods 2 has a code with an ampersand and a space on purpose: the pop-up test needs
        // characters that must be percent-encoded in a link.
        api_.commodity(1, 1, u"600000", u"浦发银行");
        api_.commodity(2, 1, u"A&B 1", u"测试股份");
        api_.commodity(9, 4, u"IF2612", u"股指期货");
        // Values are keyed by goods id, then by title id; each holds a text and a direction, where
        // 2 is a rise, 1 a fall and 0 neither. Title 44 has three decimals so that the quick order
        // test can see how the price is cut.
        api_.values[1] = {{8, {L"浦发银行", 0}}, {39, {L"12.30", 2}}, {90, {L"0.25", 2}}, {91, {L"2.07%", 2}},
                          {42, {L"12.5万", 0}}, {44, {L"12.345", 1}}, {54, {L"12.35", 2}}, {34, {L"12.05", 0}}};
        ASSERT_TRUE(page_.create(nullptr, plat::Rect::fromSize(40, 40, 320, 420), plat::ws::Frameless | plat::ws::Visible));
    }
    void TearDown() override {
        // The menu answerer can hold references to locals of a finished test, so it must be
        // removed here before another menu can call it.
        plat::setMenuAnswerer(nullptr);
        // The panel is already destroyed at this point. The pointer is cleared before the dialog
        // is hidden, so that no message caused by the hiding is forwarded to a dead object.
        page_.content = nullptr;
        if (QvInfoDialog* info = QvInfoDialog::Instance(); info->exists() && info->isVisible()) info->hide();
    }
    // Puts a panel on the page in the order it needs: the form file is named before Create, the
    // rectangle comes next, and the link with the goods id comes last, so the first fetch already
    // has a laid-out grid to fill.
    std::unique_ptr<CSingleStock_Content> open(const std::string& file, std::uint32_t id = 1,
                                               plat::Rect r = {0, 0, 300, 200}) {
        auto c = std::make_unique<CSingleStock_Content>(1);
        c->SetFileName(file);
        EXPECT_TRUE(c->Create(&page_));
        // The page sends mouse messages to this one panel only, so a second open() in a test takes
        // the mouse away from the first panel, even while that one is still alive.
        page_.content = c.get();
        c->SetRect(r);
        c->RecvLinkInfo({id, 0});
        return c;
    }
    WINDOWS_MSG at(plat::Point p) const {
        WINDOWS_MSG m;
        m.x = p.x;
        m.y = p.y;
        return m;
    }
    // Goes through the painted rectangle, so the point follows the scaling of the form to the
    // panel and tests can name cells by form row and column.
    plat::Point cellCentre(CSingleStock_Content& c, int row, int col) const {
        return sglCentreOf(c.get_View()->paint_Rect(row, col));
    }

    // Members are destroyed in reverse order: the page window goes first, then the quote API, and
    // the home root last.
    sgltest::HomeRoot root_;
    sgltest::QuoteApi api_;
    sgltest::SglPage page_;
};

// The height depends on the form's file name and on the pasted flag. PanKou_5.dat shows both: 212
// by its name alone, but the picture's height plus 2 once the flag is set. PinZhongXinXi.dat gives
// the picture's height plus 2 without the flag.
TEST_F(SglContent, FixedHeightsFollowTheFormFile) {
    CSingleStock_Content bare(1);
    EXPECT_EQ(bare.GetFixedHeight(), 45);  // nothing created yet
    const int picture = plat::Image::load(testkit::testFolders().home / "sys" / "pic" / "sglstk_bk.png").height();
    ASSERT_GT(picture, 0);
    struct Row {
        const char* file;
        bool pasted;
        int height;
    } rows[] = {
        {"PinZhongXinXi_Ex.dat", false, 105}, {"PinZhongXinXi_Ex_Future.dat", false, 105},
        {"PinZhongXinXiSpot_Ex.dat", false, 105}, {"PanKou_5.dat", false, 212},
        {"PanKou_10.dat", false, 212},         {"PanKou_1.dat", false, 42},
        {"PinZhongXinXi.dat", false, picture + 2}, {"mult_time.dat", true, picture + 2},
        {"PanKou_5.dat", true, picture + 2},
    };
    for (const Row& r : rows) {
        CSingleStock_Content c(1);
        c.SetFileName(r.file);
        // The flag is set before Create, as a saved page would have it, because the height is read
        // straight after.
        c.get_ptrSerializeData()->isPastedBmp = r.pasted;
        ASSERT_TRUE(c.Create(&page_));
        EXPECT_EQ(c.GetFixedHeight(), r.height) << r.file << " pasted " << r.pasted;
    }
    // The shipped information block is as tall as its picture frame.
    CSingleStock_Lable form;
    ASSERT_EQ(form.load_Form(testkit::testFolders().home / "sys" / "PinZhongXinXi.dat"), 1);
    EXPECT_EQ(form.get_FormHeight(), picture + 2);
}

// The shipped chart pages put the information block above the tick list in
// a column of their own: the block gets the height of its form and its rows
// keep their own heights, whatever the screen's height.
TEST_F(SglContent, ShippedChartPagesKeepTheInformationBlockAtItsFormHeight) {
    // The chart panes of the pages compute over the formula engine's
    // offline data, never asking a data service.
    quantcore::data::setDataApi(quantcore::data::offlineDataApi());
    const TickDataApi savedTicks = tickDataApi();
    // An empty tick table replaces the current one while the pages are loaded; the saved one is
    // put back at the end so later tests see what they had.
    setTickDataApi(TickDataApi{});
    CSingleStock_Lable form;
    ASSERT_EQ(form.load_Form(testkit::testFolders().home / "sys" / "PinZhongXinXi.dat"), 1);
    for (const char* name : {"kline.pag", "minute.pag"}) {
        QvNodePanel panel(&page_, false);
        panel.SetRect(plat::Rect{0, 0, 1920, 944});
        QvSerialize archive((testkit::testFolders().testBin / "QvPage" / "1280" / name).string(), 0);
        ASSERT_TRUE(panel.Serialize(archive)) << name;
        // The rectangle is set once more after loading, so the leaves just read from the archive
        // are laid out at 1920 by 944 before their rectangles are compared.
        panel.SetRect(plat::Rect{0, 0, 1920, 944});
        CSingleStock_Content* block = nullptr;
        QvContent* ticks = nullptr;
        // The information block is found by its type and the tick list by its runtime class name,
        // which spares the test the tick list's header. If a page held several of either, the last
        // leaf would count.
        for (QvNode* leaf : panel.GetLeafNodes()) {
            if (auto* c = dynamic_cast<CSingleStock_Content*>(leaf->GetContent())) block = c;
            else if (leaf->GetContent() && std::string(leaf->GetContent()->GetRuntimeClassName()) == "CPriByTime")
                ticks = leaf->GetContent();
        }
        ASSERT_NE(block, nullptr) << name;
        ASSERT_NE(ticks, nullptr) << name;
        // The layout may give the block up to 4 pixels more than its fixed height, but not a share
        // of the spare height of the column. That goes to the tick list, which must get more than
        // 472 of the 944 pixels.
        EXPECT_LE(block->get_Rect().height(), block->GetFixedHeight() + 4) << name;
        EXPECT_GE(ticks->get_Rect().top, block->get_Rect().bottom) << name;
        EXPECT_GT(ticks->get_Rect().height(), 944 / 2) << name;
        // The form's cells lie row by row, so index row * column count is the first cell of each
        // row, and its height stands for the row. No row of the view may be taller than that,
        // which would mean the block had been stretched.
        for (int row = 0; row < form.get_RowCount(); ++row)
            EXPECT_LE(block->get_View()->get_RowHeight(row),
                      form.get_Cells()[static_cast<std::size_t>(row * form.get_ColCount())].height)
                << name << " row " << row;
    }
    setTickDataApi(savedTicks);
}

// The form has one row 200 high and four columns of 60, so it is 240 wide. At 180 three columns
// would fit, but columns are kept in pairs: two stay and stretch by 180 / 120 = 1.5. At 300 all
// four stay, with 300 / 240 = 1.25. The height scale is 400 / 200 = 2 for a tall panel and stays
// at 1 when the panel is lower than the form.
TEST_F(SglContent, FormsScaleToThePanel) {
    const std::string name = sgltest::uniqueFormName("scale");
    std::vector<SglLableCell> cells;
    for (int col = 0; col < 4; ++col) cells.push_back(entry(0, col, 200, 60, 0, 0, "x"));
    sgltest::writeForm(testkit::testFolders().home / "sys" / name, 1, 4, cells);
    CSingleStock_Lable form;
    ASSERT_EQ(form.load_Form(testkit::testFolders().home / "sys" / name), 1);
    struct Row {
        int width, height;
        float sx, sy;
        int kept;
    } rows[] = {
        {180, 150, 1.5f, 1.0f, 2},  // two columns kept, stretched; no shrinking in height
        {300, 400, 1.25f, 2.0f, 4},
        {240, 200, 1.0f, 1.0f, 4},
        {100, 100, 0.0f, 1.0f, 0},  // not even a pair fits: nothing is shown
    };
    for (const Row& r : rows) {
        const SglScale s = sgl_FormScale(form, r.width, r.height);
        EXPECT_FLOAT_EQ(s.sx, r.sx) << r.width;
        EXPECT_FLOAT_EQ(s.sy, r.sy) << r.height;
        EXPECT_EQ(s.kept_columns, r.kept) << r.width;
    }
    // Every column gets 60 x 1.5 = 90, including the two beyond the kept pair, so a column's width
    // does not tell whether it is kept.
    auto c = open(name, 1, {0, 0, 180, 150});
    for (int col = 0; col < 4; ++col) EXPECT_EQ(c->get_View()->get_ColWidth(col), 90) << col;
    // The panel is 402 high and the row becomes 400, so the view scales to 2 pixels less than the
    // panel. These are the same 2 pixels that the fixed heights add to the picture.
    c->SetRect({0, 0, 300, 402});
    for (int col = 0; col < 4; ++col) EXPECT_EQ(c->get_View()->get_ColWidth(col), 75) << col;
    EXPECT_EQ(c->get_View()->get_RowHeight(0), 400);

    // Too narrow for a pair: the panel paints only its background.
    c->SetRect({0, 0, 100, 100});
    for (int col = 0; col < 4; ++col) EXPECT_EQ(c->get_View()->get_ColWidth(col), 0);
    // With all column widths at zero the paint must still run to its end; the wait succeeds only
    // if the page counts another paint.
    ASSERT_TRUE(page_.repaint());
}

// The colour comes from the title id or from the direction. Titles 42, 74 and 8 use the special
// colour even with a direction of 1 or 2, while 39 and 38 follow their direction. Title 105 has
// direction 0 and still shows the rise colour, because there the id decides. An empty text shows
// as "--", and so does "0.00" for 91, but not for 90.
TEST_F(SglContent, ValueTextsAndColoursFollowTheirColumns) {
    const std::string name = sgltest::uniqueFormName("colours");
    const int ids[] = {39, 38, 105, 106, 107, 42, 74, 91, 90, 36, 8};
    std::vector<SglLableCell> cells;
    for (int i = 0; i < 11; ++i) cells.push_back(entry(0, i, 20, 40, 1, ids[i]));
    sgltest::writeForm(testkit::testFolders().home / "sys" / name, 1, 11, cells);
    api_.values[1] = {{39, {L"12.30", 2}},  {38, {L"11.00", 1}}, {105, {L"3", 0}},     {106, {L"4", 0}},
                      {107, {L"4", 2}},     {42, {L"1000", 2}},  {74, {L"300", 1}},    {91, {L"0.00", 0}},
                      {90, {L"0.00", 0}},   {36, {L"", 0}},      {8, {L"浦发银行", 1}}};
    // 107 stands in for 106 with a rise: the column id decides only without one.
    api_.values[1][106] = {L"4", 2};
    auto c = open(name);
    CSingleStock_Data& data = *c->get_ptrData();
    // The expected colours are read from the theme by name, so the test holds whatever values the
    // theme gives them.
    const COLORREF text = IGetColor(L"WenBenYanSe"), rise = IGetColor(L"ShangZhangYanSe"),
                   fall = IGetColor(L"XiaDieYanSe"), special = IGetColor(L"Q-ColorID4");
    struct Row {
        int id;
        const wchar_t* text;
        COLORREF colour;
    } rows[] = {
        {39, L"12.30", rise}, {38, L"11.00", fall}, {105, L"3", rise},   {106, L"4", rise},
        {42, L"1000", special}, {74, L"300", special}, {91, L"--", text}, {90, L"0.00", text},
        {36, L"--", text},    {8, L"浦发银行", special}, {33, L"--", text},  // 33 is not requested
    };
    for (const Row& r : rows) {
        std::wstring t;
        // Colour and direction start at values no row expects, so a call that left the colour
        // unset would fail the comparison instead of passing by luck.
        COLORREF colour = 1;
        int direction = -1;
        data.get_CellText(r.id, t, colour, direction);
        EXPECT_EQ(t, r.text) << r.id;
        EXPECT_EQ(colour, r.colour) << r.id;
    }
    // One request is kept for each of the eleven value cells; looking up title 33 above must not
    // add another.
    EXPECT_EQ(data.get_Requests().size(), 11u);
}

// A change of goods fetches with refresh off and redraws the whole panel, while an arrival fetches
// with refresh on and redraws only cells with a new text or colour. The count of attends shows
// that the panel subscribes once for its goods.
TEST_F(SglContent, PushesRedrawOnlyTheCellsThatChanged) {
    auto c = open("PinZhongXinXi.dat");
    ASSERT_EQ(api_.attends, (std::vector<int>{1}));
    ASSERT_FALSE(api_.fetches.empty());
    EXPECT_FALSE(api_.fetches.back().refresh);
    ASSERT_EQ(c->last_Invalidated().size(), 1u);  // a goods change redraws the panel

    api_.values[1][39] = {L"12.31", 2};
    // The count is taken before the push, so the wait is for this arrival and not for one
    // delivered earlier.
    const int before = page_.arrivals;
    api_.push(std::vector<std::uint32_t>{1}, DATATYPE_QUOTE, PERIOD_NONE, 0, 0, 0, 0, 0);
    ASSERT_TRUE(sglPumpUntil([&] { return page_.arrivals == before + 1; }));
    EXPECT_TRUE(api_.fetches.back().refresh);
    ASSERT_EQ(c->last_Invalidated().size(), 1u);
    // The changed cell is the price (row 1, column 2 of the form).
    const plat::Rect price = c->get_View()->paint_Rect(1, 2);
    EXPECT_TRUE(c->last_Invalidated()[0].contains(sglCentreOf(price)));

    // Arrivals for other goods make the panel fetch its own goods again; an
    // empty id list and, while frozen, a push post nothing (messages arrive
    // in order, so the pull after them shows what came through).
    c->get_ptrData()->set_Frozen(true);
    api_.push(std::vector<std::uint32_t>{1}, DATATYPE_QUOTE, PERIOD_NONE, 0, 0, 0, 0, 0);
    api_.pull(std::vector<std::uint32_t>{}, DATATYPE_QUOTE, PERIOD_NONE, 0, 0, 0, 0, 0);
    c->get_ptrData()->set_Frozen(false);
    // The number of fetches is noted after the two calls that must post nothing, so exactly one
    // more fetch has to come from the pull for goods 2. That fetch asks for goods 1, the panel's
    // own, and finds the same values as before.
    const std::size_t fetched = api_.fetches.size();
    api_.pull(std::vector<std::uint32_t>{2}, DATATYPE_QUOTE, PERIOD_NONE, 0, 0, 0, 0, 0);
    ASSERT_TRUE(sglPumpUntil([&] { return page_.arrivals == before + 2; }));
    ASSERT_EQ(api_.fetches.size(), fetched + 1);
    EXPECT_EQ(api_.fetches.back().id, 1u);
    EXPECT_TRUE(c->last_Invalidated().empty());  // nothing changed

    // Destroying the panel must undo its subscription: the recorded 1 is followed by -1.
    c.reset();
    EXPECT_EQ(api_.attends, (std::vector<int>{1, -1}));
}

// Moving the mouse sets the address and size at once, but the dialog itself comes up later, so the
// pending values are checked directly and the window is waited for.
TEST_F(SglContent, HoveringAnInformationCellOpensItsPopupAfterTheDelay) {
    auto c = open("PinZhongXinXi.dat", 2);
    const plat::Rect cell = c->get_View()->paint_Rect(7, 1);
    EXPECT_EQ(page_.mouse(plat::WM_MOUSEMOVE, sglCentreOf(cell)), 0);
    // The code goes in percent-encoded; the size comes from the link.
    const std::wstring url = L"http://f10.talvor.cn/pop/company?code=A%26B%201";
    EXPECT_EQ(c->pending_PopupUrl(), url);
    EXPECT_EQ(c->popup_Rect().width(), 400);
    EXPECT_EQ(c->popup_Rect().height(), 260);
    QvInfoDialog* info = QvInfoDialog::Instance();
    // The dialog is a single shared instance that another hover could have left open, so its
    // caption must match this address as well as its being visible.
    ASSERT_TRUE(sglPumpUntil([&] { return info->exists() && info->isVisible() && info->caption() == url; }));
    EXPECT_EQ(info->windowRect().width(), 400);
    // The pop-up's top edge lies at the bottom of the hovered cell, converted to screen
    // coordinates because the cell is measured in the page and the dialog on the screen.
    EXPECT_EQ(info->windowRect().top, page_.clientToScreen(plat::Point{0, cell.bottom}).y);

    // The same cell again changes nothing; a clickable cell closes the
    // pop-up and takes the mouse.
    EXPECT_EQ(page_.mouse(plat::WM_MOUSEMOVE, sglCentreOf(cell)), 0);
    EXPECT_FALSE(c->has_Capture());
    EXPECT_EQ(page_.mouse(plat::WM_MOUSEMOVE, cellCentre(*c, 7, 4)), 0);
    EXPECT_TRUE(c->has_Capture());
    EXPECT_TRUE(c->pending_PopupUrl().empty());
    ASSERT_TRUE(sglPumpUntil([&] { return !info->isVisible(); }));
    // Off every active cell: the mouse is free again.
    EXPECT_EQ(page_.mouse(plat::WM_MOUSEMOVE, cellCentre(*c, 2, 2)), -1);
    EXPECT_FALSE(c->has_Capture());
    page_.mouse(plat::WM_MOUSELEAVE, {-5, -5});
    EXPECT_EQ(page_.mouse_result, 0);
}

// The goods' name stands on the highlighted strip of each shipped block, not
// left of it.
TEST_F(SglContent, TheNameStandsOnTheHighlightedStrip) {
    // In each form cell (0, 0) is plain and (0, 1) is highlighted, so the strip must begin at or
    // before the left edge of the second column to lie under the name.
    for (const char* name : {"PinZhongXinXi.dat", "PinZhongXinXi_Ex.dat", "PinZhongXinXi_Ex_Future.dat",
                             "PinZhongXinXiSpot_Ex.dat"}) {
        auto c = open(name);
        CSingleStock_View* view = c->get_View();
        // The name's cell: the first of the top row that is highlighted.
        EXPECT_EQ(view->get_CellHighLight(0, 0), 0) << name;
        EXPECT_EQ(view->get_CellHighLight(0, 1), 1) << name;
        plat::Rect strip;
        ASSERT_TRUE(view->get_CellRangeRect(view->highlight_Range(), &strip)) << name;
        EXPECT_LE(strip.left, view->paint_Rect(0, 1).left) << name;
    }
}

// At the form's own width a four-character name in the top row's big face
// stands inside its cell, centred clear of the mark in the strip's left end
// (its first 7 pixels), not over it or cut.
TEST_F(SglContent, AFourCharacterNameFitsItsCell) {
    auto c = open("PinZhongXinXi.dat", 1, {0, 0, 193, 200});
    CSingleStock_View* view = c->get_View();
    CSglGridCell* cell = view->get_Cell(0, 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->GetFont(), nullptr);
    // The last argument merges one further column, so the name's cell covers columns 1 and 2 of
    // the top row.
    const plat::Rect r = view->range_Rect(0, 1, 0, 1);
    // The rectangle's right edge is inclusive, hence the added 1; the cell's margin is then taken
    // off on both sides, because the text is placed between the margins.
    const int room = r.width() + 1 - 2 * static_cast<int>(cell->GetMargin());
    const int name = plat::textExtent(qvtheme::toFont(*cell->GetFont()), L"浦发银行").cx;
    // A centred text splits the spare width evenly, so 12 spare pixels leave 6 on either side, in
    // addition to the margin.
    EXPECT_LE(name + 2 * 6, room) << "the name's cell is " << room << " pixels wide";
}

// Size options follow the address after "@" and are cut from it. When one cannot be read as a
// number, both sides fall back to 353 by 200: "width=wide" also discards the good height of 300.
// Every placeholder in the address is replaced, and a slash in the code becomes %2F so that it
// cannot add a path step.
TEST_F(SglContent, PopupLinksAndAddresses) {
    struct Row {
        const wchar_t* pop_url;
        const wchar_t* code;
        const wchar_t* url;
        int width, height;
    } rows[] = {
        {L"http://h/p?c=#股票代码#@width=400@height=300", L"600000", L"http://h/p?c=600000", 400, 300},
        {L"http://h/p?c=#股票代码#@width=wide@height=300", L"600000", L"http://h/p?c=600000", 353, 200},
        {L"http://h/p/#股票代码#/#股票代码#", L"a/b", L"http://h/p/a%2Fb/a%2Fb", 353, 200},
        {L"http://h/p", L"600000", L"http://h/p", 353, 200},
    };
    for (const Row& r : rows) {
        const SglPopup p = sgl_PopupOf(r.pop_url, r.code);
        EXPECT_EQ(p.url, r.url) << r.pop_url;
        EXPECT_EQ(p.width, r.width) << r.pop_url;
        EXPECT_EQ(p.height, r.height) << r.pop_url;
    }
    EXPECT_TRUE(sgl_IsWebAddress(L"http://a/b"));
    EXPECT_TRUE(sgl_IsWebAddress(L"HTTPS://a/b"));
    for (const wchar_t* bad : {L"file:///etc/passwd", L"javascript:alert(1)", L"", L"http://"})
        EXPECT_FALSE(sgl_IsWebAddress(bad)) << bad;
}

// A click on a trade cell posts the title id and the price of that cell; a click on a link cell
// posts the page's name and address joined by "#". Both are posted, not sent, so the events must
// be pumped before the page has them.
TEST_F(SglContent, TradeCellsAskForAQuickOrderAndLinksOpenTheirPage) {
    auto spot = open("PinZhongXinXiSpot_Ex.dat");
    EXPECT_EQ(page_.mouse(plat::WM_LBUTTONUP, cellCentre(*spot, 4, 2)), 0);
    ASSERT_TRUE(sglPumpUntil([&] { return !page_.posted.empty(); }));
    EXPECT_EQ(page_.posted[0].id, static_cast<std::uint32_t>(UM_QUICKORDER));
    EXPECT_EQ(page_.posted[0].wparam, 44u);
    EXPECT_EQ(page_.posted[0].lparam, 1234);  // 12.345 x 100, truncated

    // From here the clicks go to this second panel, since opening it made it the page's content;
    // the first one stays alive but gets no mouse.
    auto info = open("PinZhongXinXi.dat");
    EXPECT_EQ(page_.mouse(plat::WM_LBUTTONUP, cellCentre(*info, 7, 4)), 0);
    ASSERT_TRUE(sglPumpUntil([&] { return !page_.pages.empty(); }));
    EXPECT_EQ(page_.pages[0], L"机构评级#http://f10.talvor.cn/rating");
    // Information cells do nothing on a click.
    EXPECT_EQ(page_.mouse(plat::WM_LBUTTONUP, cellCentre(*info, 7, 1)), -1);
}

TEST_F(SglContent, TheAddButtonAddsToTheDefaultGroupWithATip) {
    api_.group(sglform::kDefaultUserBlock, u"自选股");
    auto c = open("PinZhongXinXi.dat");
    const plat::Rect add = c->get_View()->paint_Rect(0, 4);
    // The point lies 4 pixels into a 26-pixel span centred in the cell, which hits the add button
    // and not its arrow.
    const plat::Point button{add.left + (add.width() - 26) / 2 + 4, (add.top + add.bottom) / 2};
    struct Step {
        int result;
        const wchar_t* tip;
        std::size_t modified;
    } steps[] = {
        {4, L"自选股  分组已满，添加失败！", 1},
        {0, L"已添加   浦发银行   至   [ 自选股 ]   分组", 2},
        {0, L"浦发银行   已存在于   [ 自选股 ]   分组中", 2},  // no second insertion
    };
    for (const Step& s : steps) {
        api_.modify_result = s.result;
        page_.mouse(plat::WM_LBUTTONUP, button);
        EXPECT_EQ(c->last_TipText(), s.tip);
        EXPECT_EQ(api_.modified.size(), s.modified);
    }
    ASSERT_TRUE(sglPumpUntil([&] { return !page_.posted.empty(); }));
    EXPECT_EQ(page_.posted[0].id, static_cast<std::uint32_t>(UM_SELFBLOCKCHANGED));
    EXPECT_EQ(page_.posted[0].wparam, sglform::kDefaultUserBlock);
}

TEST_F(SglContent, TheArrowOffersAtMostElevenGroupsAndGreysThoseHoldingTheGoods) {
    // Twelve groups are made, one more than the menu can offer, named with the letters A to L and
    // numbered from 0xFFFD0001. Goods 1 is put into the third, so the item at index 2 is the one
    // to be grey.
    for (std::uint32_t i = 0; i < 12; ++i) api_.group(0xFFFD0001u + i, u"分组" + std::u16string(1, u'A' + i));
    api_.members[0xFFFD0003u] = {1};
    auto c = open("PinZhongXinXi.dat");
    const plat::Rect add = c->get_View()->paint_Rect(0, 4);
    const int add_width = c->get_View()->add_Image().width(), arrow_width = c->get_View()->arrow_Image().width();
    const plat::Rect wide{add.left, add.top, add.right + 3, add.bottom};
    // The button and the arrow are centred together as one strip, so the arrow's middle is half
    // the spare width, plus the whole add image, plus half the arrow image. The cell counts as 3
    // pixels wider on the right.
    const plat::Point arrow{wide.left + (wide.width() - add_width - arrow_width) / 2 + add_width + arrow_width / 2,
                            (add.top + add.bottom) / 2};
    std::vector<plat::Menu::Item> shown;
    // Answers the menu in place of a user. The items are copied out for the checks below, and the
    // returned id picks the second entry, group 0xFFFD0002.
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        shown = menu.items();
        return ID_ADD_SELFBLOCK_FIRST + 1;
    });
    EXPECT_EQ(page_.mouse(plat::WM_LBUTTONUP, arrow), 0);
    ASSERT_EQ(shown.size(), 11u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].id, ID_ADD_SELFBLOCK_FIRST + static_cast<int>(i));
        EXPECT_EQ((shown[i].flags & plat::MF_GRAYED) != 0, i == 2) << i;
    }
    EXPECT_EQ(api_.modified, (std::vector<std::uint32_t>{0xFFFD0002u}));
    EXPECT_EQ(c->last_TipText(), L"已添加   浦发银行   至   [ 分组B ]   分组");
    // Ids past the eleventh group do nothing.
    EXPECT_EQ(c->DealCustomizedMessage(ID_ADD_SELFBLOCK_LAST + 1, {}), -1);
    // The last valid id belongs to the eleventh group and still adds the goods, which makes the
    // second recorded change; the id after it was refused without one.
    EXPECT_EQ(c->DealCustomizedMessage(ID_ADD_SELFBLOCK_LAST, {}), 0);
    EXPECT_EQ(api_.modified.size(), 2u);
}

// A passive panel ignores the goods in the share, so its id stays 0 after fetchgoodsdata, but it
// takes goods 9 from a link. The panel is built by hand because open() would send a link at once
// and gives no chance to set the flag before Create.
TEST_F(SglContent, PassivePanelsFollowOnlyLinkedGoods) {
    auto c = std::make_unique<CSingleStock_Content>(2);
    c->get_ptrSerializeData()->Passive = true;
    c->SetFileName("PanKou_5.dat");
    ASSERT_TRUE(c->Create(&page_));
    c->SetRect({0, 0, 300, 212});
    QvShare share;
    share.goods_id = 1;
    QvContent::SetShare(share);
    c->fetchgoodsdata({});
    EXPECT_EQ(c->get_ptrData()->get_StockId(), 0u);
    c->RecvLinkInfo({9, 0});
    EXPECT_EQ(c->get_ptrData()->get_StockId(), 9u);
    EXPECT_EQ(c->get_ContentType(), 2);
    // The share is common to all contents, so it is emptied again to keep these goods out of later
    // tests.
    QvContent::SetShare(QvShare{});
}

TEST_F(SglContent, TheTitleStripShowsTheNameOfTheSharedGoods) {
    Title_Content title;
    ASSERT_TRUE(title.Create(&page_));
    EXPECT_EQ(title.GetFixedHeight(),
              plat::Image::load(testkit::testFolders().home / "sys" / "pic" / "sglstk_l.png").height() + 2);
    struct Row {
        const wchar_t* caption;
        const wchar_t* shown;
    } rows[] = {{L"浦发银行(600000)", L"浦发银行"}, {L"沪铜主力", L"沪铜主力"}, {L"", L"沪铜主力"}};
    // The rows depend on their order: the code in brackets is cut from the first caption, the
    // second has none and is shown whole, and the empty third leaves the title of the second
    // standing.
    for (const Row& r : rows) {
        QvShare share;
        share.text5 = r.caption;
        QvContent::SetShare(share);
        title.RecvLinkInfo({});
        EXPECT_EQ(title.get_Title(), r.shown) << r.caption;
    }
    QvContent::SetShare(QvShare{});
    EXPECT_EQ(title.DealStandardMessage(45002, at({5, 5})), 1);
    EXPECT_EQ(title.DealCustomizedMessage(45426, {}), 1);
    EXPECT_TRUE(title.IsCanActive());
    EXPECT_EQ(title.get_ContentType(), 7);
}

}  // namespace
