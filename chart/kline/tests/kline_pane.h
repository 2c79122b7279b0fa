#pragma once
// A K-line pane on an offscreen window, as the K-line content lays it out:
// the K-line block with a moving average, the VOL and MACD sub-blocks and
// the time axis over the bars of the stand-in data service; and the mouse
// and key messages the tests send its blocks.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "index_block.h"
#include "k_data.h"
#include "kline_block.h"
#include "panel_codes.h"
#include "qvcontent.h"
#include "testkit/support/ui_home.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "x_coordinate.h"

namespace klinetest {

class PaneWindow : public plat::Window {
public:
    std::function<void(plat::Canvas&, const plat::Rect&)> painter;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_PAINT && painter) {
            if (plat::Canvas* dc = paintCanvas()) {
                painter(*dc, {0, 0, 10000, 10000});
                ++paints;
                return 0;
            }
        }
        return plat::Window::handleMessage(m);
    }
    bool repaint() {
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; });
    }
    ~PaneWindow() override { destroy(); }
};

inline constexpr int kGoods = 600000;

// The K-line content's layout: the K-line block over 60% of the pane, the
// two sub-blocks below it, the time axis at the bottom.
struct Pane {
    PaneWindow window;
    CK_Block kline;
    CIndex_Block vol, macd;
    std::unique_ptr<CX_Coordinate<CK_Data>> time_axis;

    void create(int width, int height) {
        ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, width, height),
                                  plat::ws::Frameless | plat::ws::Visible));
        kline.create_Graphs(&window, L"MA,");
        kline.change_Stock(kGoods);
        CK_Data* bars = kline.main_graph()->data();
        vol.create_Graph(&window, bars, L"VOL");
        macd.create_Graph(&window, bars, L"MACD");
        time_axis = std::make_unique<CX_Coordinate<CK_Data>>(&window, bars);
        const int axis = 22;
        const int top_height = (height - axis) * 60 / 100;
        const int sub = (height - axis - top_height) / 2;
        kline.set_Rect({0, 0, width, top_height});
        vol.set_Rect({0, top_height, width, top_height + sub});
        macd.set_Rect({0, top_height + sub, width, height - axis});
        const plat::Rect chart = kline.inner_rect;
        time_axis->set_Rect({chart.left, 0, chart.right, height - axis});
        vol.update_Graphs();
        macd.update_Graphs();
        const plat::Color back = IGetColor(L"BeiJingYanSe");
        window.painter = [this, width, height, back](plat::Canvas& dc, const plat::Rect& update) {
            dc.fillRect({0, 0, width, height}, back);
            kline.Paint(dc, update);
            vol.Paint(dc, update);
            macd.Paint(dc, update);
            time_axis->Paint(dc, update);
        };
    }
};

inline WINDOWS_MSG pointer(int x, int y) {
    WINDOWS_MSG msg;
    msg.x = x;
    msg.y = y;
    return msg;
}

inline WINDOWS_MSG key(int vk) {
    WINDOWS_MSG msg;
    msg.nChar = vk;
    msg.nRepCnt = 1;
    return msg;
}

}  // namespace klinetest
