// Renders a demo window with a few controls and some drawing offscreen and
// writes it as PNG into the build folder, for people to look at.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_box.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/controls/tree_view.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Draws its own background and chart, and also the rows of the owner-drawn list box, which holds
// only empty strings.
class DemoWindow : public Window {
public:
    // Painting still goes on to the base class, while a drawn list row is answered here with 1.
    LResult handleMessage(Message& m) override {
        if (m.id == WM_PAINT && paintCanvas()) paint(*paintCanvas());
        if (m.id == WM_DRAWITEM) {
            auto* d = reinterpret_cast<DrawItem*>(m.lparam);
            Canvas& c = *d->canvas;
            c.fillRect(d->rcItem, (d->itemState & ODS_SELECTED) ? rgb(0, 84, 166) : rgb(24, 24, 24));
            c.setBkMode(BkMode::Transparent);
            c.setTextColor(d->itemId % 2 ? rgb(255, 60, 60) : rgb(0, 220, 0));
            // The row's text comes from its index, and the remainder keeps that index inside the
            // three names.
            const wchar_t* names[] = {L"600000 浦发银行  10.52", L"600036 招商银行  35.10", L"601398 工商银行   5.21"};
            c.drawText(names[d->itemId % 3], d->rcItem.inflate(-4, 0), DT_SINGLELINE | DT_VCENTER);
            return 1;
        }
        return Window::handleMessage(m);
    }
    // Destroys the window while this class's handleMessage is still the one called; in the base
    // destructor the override would be gone.
    ~DemoWindow() override { destroy(); }

private:
    // Later drawing covers earlier drawing, so the backgrounds come first, then the grid, the
    // candles and the line over them.
    void paint(Canvas& c) {
        const Rect all = clientRect();
        c.gradientFill(Rect{0, 0, all.right, 30}, toArgb(rgb(40, 40, 48)), toArgb(rgb(10, 10, 14)), true);
        c.fillRect(Rect{0, 30, all.right, all.bottom}, rgb(16, 16, 16));
        c.setFont(Font{L"微软雅黑", 16, FW_BOLD});
        c.setBkMode(BkMode::Transparent);
        c.setTextColor(rgb(230, 230, 230));
        c.drawText(L"新Zerl 平台层演示", Rect{10, 0, 400, 30}, DT_SINGLELINE | DT_VCENTER);
        // A small chart: grid, a price line and candles.
        const Rect chart{420, 40, 700, 260};
        c.setPen(Pen{PenStyle::Dot, 0, rgb(90, 0, 0)});
        for (int y = chart.top; y < chart.bottom; y += 40) c.line(chart.left, y, chart.right, y);
        c.setPen(Pen{PenStyle::Solid, 0, rgb(160, 0, 0)});
        // Without a fill the frame leaves the grid lines under it visible.
        c.setBrush(Brush{BrushStyle::Null});
        c.rectangle(chart);
        // These are y positions, not prices: a smaller number is higher on the canvas.
        const int closes[] = {180, 170, 172, 150, 158, 140, 120, 128, 110, 100, 105, 90};
        for (int i = 0; i < 12; ++i) {
            const int x = chart.left + 12 + i * 22;
            // A close above the one before counts as up: 170 after 180 is up, 172 after 170 is
            // down. The first candle has nothing before it and counts as down.
            const bool up = i > 0 && closes[i] < closes[i - 1];
            const Color col = up ? rgb(255, 60, 60) : rgb(0, 200, 200);
            c.setPen(Pen{PenStyle::Solid, 0, col});
            c.line(x, closes[i] - 20, x, closes[i] + 30);
            // Rising candles are hollow red, falling ones filled; a hollow body lets the line just
            // drawn show through.
            c.setBrush(Brush{up ? BrushStyle::Null : BrushStyle::Solid, col});
            c.rectangle(Rect{x - 6, closes[i] - 8, x + 7, closes[i] + 15});
        }
        // Smoothing is on only for the slanted line and goes off again before the text and pies.
        c.setAntialias(true);
        c.setPen(Pen{PenStyle::Solid, 1.5f, rgb(255, 255, 0)});
        // Starts at 1 because each piece joins a close to the one before, giving 11 pieces for 12
        // closes. The x formula matches the candles', so the line runs through their middles.
        for (int i = 1; i < 12; ++i)
            c.lineF(chart.left + 12 + (i - 1) * 22.f, closes[i - 1] + 3.f, chart.left + 12 + i * 22.f, closes[i] + 3.f);
        c.setAntialias(false);
        c.setFont(Font{L"宋体", 12});
        c.setTextColor(rgb(200, 200, 200));
        c.drawText(L"上证指数 日线 MA5 MA10", Rect{chart.left + 4, chart.top + 2, chart.right, chart.top + 20},
                   DT_SINGLELINE | DT_END_ELLIPSIS);
        c.setBrush(Brush{BrushStyle::Solid, rgb(0, 120, 215)});
        c.setPen(Pen{PenStyle::Solid, 0, rgb(255, 255, 255)});
        c.pie(Rect{720, 60, 820, 160}, 0, 240);
        c.setBrush(Brush{BrushStyle::Solid, rgb(230, 120, 0)});
        // Starts where the first slice ends: 240 and 120 degrees make the full circle.
        c.pie(Rect{720, 60, 820, 160}, 240, 120);
    }
};

