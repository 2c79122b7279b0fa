/*
 * Hosts eight pages behind a tab row and four command icons at its right end. create_Dialog builds
 * the tabs, the icon child window and the pages in that order, and set_ptrSpotTradeMgr then hands
 * the facade to the pages that use it. Results enter through update_Data, which passes each kind
 * to the pages it concerns, in an order that matters when they share copies. Pointer messages over
 * the icons are converted to this window's coordinates, so drawing and hit testing must both use
 * iconArea_ and the strip size.
 */
#include "ui/query_block.h"

#include "facade/spot_trade_mgr.h"
#include "platform/system/system.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message.h"
#include "protocol/operation_table.h"
#include "store/query_result.h"
#include "ui/condition_pages.h"
#include "ui/dialog_descriptions.h"
#include "ui/holding_page.h"
#include "ui/message_dialog.h"
#include "ui/order_pages.h"
#include "ui/settings_dialog.h"
#include "ui/sheet_pages.h"
#include "ui/spot_look.h"
#include "ui/window_tip.h"

namespace {
constexpr int kTabs = 3001;
constexpr int kTabRowHeight = 21;
// The order must match the cases of page(), since a tab's index selects both its label and its
// page.
constexpr const wchar_t* kTabLabels[CQuery_Block::kTabCount] = {L"委托", L"查委托", L"查成交",   L"查订货",
                                                               L"资金信息", L"商品信息", L"条件", L"已触发的条件"};
// The order must match the cases of do_command().
constexpr const wchar_t* kIconTips[4] = {L"广播消息", L"系统设置", L"注销登录", L"快捷反手"};
}  // namespace

namespace spot {

// Finds the icon by dividing the strip into four equal cells, with the strip ending 5 pixels
// before the right edge. For a right edge of 600 and a width of 100 the icons span 495 to 595, and
// x = 520 gives 25 / 25 = 1. Height is tested against the area, not the picture.
int iconAt(plat::Point point, const plat::Rect& area, int strip_width) {
    // Also covers the width 0 of a picture that failed to load, and keeps the cell width below
    // from being zero.
    if (strip_width < 4) return -1;
    const int right = area.right - 5;
    const plat::Rect icons{right - strip_width, area.top, right, area.bottom};
    if (!icons.contains(point)) return -1;
    const int index = (point.x - icons.left) / (strip_width / 4);
    // A width not divisible by four leaves a rest on the right: at 102 the cells are 25 wide, and
    // offsets 100 and 101 give 4, which is no icon.
    return index > 3 ? -1 : index;
}

plat::Rect iconArea(const plat::Rect& client, int width) {
    // Multiplies before dividing so that little is lost to rounding: a width of 900 from left 0
    // puts the area at 600 to 900.
    const int x = client.left + (width - client.left) * 2 / 3;
    return {x, client.top, width, client.top + 20};
}

}  // namespace spot

// The icon area (3040): a child over the right end of the tab row that
// paints the strip and passes the pointer on to the window, in the window's
// client coordinates.
class CQuery_Block::IconArea : public plat::Window {
public:
    explicit IconArea(CQuery_Block& owner) : owner_(owner) {}
    // Destroys the window while this class's message handler is still in place.
    ~IconArea() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
        case plat::WM_PAINT: {
            plat::Canvas& c = *paintCanvas();
            c.fillRect(clientRect(), spot::look::kPanel);
            const plat::Rect a = clientRect();
            // size_ supplies only the dimensions and strip_ the pixels, so both pictures are
            // needed. The 5 pixel gap on the right must stay equal to the one in iconAt, or clicks
            // would miss the drawn icons.
            if (!owner_.size_.isNull() && !owner_.strip_.isNull()) {
                const int W = owner_.size_.width(), H = owner_.size_.height();
                c.drawImage(owner_.strip_, {a.right - 5 - W, a.top, a.right - 5, a.top + H}, {0, 0, W, H});
            }
            return 0;
        }
        case plat::WM_MOUSEMOVE:
            // Windows reports the pointer leaving once per request, so the request is renewed on
            // each move.
            trackMouseLeave();
            [[fallthrough]];
        case plat::WM_LBUTTONUP:
        case plat::WM_MOUSELEAVE: {
            // Shifts the point by this child's position: with the child at x = 600, a local x of
            // 20 becomes 620. The leave message takes the same path, but its receiver ignores the
            // point.
            const plat::Rect at = geometryInParent();
            const plat::Point p = plat::pointFromLParam(m.lparam);
            return owner_.dispatch(m.id, m.wparam, plat::pointToLParam({p.x + at.left, p.y + at.top}));
        }
        default: return Window::handleMessage(m);
        }
    }

