/*
 * Places and paints a pop-up of labelled values for a chart pane. load_Rows builds the rows
 * without values; text and colour are left to be set through rows(), and paint draws them as they
 * stand. Docked display takes two calls, place_Docked to work out the screen rectangle and
 * show_Docked to move the window there, while show_At does both for one point. With no rows loaded
 * the sizes are zero and the show calls do nothing.
 */
#include "inspect_wnd_draw.h"

#include <algorithm>

#include "chart_values.h"
#include "graph_setting.h"
#include "theme.h"
#include "ui/message_ids.h"

namespace {

bool isTitleRow(const stInspectRow& row) { return row.id == L"ShiJian" || row.id == L"RiQi"; }

}  // namespace

CInspectWndDraw::CInspectWndDraw(const InspectConfig& config)
    : config_(config),
      value_font_(qvtheme::font(L"K-ChaJiaKuangShuJuZiTi")),
      label_font_(qvtheme::font(L"K-ChaJiaKuangWenBenZiTi")),
      title_font_(qvtheme::font(L"K-ChaJiaKuangBiaoTiZiTi")) {}

// Destroys the window while this class's part of the object still exists; from the base
// destructor, messages would no longer reach the override here.
CInspectWndDraw::~CInspectWndDraw() { destroy(); }

bool CInspectWndDraw::Create(plat::Window* host) {
    host_ = host;
    return create(host, {0, 0, 10, 10}, plat::ws::Popup | plat::ws::Tool | plat::ws::NoActivate);
}

void CInspectWndDraw::load_Rows(const std::wstring& set) {
    // Cleared first because get_InspectItems leaves its output alone when nothing matches, and the
    // previous goods' rows would come back.
    items_.clear();
    rows_.clear();
    get_InspectItems(config_, kind == 8 ? L"Time_Content" : L"K_Content", set, items_);
    for (const auto& item : items_) rows_.push_back({item.id, item.name, kEmptyDouble, L"", 0});
}

void CInspectWndDraw::reset_Values() {
    // Only the number is reset; the text that paint draws stays until it is replaced.
    for (auto& row : rows_) row.value = kEmptyDouble;
}

int CInspectWndDraw::row_AreaHeight() const {
    const int n = static_cast<int>(rows_.size());
    if (n < 1) return 0;
    const int h = plat::textExtent(label_font_, L"555").cy;
    // Docked rows take a label line and a value line, less one for a single-line title row. Five
    // rows at text height 12 give 9 * 16 - 4 = 140 docked and 5 * 16 - 4 = 76 floating; the final
    // 4 is the gap not needed after the last line.
    const int lines = layout == Docked ? 2 * n - 1 : n;
    return lines * (h + 4) - 4;
}

int CInspectWndDraw::window_Width() const {
    if (rows_.empty()) return 0;
    if (layout == Docked) return CGraphSetting::instance().get_AxisTextWidth(this, 0);
    const std::wstring sample =
        layout == Floating ? L"2011-03-22 14:34 3" : L"长河证券研   上调至   买入评级 ";
    // Adds about one average character and 4 pixels to the sample: 18 characters measuring 126
    // give 126 + 7 + 4 = 137.
    const int w = plat::textExtent(value_font_, sample).cx;
    return w + w / static_cast<int>(sample.size()) + 4;
}

int CInspectWndDraw::place_Docked(const plat::Rect& block) {
    if (rows_.empty() || host_ == nullptr) return 0;
    const plat::Rect screen = host_->clientToScreen(block);
    const int height = row_AreaHeight();
    const int placement = CGraphSetting::instance().axis_placement;
    const int axis = CGraphSetting::instance().get_AxisTextWidth(host_, 0);
    // Placements 0 and 2 dock on the left and 1 on the right; for kind 8 the sides swap, and any
    // placement but 1 means right. If side stays -1, shown_ keeps its former rectangle. The
    // returned height leaves out the 10 extra pixels of the rectangle.
    int side = -1;  // 0 left, 1 right
    if (placement == 0 || placement == 2) side = 0;
    if (placement == 1) side = 1;
    if (kind == 8) side = placement == 1 ? 0 : 1;
    if (side == 0) shown_ = {screen.left - axis, screen.top, screen.left, screen.top + height + 10};
    if (side == 1) shown_ = {screen.right, screen.top, screen.right + axis, screen.top + height + 10};
    return height;
}

