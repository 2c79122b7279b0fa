/*
 * Shows one chart, K-line or time-share, under a header band with a commodity name and two tabs,
 * and passes data, commands and messages on to it. Create builds the tabs and the first chart, so
 * the forwarding methods test the chart pointer before use. A tab press replaces the chart, and
 * the new one is handed the stored rectangle and commodity. Commodity ids that reach the pane end
 * in setgoodsid, which stores them and looks up the name for the header.
 */
#include "k_time_multi_content.h"

#include <algorithm>

#include "button_strip.h"
#include "chart_data_api.h"
#include "chart_makers.h"
#include "chart_messages.h"
#include "panel_codes.h"
#include "text/text.h"
#include "theme.h"
#include "timeshare_messages.h"
#include "ui/window.h"
#include "widget_support.h"

IMPLEMENT_QV_CONTENT(KTimeMultiContent, QvContent)

namespace {

// The charts' title indent: names start this far from the pane's left edge.
constexpr int kPairTitleIndent = 12;

}  // namespace

KTimeMultiContent::KTimeMultiContent() : props_(std::make_unique<CK_Time_MutliData>()) { contentType = 8; }

// Member order alone would destroy the chart last, after tabs_ and props_. The resets make it go
// first, while both are still alive.
KTimeMultiContent::~KTimeMultiContent() {
    inner_.reset();
    tabs_.reset();
}

void KTimeMultiContent::Serialize(QvSerialize& archive) {
    // With a nonzero archive type the live border flag goes into the properties before they are
    // serialized. With type 0 it is the other way round: the border follows whatever props_ holds
    // afterwards.
    if (archive.ArchiveType() != 0) props_->DrawBorder = get_border();
    props_->Serialize(archive);
    set_border(props_->DrawBorder);
    if (inner_) inner_->Serialize(archive);
}

bool KTimeMultiContent::Create(plat::Window* parent) {
    if (parent == nullptr) return false;
    QvContent::Create(parent);
    font_ = qvtheme::font(L"BiaoTiLanZiTi");
    // TYPE 2 opens the time-share chart and every other value the K-line chart.
    const int kind = props_->TYPE == 2 ? kTimeShare : kKLine;
    // The tabs carry the chart kinds as ids, so a pressed id can go straight to change_Content.
    // The bar between them has id 0, which LButtonDown treats as no tab.
    tabs_ = std::make_unique<CQvButton_Component>();
    // The tab of the chart shown starts selected, so the other tab switches
    // with one click.
    tabs_->init_Buttons(parent, {make_ComponentButton(1, L"分时图", kind == kTimeShare ? 2 : 0, 0, kTimeShare),
                                 make_ComponentButton(0, L"|", 0, 1, 0),
                                 make_ComponentButton(1, L"K线图", kind == kKLine ? 2 : 0, 0, kKLine)});
    return createcontent(kind);
}

// The old chart is destroyed before the new one is made. The answer is true for any kind, so
// change_Content tests inner_ instead.
bool KTimeMultiContent::createcontent(int kind) {
    inner_.reset();
    // The new chart starts from the pair's presets, not the old chart's settings.
    if (kind == kKLine) inner_.reset(make_PairKLine(parentWnd));
    else if (kind == kTimeShare) inner_.reset(make_PairTimeShare(parentWnd));
    return true;
}

void KTimeMultiContent::change_Content(int kind) {
    // A press on the tab of the chart already shown keeps that chart and its settings. The
    // qualified call reads the base class's content type, even if the chart's class overrides the
    // method.
    if (inner_ && kind == inner_->QvContent::get_ContentType()) return;
    createcontent(kind);
    if (inner_) {
        // A fresh chart knows neither its place nor its commodity, so both come from what the pane
        // has stored.
        inner_->SetRect(inner_rect_);
        inner_->RecvLinkInfo(goods);
    }
    if (parentWnd) parentWnd->invalidate(rect, false);
}

int KTimeMultiContent::GetWidth() const { return widgets::text_Size(font_, L"国").cx * 5; }

void KTimeMultiContent::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    const plat::Rect& c = rect;
    // With a 24 pixel wide character, a pane {0, 0, 600, 400} gives the chart {0, 42, 600, 400},
    // the name {12, 0, 132, 42} and a tab strip that starts at 137.
    inner_rect_ = {c.left, c.top + kHeaderHeight, c.right, c.bottom};
    if (inner_) inner_->SetRect(inner_rect_);
    name_rect_ = {c.left + kPairTitleIndent, c.top, c.left + kPairTitleIndent + GetWidth(), c.top + kHeaderHeight};
    if (tabs_) tabs_->set_Rect({name_rect_.right + 5, c.top, c.right, c.top + kHeaderHeight}, STRIP_LEFT);
}