private:
    CQuery_Block& owner_;
};

const wchar_t* CQuery_Block::tabLabel(int index) { return index >= 0 && index < kTabCount ? kTabLabels[index] : L""; }
const wchar_t* CQuery_Block::iconTip(int index) { return index >= 0 && index < 4 ? kIconTips[index] : L""; }

CQuery_Block::CQuery_Block(spot::QueryCopies& copies, CCondition_Mgr& store) : copies_(copies), store_(store) {}

// Children are released while the parent window still exists; destroying the parent first would
// take their windows away beneath the objects that own them.
CQuery_Block::~CQuery_Block() {
    tip_.reset();
    icons_.reset();
    entrust_.reset();
    orders_.reset();
    trades_.reset();
    fund_.reset();
    commodity_.reset();
    holdings_.reset();
    triggered_.reset();
    conditions_.reset();
    destroy();
}

plat::Rect CQuery_Block::pageRect() const {
    const plat::Rect c = clientRect();
    // Pages start 23 pixels down, the row height plus 2. set_Rect uses the same offset.
    return {c.left, c.top + kTabRowHeight + 2, c.right, c.bottom};
}

void CQuery_Block::createPages() {
    commodity_ = std::make_unique<CQuery_Commodity>(copies_);
    entrust_ = std::make_unique<CSpot_Entrust>(copies_);
    orders_ = std::make_unique<CQuery_Entrust>(copies_);
    trades_ = std::make_unique<CQuery_Trade>(copies_);
    holdings_ = std::make_unique<CQuery_TradeOrder>(copies_);
    fund_ = std::make_unique<CQuery_Fund>(copies_);
    conditions_ = std::make_unique<CConditionsDlg>(copies_, store_);
    triggered_ = std::make_unique<CTriggered_Condition>(copies_, store_);
    const plat::Rect area = pageRect();
    // The casts give the list one element type, as the pages are of different classes.
    for (spot::QueryPage* p : {static_cast<spot::QueryPage*>(commodity_.get()), static_cast<spot::QueryPage*>(entrust_.get()),
                               static_cast<spot::QueryPage*>(orders_.get()), static_cast<spot::QueryPage*>(trades_.get()),
                               static_cast<spot::QueryPage*>(holdings_.get()), static_cast<spot::QueryPage*>(fund_.get()),
                               static_cast<spot::QueryPage*>(conditions_.get()),
                               static_cast<spot::QueryPage*>(triggered_.get())})
        p->createPage(*this, area);
}

// Maps a tab index to its page. The result is null for an index out of range and also before
// createPages has run, so callers test it.
spot::QueryPage* CQuery_Block::page(int index) const {
    switch (index) {
    case 0: return entrust_.get();
    case 1: return orders_.get();
    case 2: return trades_.get();
    case 3: return holdings_.get();
    case 4: return fund_.get();
    case 5: return commodity_.get();
    case 6: return conditions_.get();
    case 7: return triggered_.get();
    default: return nullptr;
    }
}

// The pages at 4 and 5, funds and commodities, are not given the facade. Call this after
// create_Dialog: pages that do not exist yet are skipped, and createPages does not pass the facade
// on later.
void CQuery_Block::set_ptrSpotTradeMgr(CSpotTrade_Mgr* facade) {
    for (int i = 0; i < kTabCount; ++i)
        if (spot::QueryPage* p = page(i); p && i != 4 && i != 5) p->setFacade(facade);
    facade_ = facade;
}

