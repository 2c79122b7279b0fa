#pragma once
// QvRibbonStatusBar: the bar along the bottom of the main frame. It paints
// a three-piece skin (sys/pic/bottombg-l|c|r.png) and hosts a small page of
// five status contents made by class name; a class that is not loaded
// leaves its pane empty. Mouse input over the bar reaches that page.
//
// UI thread only.

#include <memory>

#include "ui/image.h"
#include "ui/window.h"

class QvNodePanel;

namespace shell {

class QvRibbonStatusBar : public plat::Window {
public:
    static constexpr int kId = 59393;
    // The status contents, in leaf order.
    static constexpr const char* kContents[] = {"QvStatusNews", "QvMarketMonitorSimple", "QvTBox",
                                                "CQvQuote_Status", "QvKeyBordFairy"};

    QvRibbonStatusBar();
    ~QvRibbonStatusBar() override;

    bool Create(plat::Window* frame, const plat::Rect& rect);
    // The height the frame's layout keeps for the bar.
    static int Height();
    // The page's rectangle inside a bar of the given size (0 reads as
    // 800 x 57).
    static plat::Rect PageRect(int width, int height);
    QvNodePanel* GetPage() const { return page_.get(); }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void LayOut();
    void Paint(plat::Canvas& dc, const plat::Rect& clip);

    std::unique_ptr<QvNodePanel> page_;
    plat::Image left_, centre_, right_;
    bool laidOut_ = false;
    bool tracking_ = false;
    plat::Point lastMouse_{-1, -1};
};

}  // namespace shell
