/*
 * Draws single push buttons and tracks the mouse over them, leaving it to the owner to place them,
 * forward mouse messages and act on a click. The base button paints itself from its active flag.
 * The command button adds a hover state, a tip for long captions and a press and release pair in
 * which the release reports the command. It has to see moves and presses outside its rectangle as
 * well, since those clear its hover and active flags.
 */
#include "button_unit.h"

#include "theme.h"
#include "ui/window.h"
#include "widget_support.h"
#include "window_tip.h"

// The fill and text colours are looked up once here, whereas Draw looks up the frame colour each
// time.
CButtonUnitDraw::CButtonUnitDraw(int id_, std::wstring caption_, plat::Window* host)
    : id(id_),
      caption(std::move(caption_)),
      active_background_(IGetColor(L"PVG-JiHuoBeiJingSe")),
      background_(IGetColor(L"BiaoTiLanBeiJingYanSe")),
      active_text_(IGetColor(L"PVG-JiHuoWenBenSe")),
      text_(IGetColor(L"BiaoTiLanWenBenYanSe")),
      font_(qvtheme::font(L"PVT-BiaoTiLanZiTi")),
      host_(host),
      hand_(widgets::hand_Cursor()) {}

CButtonUnitDraw::~CButtonUnitDraw() = default;

int CButtonUnitDraw::get_Height() const {
    if (host_ == nullptr) return 20;
    return widgets::text_Size(font_, L"分").cy + 5;
}

// An edge of -1 means "work it out from the other edge". With a height of 20, top 100 and bottom
// -1 give bottom 120. The order matters when both are -1: the bottom is set from the top first,
// and the top then comes out as -1 again.
plat::Rect CButtonUnitDraw::set_Rect(plat::Rect r) {
    if (r.bottom == -1) r.bottom = r.top + get_Height();
    if (r.top == -1) r.top = r.bottom - get_Height();
    rect = r;
    return r;
}

void CButtonUnitDraw::Draw(plat::Canvas& dc) const {
    dc.save();
    dc.fillRect(rect, active ? active_background_ : background_);
    if (frame) {
        dc.setRop2(plat::Rop2::CopyPen);
        dc.setPen({plat::PenStyle::Solid, 0, IGetColor(active ? L"PVG-JiHuoBianKuangSe" : L"BianKuangYanSe")});
        dc.polyline({{rect.right, rect.top}, {rect.left, rect.top}, {rect.left, rect.bottom}});
        // Ends one pixel past the left edge so that the bottom left corner is covered even where a
        // polyline leaves out its last point, as in GDI.
        dc.polyline({{rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left - 1, rect.bottom}});
    }
    dc.restore();
    dc.save();
    dc.setFont(font_);
    dc.setTextColor(active ? active_text_ : text_);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.drawText(caption, plat::Rect{rect.left, rect.top + 2, rect.right, rect.bottom + 1},
                plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    dc.restore();
}

bool CButtonUnitDraw::on_MouseMove(int x, int y) {
    if (rect.contains({x, y})) widgets::show_Hand(host_, hand_);
    return true;
}

CCmdButtonUnitDraw::CCmdButtonUnitDraw(int id_, std::wstring caption_, plat::Window* host)
    : CButtonUnitDraw(id_, std::move(caption_), host) {}

// Defined here because the header only declares QvWindowTip, and the unique_ptr needs the full
// type to delete it.
CCmdButtonUnitDraw::~CCmdButtonUnitDraw() {
    if (tip_) tip_->DestroyTip();
}

void CCmdButtonUnitDraw::Draw(plat::Canvas& dc) const {
    dc.save();
    dc.setFont(font_);
    const bool lit = active || hover_;
    dc.setBrush({plat::BrushStyle::Solid, lit ? plat::Color{0x7A4E33} : plat::Color{0x543F39}});
    dc.setPen({plat::PenStyle::Solid, 1, lit ? plat::Color{0x865E45} : plat::Color{0x543F39}});
    dc.rectangle(rect);
    dc.setTextColor(lit ? 0xFF933B : 0xFFE1CC);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.drawText(caption, rect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_END_ELLIPSIS);
    dc.restore();
}

bool CCmdButtonUnitDraw::on_MouseMove(int x, int y) {
    if (rect.contains({x, y})) {
        widgets::show_Hand(host_, hand_);
        hover_ = true;
        // Four characters are the most the command bar gives a button width for, so longer
        // captions get a tip.
        if (caption.size() > 4 && host_ != nullptr) {
            if (!tip_) {
                tip_ = std::make_unique<QvWindowTip>();
                tip_->CreateTipWnd(host_, false);
                tip_->AddTip(caption);
            }
            // The tip is placed in screen coordinates, just right of the pointer and at the
            // button's lower edge.
            tip_->ShowTip(host_->clientToScreen(plat::Point{x + 2, rect.bottom}));
        }
        if (host_) host_->invalidate(rect);
        return true;
    }
    if (hover_) {
        hover_ = false;
        if (tip_) {
            // The tip is dropped rather than hidden, so the next hover builds one from the caption
            // of that time.
            tip_->DestroyTip();
            tip_.reset();
        }
        if (host_) host_->invalidate(rect);
    }
    return false;
}

// A press elsewhere deactivates the button, which is how the buttons of a row exclude each other
// when each one gets every press.
bool CCmdButtonUnitDraw::on_LButtonDown(int x, int y) {
    if (rect.contains({x, y})) {
        active = true;
        if (host_) host_->invalidate(rect);
        return true;
    }
    if (active) {
        active = false;
        pressed_ = false;
        if (host_) host_->invalidate(rect);
    }
    return false;
}

// pressed_ stays set after a release has reported the command, and only a press outside clears it.
// Further clicks on the button that is already active therefore report nothing.
bool CCmdButtonUnitDraw::on_LButtonUp(int x, int y) {
    if (!active || pressed_ || !rect.contains({x, y})) return false;
    pressed_ = true;
    return true;
}
