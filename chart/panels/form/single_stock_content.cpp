/*
 * Owns the panel's parts and ties them together: the form supplies the cells, the data object
 * their values, the view the drawing. A change of goods goes through set_StockId to the form and
 * then the data; fetch_Data asks for values, lets the view update and invalidates what must be
 * redrawn. Quote arrivals come back through DealCustomizedMessage into the same fetch_Data. Create
 * builds the parts, so SetRect, Paint and GetFixedHeight have an early way out for calls that come
 * before it.
 */
#include "single_stock_content.h"

#include <filesystem>

#include "chart_data_api.h"
#include "form_defs.h"
#include "panelmanager/panel_codes.h"
#include "panelmanager/qvserialize.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "single_stock_data.h"
#include "single_stock_lable.h"
#include "single_stock_view.h"
#include "text/text.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/window.h"
#include "window_tip.h"

IMPLEMENT_QV_CONTENT(CSingleStock_Content, QvContent)

namespace {

std::filesystem::path sglContentFolder() { return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)); }

}  // namespace

CSingleStock_Content::CSingleStock_Content(int type) : props_(std::make_unique<CSglStock_SerializeData>()) {
    contentType = type;
    props_->FileName = "PinZhongXinXi.dat";
}

CSingleStock_Content::~CSingleStock_Content() {
    // Needs timer_, so it runs before the resets. The timer goes next because its callback holds a
    // plain this.
    hide_InfoWnd();
    timer_.reset();
    form_.reset();
    data_.reset();
    view_.reset();
    props_.reset();
    if (tip_) tip_->DestroyTip();
    tip_.reset();
}

void CSingleStock_Content::Serialize(QvSerialize& archive) {
    if (props_) props_->Serialize(archive);
}

void CSingleStock_Content::SetFileName(const std::string& name) {
    if (props_) props_->FileName = name;
}

bool CSingleStock_Content::is_type5Stall() const { return props_ && sglform::is_FiveLevelFile(props_->FileName); }

bool CSingleStock_Content::Create(plat::Window* parent) {
    if (parent == nullptr || !QvContent::Create(parent)) return false;
    border = props_->DrawBorder;
    // Data and view are built on pointers to the parts before them, which fixes the order. The
    // form takes its file name here; a later SetFileName changes props_ but does not reach it.
    form_ = std::make_unique<CSingleStock_Lable>();
    form_->set_FileName(props_->FileName);
    data_ = std::make_unique<CSingleStock_Data>(form_.get(), parent);
    view_ = std::make_unique<CSingleStock_View>(form_.get(), data_.get());
    view_->set_GridLineColour(IGetColor(L"BianKuangYanSe"));
    view_->Create(parent);
    background_ = plat::Image::load(sglContentFolder() / "pic" / "sglstk_bk.png");
    // Set even when the picture did not load: it marks the panel as created, and Paint and
    // GetFixedHeight test background_ for null themselves.
    background_made_ = true;
    hand_ = plat::Cursor::fromFile(sglContentFolder() / "Handle.cur");
    hand_loaded_ = !hand_.isNull();
    timer_ = std::make_unique<QvTimer>(300);
    timer_->connect([this] { do_Timer(); });
    return true;
}

void CSingleStock_Content::set_StockId(std::uint32_t id) {
    if (id == 0 || !form_) return;
    if (form_->set_StockId(id)) {
        view_->reload_Label();
        if (!rect.isEmpty()) {
            // Undoes the shift SetRect applies, so that repeated goods changes do not make the
            // panel creep. With left and right at 7 and 213, it passes 10 and 210, which SetRect
            // widens to 7 and 213 again.
            plat::Rect outer = rect;
            if (is_type5Stall()) {
                outer.top -= 2;
                outer.right += 3;
            } else {
                outer.left += 3;
                outer.right -= 3;
            }
            SetRect(outer);
        }
    }
    // Comes after the form's own change, because the data object builds its request columns from
    // the form's cells.
    data_->set_StockId(id);
}

int CSingleStock_Content::fetch_Data(bool refresh) {
    last_invalidated_.clear();
    if (!data_ || !data_->fetch_Data(refresh)) return 0;
    std::vector<plat::Rect> changed = view_->update_Data();
    const bool live = parentWnd != nullptr && parentWnd->exists();
    if (refresh) {
        // A push redraws only the cells whose text or colour changed.
        for (const plat::Rect& r : changed) {
            const plat::Rect part = r.intersect(rect);
            if (part.isEmpty()) continue;
            last_invalidated_.push_back(part);
            if (live) parentWnd->invalidate(part);
        }
    } else {
        last_invalidated_.push_back(rect);
        if (live) parentWnd->invalidate(rect);
    }
    return 1;
}

// Shows the values already held, without a fetch. The changed rectangles are ignored and the whole
// panel is repainted.
void CSingleStock_Content::do_view() {
    if (!view_) return;
    view_->update_Data();
    if (parentWnd != nullptr && parentWnd->exists()) parentWnd->invalidate(rect);
}

void CSingleStock_Content::fetchgoodsdata(link_message_info) {
    // The goods come from the share, not from the argument. A passive panel ignores this route but
    // still follows RecvLinkInfo.
    if (!props_ || props_->Passive) return;
    const QvShare& share = GetShare();
    goods = {share.goods_id, share.block_id};
    set_StockId(share.goods_id);
    fetch_Data(false);
}

