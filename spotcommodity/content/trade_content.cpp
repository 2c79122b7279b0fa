/*
 * Hosts the trading strip in a page pane and forwards to it what the pane receives: its rectangle,
 * painting, button releases, goods changes and quick orders. The strip exists only after Create
 * succeeds, so each forwarding method tests for it first. Goods arrive as numeric ids, from the
 * page's shared state or from a link message, and both paths turn the id into code text through
 * one lookup shared by the panes. An id without a code leaves the strip on the commodity it had.
 */
#include "content/trade_content.h"

#include "facade/spot_trade_mgr.h"
#include "feedgate/api/feedgate_api.h"
#include "panelmanager/panel_content_data.h"
#include "panelmanager/qvserialize.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "theme.h"

IMPLEMENT_QV_CONTENT(Trade_Content, QvContent)

namespace {

constexpr int kTradeContentType = 7;
// Title ids of the single-stock panel's trade cells: the bid sells, the offer buys.
constexpr plat::WParam kSellTitle = 44;
constexpr plat::WParam kBuyTitle = 54;

// Copies the code up to its first zero character. An empty result tells the callers to keep the
// current commodity.
std::wstring codeFromDataService(std::uint32_t goods_id) {
    const std::shared_ptr<stCommodity> goods = FetchCommodityData(goods_id);
    if (!goods) return {};
    std::wstring code;
    for (char16_t c : goods->code) {
        if (c == 0) break;
        code.push_back(static_cast<wchar_t>(c));
    }
    return code;
}

Trade_Content::GoodsCodeLookup& lookup() {
    // Being local to the function, the lookup is built on first use, so it can be replaced before
    // a pane exists.
    static Trade_Content::GoodsCodeLookup fn = codeFromDataService;
    return fn;
}

}  // namespace

Trade_Content::Trade_Content() : properties_(std::make_unique<CSpotTrade_SerializeData>()) {
    contentType = kTradeContentType;
}

Trade_Content::~Trade_Content() {
    strip_.reset();
    properties_.reset();
}

void Trade_Content::set_goods_lookup(GoodsCodeLookup fn) { lookup() = fn ? std::move(fn) : codeFromDataService; }

void Trade_Content::Serialize(QvSerialize& archive) {
    // Archive type 0 is a load. The border belongs to the base class, so it is copied into the
    // properties before a save and back out after a load.
    const bool loading = archive.ArchiveType() == 0;
    if (!loading) properties_->DrawBorder = get_border();
    properties_->Serialize(archive);
    if (loading) set_border(properties_->DrawBorder);
}

bool Trade_Content::Create(plat::Window* parent) {
    if (!parent || !QvContent::Create(parent)) return false;
    strip_ = std::make_unique<CSpotTrade_Mgr>();
    strip_->create_SpotTrade(parent->handle());
    return true;
}

void Trade_Content::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    // Passes on the member rect, not the argument, so the base call must come first.
    if (strip_) strip_->set_Rect(rect);
}

int Trade_Content::GetFixedHeight() { return strip_ ? strip_->get_Height() : 0; }

void Trade_Content::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (!dc || rect.isEmpty()) return;
    QvContent::Paint(dc, clip);
    if (!paintDC) return;
    // The strip paints in page coordinates into the pane's own picture.
    paintDC->save();
    PrepareDC(paintDC.get(), rect);
    paintDC->fillRect(rect, IGetColor(L"BeiJingYanSe"));
    if (strip_) strip_->Paint(paintDC.get(), clip);
    // Drawn after the strip, which would otherwise paint over the border.
    draw_Border(paintDC.get(), rect, IGetColor(L"BianKuangYanSe"));
    paintDC->restore();
    dc->drawImage(paintBitmap, rect);
}

void Trade_Content::fetchgoodsdata(link_message_info) {
    // A passive pane does not follow the page's goods; a link message can still change its
    // commodity through RecvLinkInfo.
    if (properties_->Passive) return;
    goods.goods_id = GetShare().goods_id;
    goods.block_id = GetShare().block_id;
    const std::wstring code = lookup()(goods.goods_id);
    if (!code.empty() && strip_) strip_->set_CommodityCode(code);
}

void Trade_Content::RecvLinkInfo(const link_message_info& info) {
    if (info.goods_id == 0) return;
    const std::wstring code = lookup()(info.goods_id);
    if (!code.empty() && strip_) strip_->set_CommodityCode(code);
}

int Trade_Content::DealStandardMessage(int code, WINDOWS_MSG msg) {
    const plat::Point point{msg.x, msg.y};
    switch (code) {
    case UM_LBUTTONDOWN:
    // Presses and moves inside the pane are claimed with 0 though nothing is done with them; the
    // strip acts on the release alone.
    case UM_MOUSEMOVE: return rect.contains(point) ? 0 : -1;
    case UM_LBUTTONUP:
        if (!rect.contains(point)) return -1;
        if (strip_) strip_->OnLButtonUp(static_cast<unsigned>(msg.nFlags), point);
        return 0;
    default: return -1;
    }
}

int Trade_Content::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (code != UM_QUICKORDER || !strip_) return -1;
    // The panel sends the price in hundredths.
    const double price = static_cast<double>(param.lParam) / 100.0;
    // The arguments are side (1 buy, 2 sell) and settle basis 1, which opens a position. An lParam
    // of 1234560 orders at 12345.60. Other titles order nothing, but the page is still asked to
    // show the trade panel.
    if (param.wParam == kSellTitle) strip_->fast_Order(price, 2, 1);
    else if (param.wParam == kBuyTitle) strip_->fast_Order(price, 1, 1);
    if (parentWnd) plat::post(parentWnd->handle(), UM_SHOWTRADEPANEL, 0, 0);
    return -1;  // every content of the page gets it
}