void CQuery_Block::get_selectedHolding(std::vector<spot::stTradeOrder>& out) const {
    // Cleared first, so the caller gets an empty list, not old lines, when there is no holding
    // page.
    out.clear();
    if (holdings_) holdings_->get_selectedHolding(out);
}

bool CQuery_Block::create_Dialog(plat::Window& parent) {
    // Hidden until the session is logged in.
    if (!create(&parent, plat::Rect::fromSize(0, 0, spot::dialogPixels(3004).cx, spot::dialogPixels(3004).cy), plat::ws::Child)) return false;
    tabs_.create(*this, kTabs, {0, 0, 615, 244});
    tabs_.setFont(spot::look::uiFont());
    for (int i = 0; i < kTabCount; ++i) tabs_.insertItem(i, kTabLabels[i]);
    const auto folder = plat::sys::programFolder() / "trade";
    // A missing picture is not an error: stripWidth() then returns 0 and no icon can be hit.
    size_ = plat::Image::load(folder / "spot.png");
    strip_ = plat::Image::load(folder / "spot_h.png");
    iconArea_ = spot::iconArea(clientRect(), clientRect().width());
    icons_ = std::make_unique<IconArea>(*this);
    icons_->create(this, iconArea_, plat::ws::Child | plat::ws::Visible);
    icons_->trackMouseLeave();
    createPages();
    // Needs the pages, so it comes after createPages.
    change_currentPage(0);
    return true;
}

// Places all children for the new size; an empty rectangle leaves everything as it was. For 900 by
// 300, the tab row takes 0 to 23, the pages 23 to 300 and the icons start at x = 600.
void CQuery_Block::set_Rect(const plat::Rect& rect) {
    if (rect.isEmpty()) return;
    move(rect);
    const plat::Rect c = clientRect();
    const int w = rect.width();
    const int h = rect.height();
    // The tab row spans the window; the pages sit below it.
    tabs_.move({c.left, c.top, w, c.top + kTabRowHeight + 2});
    for (int i = 0; i < kTabCount; ++i)
        if (spot::QueryPage* p = page(i)) p->move({c.left, c.top + kTabRowHeight + 2, w, h});
    // The stored area and the child window must move together, because hit testing uses the first
    // and painting the second.
    iconArea_ = spot::iconArea(c, w);
    if (icons_) icons_->move(iconArea_);
    invalidate();
}

// Hides the other pages before showing the chosen one, without taking the focus.
void CQuery_Block::change_currentPage(int index) {
    if (index >= 0 && index < kTabCount) {
        current_ = index;
        for (int i = 0; i < kTabCount; ++i)
            if (spot::QueryPage* p = page(i); p && i != index) p->hide();
        if (spot::QueryPage* p = page(index)) {
            p->show(plat::ShowCommand::ShowNoActivate);
            // The refresh each page runs when its tab becomes current.
            p->pageShown();
        }
        invalidate();
    }
    // Keeps the tab row in step when the change comes from code and not from a click.
    tabs_.setCurSel(index);
}

void CQuery_Block::update_Data(int kind) {
    // Results that arrive before the pages exist are dropped; the pages are created together, so
    // testing one is enough.
    if (!entrust_) return;
    switch (kind) {
    case kFirmInfo: fund_->refresh(kind); break;
    case kQueryTrade: trades_->refresh(kind); break;
    case kSysTimeQuery: {
        sys_time_queryOutput time;
        QueryResult::instance()->get_time(time);
        // The new messages replace the earlier list as a whole and are shown when the first icon
        // is pressed.
        broadcasts_ = time.messages;
        break;
    }
    case kMyOrderQuery: orders_->refresh(kind); break;
    case kHoldingQuery: holdings_->refresh(kind); break;
    case kMyWeekOrderQuery:
        // Both pages draw on the same week orders, so one result updates both.
        entrust_->refresh(kind);
        orders_->refresh(kind);
        break;
    case kQueryCommodity:
        commodity_->refresh(kind);
        orders_->refresh(kind);
        trades_->refresh(kind);
        holdings_->refresh(kind);
        break;
    case kRefreshAll:
        // Nothing is refreshed until the session is logged in. The order below matters: the trade
        // page retakes the trades that the entrust page uses for its fills, and the entrust page
        // retakes the week orders that the order page lists.
        if (!QueryResult::instance()->get_logged_in()) break;
        commodity_->refresh(kind);
        trades_->refresh(kind);
        entrust_->refresh(kind);
        orders_->refresh(kind);
        holdings_->refresh(kind);
        break;
    default: break;
    }
}