TEST(ScreenshotTest, DemoWindowIsRenderedToPng) {
    test::app();
    DemoWindow win;
    // The size has to match the one expected of the grabbed picture below.
    ASSERT_TRUE(win.create(nullptr, Rect::fromSize(0, 0, 840, 420), ws::Frameless | ws::Visible, L"演示"));

    Button ok, owner;
    ok.create(win, 1, Rect::fromSize(10, 40, 90, 26));
    ok.setText(L"确定");
    Edit edit;
    edit.create(win, 2, Rect::fromSize(110, 40, 150, 26));
    edit.setText(L"600000 浦发银行");
    ComboBox combo;
    combo.create(win, 3, Rect::fromSize(270, 40, 130, 26), CBS_DROPDOWNLIST);
    for (const wchar_t* s : {L"日线", L"周线", L"月线"}) combo.addString(s);
    combo.setCurSel(0);
    ListBox list;
    list.create(win, 4, Rect::fromSize(10, 80, 250, 90), LBS_OWNERDRAWFIXED);
    list.setItemHeight(25);
    // Only the number of rows matters here, since DemoWindow writes the names itself; three rows
    // of 25 fit the height of 90.
    for (int i = 0; i < 3; ++i) list.addString(L"");
    // Selects the middle row, so the picture shows both the selected and the plain row colours.
    list.setCurSel(1);
    TreeView tree;
    tree.create(win, 5, Rect::fromSize(270, 80, 130, 150));
    const TreeItem root = tree.insertItem(L"系统公式");
    for (const wchar_t* s : {L"MACD 平滑异同", L"KDJ 随机指标", L"BOLL 布林线"}) tree.insertItem(s, root);
    tree.expand(root, true);
    TabStrip tabs;
    tabs.create(win, 6, Rect::fromSize(10, 270, 400, 28));
    for (const wchar_t* s : {L"分时", L"K线", L"资讯", L"财务"}) tabs.insertItem(-1, s);
    tabs.setCurSel(1);
    DatePicker date;
    date.create(win, 7, Rect::fromSize(10, 180, 150, 26));
    // A fixed date keeps the picture from changing with the day it is made.
    date.setValue({2024, 3, 15});
    RichEdit rich;
    rich.create(win, 8, Rect::fromSize(420, 290, 400, 110));
    CharFormat name;
    name.color = rgb(110, 170, 255);
    name.bold = true;
    rich.appendText(L"张三 10:30:05\n", name);
    rich.appendText(L"今天大盘走势不错，浦发银行放量上涨。");

    win.invalidate(true);
    const Image shot = win.grab();
    ASSERT_EQ(shot.size(), (Size{840, 420}));
    // This point lies below the chart, which ends at 260, and above the rich edit, which starts at
    // 290, so only the window's own background shows there.
    EXPECT_EQ(shot.pixelColor(600, 275), rgb(16, 16, 16)) << "the painted background";

    const char* binEnv = std::getenv("TALVOR_TEST_BIN");
    // The environment variable names the binary folder; without it the running program's folder is
    // used. The picture goes one level above either.
    const fs::path bin = binEnv ? fs::path(binEnv) : fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path out = bin.parent_path() / "platform_ui_demo.png";
    ASSERT_TRUE(shot.save(out));
    // Reading the file back shows that it holds a picture that can be decoded, not just that
    // saving reported success.
    EXPECT_FALSE(Image::load(out).isNull());
}

}  // namespace
}  // namespace plat
