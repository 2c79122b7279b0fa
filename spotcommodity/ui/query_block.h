#pragma once
// CQuery_Block: the tabbed query window left of the order panel: eight
// page tabs and a strip of four command icons (broadcast messages,
// settings, log off, quick reverse) with their tips. The pages themselves
// (list views) come with the list-view control; until then the tabs switch
// an empty page area and the facade's look-ups are answered by the pane's
// result copies.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/tab_strip.h"
#include "platform/ui/image.h"
#include "platform/ui/window.h"

class CSpotTrade_Mgr;
namespace spot {
class QvWindowTip;
}

namespace spot {
// The icon under `point` (window client coordinates) for an icon area
// `area` and a strip `strip_width` wide: 0-3, or -1.
int iconAt(plat::Point point, const plat::Rect& area, int strip_width);
// The icon area for the window's client rectangle and width: the last third
// of the tab row, 20 pixels high.
plat::Rect iconArea(const plat::Rect& client, int width);
}  // namespace spot

class CQuery_Block : public plat::Window {
public:
    CQuery_Block();
    ~CQuery_Block() override;

    static constexpr int kTabCount = 8;
    static const wchar_t* tabLabel(int index);
    static const wchar_t* iconTip(int index);

    bool create_Dialog(plat::Window& parent);
    void set_Rect(const plat::Rect& rect);
    void set_ptrSpotTradeMgr(CSpotTrade_Mgr* facade) { facade_ = facade; }
    void update_Data(int kind);
    bool has_todayOrder(std::int64_t&) const { return false; }

    void change_currentPage(int index);
    void do_command(int index);
    bool reverse_Order();

    plat::TabStrip& tabs() { return tabs_; }
    const std::vector<std::wstring>& broadcasts() const { return broadcasts_; }
    int hoveredIcon() const { return hovered_; }
    spot::QvWindowTip* tip() { return tip_.get(); }
    plat::Rect iconRect() const { return iconArea_; }
    int stripWidth() const { return size_.isNull() ? 0 : size_.width(); }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void paint();
    void onMouseMove(plat::Point point);

    CSpotTrade_Mgr* facade_ = nullptr;
    class IconArea;
    plat::TabStrip tabs_;
    std::unique_ptr<IconArea> icons_;
    plat::Rect iconArea_;
    plat::Image size_, strip_;
    int hovered_ = -1;
    int current_ = 0;
    std::vector<std::wstring> broadcasts_;
    std::unique_ptr<spot::QvWindowTip> tip_;
};