void CSingleStock_Content::RecvLinkInfo(const link_message_info& info) {
    goods = info;
    set_StockId(info.goods_id);
    fetch_Data(false);
}

int CSingleStock_Content::GetFixedHeight() {
    if (!background_made_) return 45;
    if (!props_->isPastedBmp) {
        const std::string& name = props_->FileName;
        if (name == "PinZhongXinXi_Ex.dat" || name == "PinZhongXinXi_Ex_Future.dat" || name == "PinZhongXinXiSpot_Ex.dat")
            return 105;
        if (name == "PanKou_5.dat" || name == "PanKou_10.dat") return 212;
        if (name == "PanKou_1.dat") return 42;
    }
    // Other layouts, and those with a pasted background, follow the picture: one 210 pixels high
    // gives 212, a missing one gives 2.
    return (background_.isNull() ? 0 : background_.height()) + 2;
}

void CSingleStock_Content::SetRect(plat::Rect r) {
    plat::Rect own = r;
    if (is_type5Stall()) {
        own.top += 2;
        own.right -= 3;
    } else {
        own.left -= 3;
        own.right += 3;
    }
    QvContent::SetRect(own);
    if (!view_) return;
    // The view gets the requested width, not the shifted one in own. Its canvas pointer is dropped
    // so that none from an earlier paint is kept, and the layout is computed last, from the new
    // rectangle.
    view_->set_DrawRect(plat::Rect{r.left, r.top + 2, r.right, r.bottom});
    view_->clear_CurrentDC();
    view_->update_Layout();
}

void CSingleStock_Content::draw_FrameBorder(plat::Canvas* dc, const plat::Rect& r) const {
    if (dc == nullptr) return;
    dc->save();
    dc->setRop2(plat::Rop2::CopyPen);
    dc->setPen(plat::Pen{plat::PenStyle::Solid, 1, IGetColor(L"BianKuangYanSe")});
    const int right = r.right - 1, bottom = r.bottom - 1;
    dc->polyline({{right, r.top}, {r.left, r.top}, {r.left, bottom}, {right, bottom}});
    dc->polyline({{right, r.top}, {right, bottom}, {right, bottom}, {right, bottom}});
    dc->restore();
}

void CSingleStock_Content::Paint_Content(plat::Canvas* dc, const plat::Rect& clip) {
    if (rect.intersect(clip).isEmpty() || !view_) return;
    view_->Paint(dc, clip);
    if (is_type5Stall()) draw_FrameBorder(dc, plat::Rect{rect.left + 1, rect.top, rect.right - 1, rect.bottom + 2});
}

void CSingleStock_Content::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr || rect.isEmpty() || !background_made_) return;
    QvContent::Paint(dc, clip);
    plat::Canvas* memory = paintDC.get();
    if (memory == nullptr) return;
    memory->save();
    PrepareDC(memory, rect);
    if (props_->isPastedBmp) {
        if (!background_.isNull()) GdiplusPaintHelper(*memory, background_, rect);
    } else {
        memory->fillRect(rect, IGetColor(L"BeiJingYanSe"));
    }
    // Background, cells and border are composed on the memory canvas and copied out in one step,
    // so no half-drawn panel shows.
    Paint_Content(memory, clip);
    if (is_type5Stall()) draw_FrameBorder(dc, plat::Rect{rect.left + 1, rect.top, rect.right - 1, rect.bottom + 5});
    draw_Border(memory, rect, IGetColor(L"BianKuangYanSe"));
    memory->restore();
    dc->drawImage(paintBitmap, rect.left, rect.top);
}

int CSingleStock_Content::DealStandardMessage(int code, WINDOWS_MSG msg) {
    const plat::Point p{msg.x, msg.y};
    switch (code) {
        case UM_LBUTTONUP: return LButtonUp(static_cast<unsigned>(msg.nFlags), p);
        case UM_MOUSEMOVE: return MouseMove(static_cast<unsigned>(msg.nFlags), p);
        case UM_MOUSELEAVE: MouseLeave(p); return 0;
        default: return -1;
    }
}

int CSingleStock_Content::DealCustomizedMessage(int code, MSG_PARAM) {
    if (code >= ID_ADD_SELFBLOCK_FIRST && code <= ID_ADD_SELFBLOCK_LAST) {
        const auto& api = chartDataApi();
        const auto groups = api.fetchSubBlock ? api.fetchSubBlock(L"00") : nullptr;
        const auto index = static_cast<std::size_t>(code - ID_ADD_SELFBLOCK_FIRST);
        // The groups are fetched anew, so the list may be shorter than when the menu was built;
        // the index is checked before use. The first id plus 2 means the third group.
        if (!groups || index >= groups->size()) return -1;
        const stBlock& group = (*groups)[index];
        insert_SelfBlock(group.id, data_ ? data_->get_StockId() : 0, plat::text::readField(group.name));
        return 0;
    }
    if (code == sglform::UM_SGLSTOCKDATACOMING) {
        // Pull and push arrivals share this message and its parameters are not read. The current
        // goods are fetched again, so a late message about earlier goods does no harm.
        fetch_Data(true);
        return -1;
    }
    return -1;
}