void CQuery_Block::do_command(int index) {
    switch (index) {
    case 0: {
        CShowMessageDlg dialog;
        dialog.messages = broadcasts_;
        dialog.runModal(this);
        break;
    }
    case 1: {
        CTrade_SettingDlg dialog(facade_);
        dialog.runModal(this);
        break;
    }
    case 2:
        if (facade_) facade_->logout();
        break;
    case 3: reverse_Order(); break;
    default: break;
    }
}

// Passes the quick reverse on only when the holding page is visible and has a selection. The lines
// fetched here serve just to test for that; the facade gets no arguments. True means the call was
// passed on, not that any order succeeded.
bool CQuery_Block::reverse_Order() {
    if (!facade_ || !holdings_ || !holdings_->isVisible()) return false;
    std::vector<spot::stTradeOrder> lines;
    get_selectedHolding(lines);
    if (lines.empty()) {
        plat::messageBox(handle(), L"请选中一行持仓单！！", L"提示", plat::MB_OK);
        return false;
    }
    facade_->reverse_Order();
    return true;
}

// Follows the pointer over the icons. One tip object is made at the first hit and reused, with its
// text and place updated on each move; leaving the icons drops it if it is showing.
void CQuery_Block::onMouseMove(plat::Point point) {
    const int icon = spot::iconAt(point, iconArea_, stripWidth());
    if (icon < 0) {
        if (tip_ && tip_->window() && tip_->window()->isVisible()) tip_.reset();
        hovered_ = -1;
        return;
    }
    if (!tip_) {
        tip_ = std::make_unique<spot::QvWindowTip>();
        if (!tip_->Create(this)) {
            // A tip that could not be created is discarded, so the next move tries again.
            tip_.reset();
            return;
        }
        tip_->delay = 3000;
        tip_->autoHide = true;
    }
    tip_->set_Text(kIconTips[icon]);
    // The tip stands slightly right of and below the pointer: (620, 8) gives (623, 13).
    tip_->show_At({point.x + 3, point.y + 5});
    hovered_ = icon;
}

void CQuery_Block::paint() {
    plat::Canvas& c = *paintCanvas();
    const plat::Rect client = clientRect();
    c.fillRect(client, spot::look::kPanel);
    // Inset by one pixel at the left, right and bottom so that the frame just drawn is not painted
    // over.
    c.frameRect(client, spot::look::kFrame);
    // The page area below the tab row.
    c.fillRect({client.left + 1, kTabRowHeight + 2, client.right - 1, client.bottom - 1}, spot::look::kBackground);
}

plat::LResult CQuery_Block::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT: paint(); return 0;
    // Claims the background as erased, since paint covers the whole client area; erasing first
    // would only cause flicker.
    case plat::WM_ERASEBKGND: return 1;
    case plat::WM_NOTIFY: {
        const auto* header = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        // The tab control has already switched when this notice arrives, so curSel() is the new
        // tab.
        if (header && header->code == plat::TCN_SELCHANGE) change_currentPage(tabs_.curSel());
        return 0;
    }
    // Moves come from this window directly or through IconArea, in the same coordinates either
    // way.
    case plat::WM_MOUSEMOVE: onMouseMove(plat::pointFromLParam(m.lparam)); return 0;
    case plat::WM_MOUSELEAVE:
        if (tip_ && tip_->window() && tip_->window()->isVisible()) tip_.reset();
        hovered_ = -1;
        return 0;
    case plat::WM_LBUTTONUP: {
        // The command runs when the button is released over an icon; where it was pressed is not
        // checked.
        const int icon = spot::iconAt(plat::pointFromLParam(m.lparam), iconArea_, stripWidth());
        if (icon >= 0) do_command(icon);
        return 0;
    }
    default: return Window::handleMessage(m);
    }
}
