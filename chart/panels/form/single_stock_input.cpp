// The single-stock panel's mouse: hover states, the information pop-up, the
// add button with its block menu, web pages and quick orders.
#include <cstdio>
#include <regex>

#include "chart/contents/indicator_menu/k_popup_menu.h"
#include "chart_data_api.h"
#include "form_defs.h"
#include "graph_setting.h"
#include "info_dialog.h"
#include "panel_codes.h"
#include "panelmanager/owned_messages.h"
#include "qv_timer.h"
#include "single_stock_content.h"
#include "single_stock_data.h"
#include "single_stock_view.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/window.h"
#include "view_messages.h"
#include "window_tip.h"

namespace {

constexpr wchar_t kSglCodePlaceholder[] = L"#股票代码#";

// Whether this process opened the information pop-up (so closing it never
// makes one).
bool g_sglInfoOpened = false;

// Works on the UTF-8 bytes, so one character can become several escapes: a space gives %20, 中
// gives %E4%B8%AD. The bytes are taken as unsigned, which keeps those above 127 to two hex digits;
// the buffer holds the percent sign, the digits and the terminator.
std::wstring sglPercentEncode(const std::wstring& text) {
    const std::string utf8 = plat::text::toUtf8(text);
    std::wstring out;
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out.push_back(static_cast<wchar_t>(c));
        } else {
            wchar_t buffer[4];
            std::swprintf(buffer, 4, L"%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

bool sglParseInt(const std::wstring& text, int& out) {
    try {
        std::size_t used = 0;
        // stoi reads a leading number and ignores what follows, so "353px" gives 353. It throws on
        // text without a number and on overflow; both end as false with out unchanged.
        const int value = std::stoi(text, &used);
        if (used == 0) return false;
        out = value;
        return true;
    } catch (...) {
        return false;
    }
}

plat::Handle sglTopWindow(plat::Window* w) {
    while (w != nullptr && w->parent() != nullptr) w = w->parent();
    return w ? w->handle() : 0;
}

bool sglFindTitle(int id, stTitleUrl& out) {
    // The titles are read from the settings on each call, and the first entry with the id wins.
    std::vector<stTitleUrl> urls;
    if (!CGraphSetting::instance().get_TitleUrls(urls)) return false;
    for (const stTitleUrl& entry : urls)
        if (entry.id == id) {
            out = entry;
            return true;
        }
    return false;
}

}  // namespace

SglPopup sgl_PopupOf(const std::wstring& pop_url, const std::wstring& goods_code) {
    // The pieces between separators are kept: "page@width=400@height=300" gives "page", "400" and
    // "300". The long forms stand before the bare @, since alternatives are tried from the left.
    // Sizes are taken by position, width first, and both must parse or the default pair stays.
    static const std::wregex kSplit(L"@width=|@height=|@");
    std::vector<std::wstring> parts(std::wsregex_token_iterator(pop_url.begin(), pop_url.end(), kSplit, -1),
                                    std::wsregex_token_iterator());
    SglPopup popup;
    if (parts.size() >= 3) {
        int w = 0, h = 0;
        if (sglParseInt(parts[1], w) && sglParseInt(parts[2], h)) {
            popup.width = w;
            popup.height = h;
        }
    }
    std::wstring url = parts.empty() ? std::wstring() : parts[0];
    // The code goes into the address percent-encoded, so it cannot change
    // what the address asks for.
    const std::wstring code = sglPercentEncode(goods_code);
    const std::wstring placeholder = kSglCodePlaceholder;
    // The search resumes behind the inserted code, so inserted text is not scanned again. An empty
    // code simply removes the placeholder.
    for (std::size_t at = url.find(placeholder); at != std::wstring::npos; at = url.find(placeholder, at + code.size()))
        url.replace(at, placeholder.size(), code);
    popup.url = url;
    return popup;
}

bool sgl_IsWebAddress(const std::wstring& url) {
    const auto starts = [&](const wchar_t* scheme) {
        const std::wstring s = scheme;
        if (url.size() <= s.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (static_cast<wchar_t>(std::towlower(url[i])) != s[i]) return false;
        return true;
    };
    return starts(L"http://") || starts(L"https://");
}

std::wstring CSingleStock_Content::goods_Text(int which) const {
    // The conditional yields a temporary shared pointer, whose life the reference extends to the
    // end of the function.
    const auto& record = data_ ? data_->get_Commodity() : nullptr;
    if (!record) return {};
    return which == 0 ? plat::text::readField(record->code) : plat::text::readField(record->name);
}

void CSingleStock_Content::release_Capture() {
    if (capture_) plat::Window::releaseCapture();
    capture_ = false;
}

// Sorts the pointer's position into three cases: nothing active, which drops capture and pop-up;
// an information cell, which prepares the pop-up and starts the timer; and any other active cell,
// which takes the capture and shows the hand.
int CSingleStock_Content::MouseMove(unsigned, plat::Point p) {
    if (!view_ || parentWnd == nullptr) return -1;
    plat::Rect cell;
    int title = 0;
    const int code = view_->hit_Test(p, &cell, &title);
    // Moving within one cell changes nothing. Without this return each small move would start the
    // timer again or close the pop-up again.
    if (code > 0 && code == last_hit_ && cell == last_hit_rect_) return 0;
    last_hit_ = code;
    last_hit_rect_ = cell;
    if (code < 1) {
        if (capture_) {
            plat::Window::releaseCapture();
            parentWnd->invalidate(rect);
        }
        capture_ = false;
        hide_InfoWnd();
        return -1;
    }
    if ((code & sglform::kShowInfo) != 0) {
        release_Capture();
        stTitleUrl entry;
        if (!sglFindTitle(title, entry)) return 0;
        const SglPopup popup = sgl_PopupOf(entry.pop_url, goods_Text(0));
        plat::Rect screen = parentWnd->clientToScreen(
            plat::Rect{cell.left, cell.bottom, cell.left + popup.width, cell.bottom + popup.height});
        const plat::Rect client = parentWnd->clientToScreen(parentWnd->clientRect());
        const plat::Point cell_right = parentWnd->clientToScreen(plat::Point{cell.right, cell.bottom});
        // The pop-up hangs below the cell, left edges aligned. If it would pass the client's right
        // edge, it is aligned to the cell's right edge instead: with a client from 0 to 1000, a
        // cell from 800 to 900 and width 353, it moves from 800 to 547. If that passes the
        // client's left edge, it starts at the cell's right edge. Only the horizontal position is
        // adjusted.
        if (screen.right > client.right) {
            screen.left = cell_right.x - popup.width;
            screen.right = cell_right.x;
            if (screen.left < client.left) {
                screen.left = cell_right.x;
                screen.right = cell_right.x + popup.width;
            }
        }
        popup_rect_ = screen;
        popup_url_ = popup.url;
        if (timer_) timer_->Start(parentWnd);
        return 0;
    }
    hide_InfoWnd();
    // While captured, moves outside the window still arrive here, so the hover state can be ended.
    // Capture is taken and the panel repainted once, not for each cell entered.
    if (!capture_) {
        parentWnd->setCapture();
        parentWnd->invalidate(rect);
    }
    capture_ = true;
    if (hand_loaded_) parentWnd->setCursor(hand_);
    return 0;
}

void CSingleStock_Content::do_Timer() {
    // Stopped first, so that one hover opens the page once. hide_InfoWnd clears the address, so a
    // tick after it opens nothing.
    if (timer_) timer_->Stop();
    if (popup_url_.empty() || !sgl_IsWebAddress(popup_url_)) return;
    g_sglInfoOpened = true;
    QvInfoDialog::Instance()->setinfo(popup_url_, L"", popup_rect_);
}

void CSingleStock_Content::hide_InfoWnd() {
    popup_rect_ = {};
    popup_url_.clear();
    if (timer_) timer_->Stop();
    // The flag is shared by all panels of the process, so one panel also closes a pop-up that
    // another opened. The close is posted, not carried out inside this call.
    if (!g_sglInfoOpened) return;
    QvInfoDialog* info = QvInfoDialog::Instance();
    if (info != nullptr && info->exists() && info->isVisible()) plat::post(info->handle(), plat::WM_CLOSE, 0, 0);
}

void CSingleStock_Content::MouseLeave(plat::Point p) {
    if (capture_ && parentWnd != nullptr) {
        plat::Window::releaseCapture();
        // Called for its effect on the view, before the repaint; the result is not needed.
        if (view_) view_->hit_Test(p, nullptr, nullptr);
        parentWnd->invalidate(rect);
    }
    capture_ = false;
    // Forgetting the last cell makes a return to the same one count as a new hover.
    last_hit_ = -1;
    last_hit_rect_ = {};
    hide_InfoWnd();
}

int CSingleStock_Content::LButtonUp(unsigned, plat::Point p) {
    if (!view_ || parentWnd == nullptr) return -1;
    plat::Rect cell;
    int title = 0;
    const int code = view_->hit_Test(p, &cell, &title);
    if (code < 0) return -1;
    // The arrow is tested first and opens the block menu. Information cells react to hovering
    // only. After that a cell with a title opens its page or asks for an order, and one without
    // adds the goods to the default block.
    if ((code & sglform::kHitArrow) != 0) {
        popup_RMenu(parentWnd->clientToScreen(p));
        return 0;
    }
    if ((code & sglform::kShowInfo) != 0) return -1;
    release_Capture();
    if (title > 0) {
        stTitleUrl entry;
        if (!sglFindTitle(title, entry)) return -1;
        if (entry.name == L"trade") {
            const double price = data_ ? data_->get_Price(title) : 0;
            // No order is placed here: the title and the price shown in its column are posted to
            // the host window. The price is 0 when the column has no value.
            plat::post(parentWnd->handle(), UM_QUICKORDER, static_cast<plat::WParam>(title),
                       static_cast<plat::LParam>(static_cast<long long>(price * 100)));
            return 0;
        }
        // Only web pages open from a form.
        if (!sgl_IsWebAddress(entry.url)) return -1;
        qvpanel::PostOwnedText(parentWnd->handle(), UM_SHOWHTMLDLG, entry.name + L"#" + entry.url);
        return 0;
    }
    const auto& api = chartDataApi();
    const auto groups = api.fetchSubBlock ? api.fetchSubBlock(L"00") : nullptr;
    std::wstring name;
    // The name is only for the tip. If the groups cannot be fetched it stays empty, and the goods
    // are still added by block id.
    if (groups)
        for (const stBlock& group : *groups)
            if (group.id == sglform::kDefaultUserBlock) name = plat::text::readField(group.name);
    insert_SelfBlock(sglform::kDefaultUserBlock, data_ ? data_->get_StockId() : 0, name);
    return -1;
}

void CSingleStock_Content::popup_RMenu(plat::Point screen) {
    const auto& api = chartDataApi();
    const auto groups = api.fetchSubBlock ? api.fetchSubBlock(L"00") : nullptr;
    CK_PopupMenu menu;
    menu.CreatePopupMenu();
    const std::uint32_t id = data_ ? data_->get_StockId() : 0;
    if (groups) {
        // Only the ids of the menu's range: a twelfth group would carry
        // another command's id.
        const std::size_t n = std::min<std::size_t>(
            groups->size(), static_cast<std::size_t>(ID_ADD_SELFBLOCK_LAST - ID_ADD_SELFBLOCK_FIRST + 1));
        for (std::size_t i = 0; i < n; ++i) {
            const stBlock& group = (*groups)[i];
            const auto members = api.fetchBlockCommodity ? api.fetchBlockCommodity({group.id}) : nullptr;
            const bool held = members && std::find(members->begin(), members->end(), id) != members->end();
            // The item id carries the group's position, which DealCustomizedMessage turns back
            // into an index. Groups that already hold the goods are greyed.
            const int item = ID_ADD_SELFBLOCK_FIRST + static_cast<int>(i);
            menu.AppendOwnerDrawn(item, plat::text::readField(group.name),
                                  held ? plat::MF_STRING | plat::MF_GRAYED : plat::MF_STRING);
        }
    }
    const int chosen = menu.TrackPopupMenu(screen, parentWnd);
    // Zero means that nothing was chosen. A choice takes the same path as a command sent to the
    // panel from outside.
    if (chosen != 0) DealCustomizedMessage(chosen, MSG_PARAM{});
}

void CSingleStock_Content::insert_SelfBlock(std::uint32_t block, std::uint32_t goods_id, const std::wstring& block_name) {
    if (goods_id == 0 || parentWnd == nullptr) return;
    if (!tip_) {
        tip_ = std::make_unique<QvWindowTip>();
        tip_->CreateTipWnd(parentWnd, true);
        tip_->SetDelay(2000);
    }
    const auto& api = chartDataApi();
    const auto states = api.fetchCommodityState ? api.fetchCommodityState({goods_id}) : nullptr;
    bool held = false;
    // Membership is checked before the call, so goods already in the block are reported and not
    // sent again. Without an answer they count as not held, and the outcome of the call decides.
    if (states)
        for (const auto& state : *states)
            for (const auto& b : state.blocks) held = held || b.id == block;
    const std::wstring name = goods_Text(1);
    std::wstring text;
    int icon = QvWindowTip::e_ICON_DONE;
    if (held) {
        text = name + L"   已存在于   [ " + block_name + L" ]   分组中";
        icon = QvWindowTip::e_ICON_REFUSED;
    } else {
        const int result =
            api.modifyBlockCommodity ? api.modifyBlockCommodity(block, {goods_id}, 0, 0xFFFFFFFFu) : -1;
        if (result == 0) {
            // Only a successful addition is announced, and to the topmost window, not to the
            // panel's direct host.
            if (const plat::Handle main = sglTopWindow(parentWnd))
                plat::post(main, UM_SELFBLOCKCHANGED, static_cast<plat::WParam>(block), 0);
            text = L"已添加   " + name + L"   至   [ " + block_name + L" ]   分组";
        } else if (result == 4) {
            text = block_name + L"  分组已满，添加失败！";
            icon = QvWindowTip::e_ICON_REFUSED;
        } else {
            // Any other result, including the -1 used when the call is not bound, leaves the text
            // empty.
            icon = 255;
        }
    }
    last_tip_ = text;
    tip_->ClearTip();
    tip_->AddTip(text, icon);
    // The tip's size is read after its text was added. It is centred on the panel: for a panel
    // from 100 to 300 and a tip 80 wide, x is 200 - 40 = 160, then converted to screen
    // coordinates.
    const int x = (rect.left + rect.right) / 2 - tip_->GetWidth() / 2;
    const int y = (rect.top + rect.bottom) / 2 - tip_->GetHeight() / 2;
    tip_->ShowTip(parentWnd->clientToScreen(plat::Point{x, y}));
}