void KTimeMultiContent::DrawName(plat::Canvas& dc, plat::Rect r) const {
    dc.save();
    dc.setFont(font_);
    // The fill starts at the pane's edge, left of the name rectangle, so the indent gets the
    // background too.
    dc.fillRect({r.left - kPairTitleIndent, r.top - 1, r.right, r.bottom}, IGetColor(L"BeiJingYanSe"));
    const int width = widgets::text_Size(font_, name_).cx;
    if (width < r.right - r.left) r.right = r.left + width;
    dc.setTextColor(IGetColor(L"BiaoTiLanWenBenYanSe"));
    dc.setBkMode(plat::BkMode::Transparent);
    dc.drawText(name_, r, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
    dc.restore();
}

void KTimeMultiContent::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr) return;
    QvContent::Paint(dc, clip);
    // The band, chart, tabs and border are drawn into the memory canvas and reach dc in one copy
    // at the end. The border comes last, so neither the chart nor the tabs can cover it.
    plat::Canvas* memory = paintDC.get();
    if (memory == nullptr) return;
    memory->save();
    PrepareDC(memory, rect);
    memory->fillRect(rect, IGetColor(L"BeiJingYanSe"));
    DrawName(*memory, name_rect_);
    if (inner_) inner_->Paint(memory, clip);
    if (tabs_) tabs_->Paint(*memory);
    draw_Border(memory, rect, IGetColor(L"BianKuangYanSe"));
    memory->restore();
    dc->drawImage(paintBitmap, rect.left, rect.top);
}

void KTimeMultiContent::setgoodsid(const link_message_info& info) {
    goods = info;
    const auto& fetch = chartDataApi().fetchCommodity;
    // The && binds before the ?:, so the fetch runs only with a function installed and a nonzero
    // id. Without a record the old name stays, and DealCustomizedMessage looks it up again when
    // data arrives.
    if (const auto record = fetch && info.goods_id ? fetch(info.goods_id) : nullptr)
        name_ = plat::text::readField(record->name);
}

void KTimeMultiContent::fetchgoodsdata(link_message_info info) {
    if (props_->Passive) return;
    if (inner_) inner_->fetchgoodsdata(info);
    // The argument goes to the chart only. The pane's own ids come from the share, read after the
    // chart has handled the call.
    const QvShare& share = GetShare();
    setgoodsid({share.goods_id, share.block_id});
}

void KTimeMultiContent::RecvLinkInfo(const link_message_info& info) {
    // Id 0 and the commodity already shown are ignored, which saves a reload. change_Content calls
    // the inner chart directly because this test would stop it.
    if (info.goods_id == 0 || info.goods_id == goods.goods_id) return;
    if (inner_) inner_->RecvLinkInfo(info);
    if (parentWnd) parentWnd->invalidate(rect, false);
    setgoodsid(info);
}

int KTimeMultiContent::DealCommandMessage(int code) { return inner_ ? inner_->DealCommandMessage(code) : -1; }

bool KTimeMultiContent::LButtonDown(const plat::Point& p) {
    const int id = tabs_ ? tabs_->on_LButtonDown(p) : 0;
    if (id <= 0) return false;
    change_Content(id);
    return true;
}

int KTimeMultiContent::DealStandardMessage(int code, WINDOWS_MSG msg) {
    if (!inner_) return -1;
    const plat::Point p{msg.x, msg.y};
    const bool inside = rect.contains(p);
    if (code == UM_LBUTTONDOWN && inside) {
        const bool switched = LButtonDown(p);
        if (switched && parentWnd) parentWnd->invalidate(rect, false);
        // After a tab press inner_ is already the new chart, so that one gets the press.
        const int answer = inner_->DealStandardMessage(code, msg);
        // A press inside the pane is not answered with -1: it gives 1 when a tab switched the
        // chart and the chart itself answered -1, otherwise 0.
        return answer == -1 ? (switched ? 1 : 0) : 0;
    }
    if (code == UM_MOUSEMOVE && inside) {
        if (tabs_ && tabs_->on_MouseMove(p) && parentWnd) parentWnd->invalidate(tabs_->rect(), false);
        inner_->DealStandardMessage(code, msg);
        return -1;
    }
    if (code == UM_MOUSELEAVE) {
        if (tabs_ && tabs_->on_MouseLeave() && parentWnd) parentWnd->invalidate(tabs_->rect(), false);
        inner_->DealStandardMessage(code, msg);
        return -1;
    }
    // Other codes, and presses or moves outside the pane, still reach the chart, but its answer is
    // dropped.
    inner_->DealStandardMessage(code, msg);
    return -1;
}

int KTimeMultiContent::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (code == UM_KDATACOMING || code == UM_TIMEDATACOMING) {
        const auto& fetch = chartDataApi().fetchCommodity;
        if (const auto record = fetch && goods.goods_id ? fetch(goods.goods_id) : nullptr) {
            const std::wstring name = plat::text::readField(record->name);
            // Data messages can repeat, so the header is repainted only when the name differs, and
            // then just its rectangle.
            if (name != name_) {
                name_ = name;
                if (parentWnd) parentWnd->invalidate(name_rect_, false);
            }
        }
    } else if (code == UM_ANSWERCHANGE) {
        // wParam holds the commodity and lParam the block. They are stored first because Notify
        // sends goods.
        setgoodsid({static_cast<std::uint32_t>(param.wParam), static_cast<std::uint32_t>(param.lParam)});
        Notify(goods);
        if (parentWnd) parentWnd->invalidate(rect, false);
    }
    if (inner_) return inner_->DealCustomizedMessage(code, param);
    return code == UM_ANSWERCHANGE ? 0 : -1;
}