void CInspectWndDraw::show_Docked() {
    if (rows_.empty()) return;
    // place_Docked has to run first, as left, top and bottom come from it; the right edge is
    // worked out anew from the current layout.
    shown_.right = shown_.left + window_Width();
    move(shown_, false);
    setTopmost(true);
    show(plat::ShowCommand::ShowNoActivate);
    invalidate(true);
}

void CInspectWndDraw::show_At(int x, int y) {
    if (rows_.empty() || host_ == nullptr) return;
    const plat::Point p = host_->clientToScreen(plat::Point{x, y});
    plat::Rect r{p.x, p.y, p.x + window_Width(), p.y + row_AreaHeight() + 5};
    shown_ = r;
    plat::Rect placed = r.offset(8, 5);
    // Near the host's right edge the window goes left of the cursor.
    if (host_->clientRect().right < r.right + 8) placed = {p.x + 8 - r.width(), r.top + 5, p.x + 8, r.bottom + 5};
    move(placed, false);
    setTopmost(true);
    show(plat::ShowCommand::ShowNoActivate);
    invalidate(true);
}

plat::Rect CInspectWndDraw::get_ShownRect() const {
    // A hidden window answers an empty rectangle, so a leftover shown_ from an earlier placement
    // is not reported.
    if (handle() == 0 || !isVisible()) return {};
    return shown_;
}

plat::LResult CInspectWndDraw::handleMessage(plat::Message& msg) {
    // Answering 1 reports the background as erased; paint fills the whole client area itself when
    // there are rows, which avoids flicker.
    if (msg.id == plat::WM_ERASEBKGND) return 1;
    if (msg.id == plat::WM_PAINT) {
        if (plat::Canvas* dc = paintCanvas()) {
            paint(*dc);
            return 0;
        }
    }
    return plat::Window::handleMessage(msg);
}

void CInspectWndDraw::paint(plat::Canvas& dc) {
    if (rows_.empty()) return;
    const plat::Rect client = clientRect();
    dc.fillRect(client, IGetColor(L"K-ChaJiaKuangBeiJingSe"));
    dc.setBkMode(plat::BkMode::Transparent);
    const int left = client.left + 2, right = client.right - 2;
    int y = client.top;
    for (const auto& row : rows_) {
        if (isTitleRow(row)) {
            dc.setFont(title_font_);
            const int h = dc.textExtent(L"5").cy;
            // The band undoes the 2-pixel inset to span the full width, while the text keeps it.
            // Only the row's text is drawn, not its name.
            dc.fillRect({left - 2, y, right + 2, y + h + 2}, IGetColor(L"K-ChaJiaKuangBiaoTiBeiJingSe"));
            dc.setTextColor(row.colour);
            dc.drawText(row.text, plat::Rect{left, y, right, y + h + 2},
                        plat::DT_SINGLELINE | plat::DT_LEFT | plat::DT_BOTTOM | plat::DT_NOPREFIX);
            y += h + 7;
            continue;
        }
        dc.setFont(label_font_);
        const int lh = dc.textExtent(L"5").cy + 2;
        dc.setTextColor(IGetColor(L"K-ChaJiaKuangWenBenSe"));
        dc.drawText(row.name, plat::Rect{left, y, right, y + lh},
                    plat::DT_SINGLELINE | plat::DT_LEFT | plat::DT_BOTTOM | plat::DT_NOPREFIX);
        // Docked moves the value below its label; floating keeps both on one line, label left and
        // value right, and steps by the taller. With lh 14 and vh 16 a docked row takes 16 + 18 =
        // 34 pixels and a floating one 18.
        if (layout == Docked) y += lh + 2;
        dc.setFont(value_font_);
        const int vh = dc.textExtent(L"5").cy + 2;
        dc.setTextColor(row.colour);
        dc.drawText(row.text, plat::Rect{left, y, right, y + std::max(vh, lh)},
                    plat::DT_SINGLELINE | plat::DT_RIGHT | plat::DT_BOTTOM | plat::DT_NOPREFIX);
        y += (layout == Docked ? vh : std::max(vh, lh)) + 2;
    }
    dc.setPen({plat::PenStyle::Solid, 2, IGetColor(L"K-ChaJiaKuangBianKuangSe")});
    const int l = std::max(client.left, 0), t = std::max(client.top, 0);
    // The right and bottom edges of a client rectangle lie just outside it, so the frame is drawn
    // one pixel further in.
    const int r = client.right - 1, b = client.bottom - 1;
    dc.line(l, t, r, t);
    dc.line(r, t, r, b);
    dc.line(r, b, l, b);
    dc.line(l, b, l, t);
}
