/*
 * Runs the top-level window of a chat room: a self-drawn title with four buttons and, below it, a
 * page shown by a separate browser program. The base class paints the title and turns pointer
 * messages into button calls; the derived class creates the window, builds the page address and
 * sends it over the room link. The first ready report names the view, which then follows the
 * window's size and position. Page requests arrive as copied data, are checked for their sender's
 * process and are looked up by number to call the room's operations. Closing runs through
 * OnCancel, which leaves the conversation before it ends the room.
 */
#include "live/live_dlg.h"

#include <functional>

#include "core/app_options.h"
#include "event_args.h"
#include "live/i_live.h"
#include "live/live_registry.h"
#include "live/live_rooms.h"
#include "live/live_trace.h"
#include "live/qv_live.h"
#include "live/trade_button.h"
#include "live/ui_handler.h"
#include "skin_images.h"
#include "text/text.h"
#include "ui/font.h"
#include "ui/program_messages.h"
#include "ui/region.h"

namespace {

constexpr std::uint32_t kRoomPrivate1031 = 1031;
constexpr int kReferenceWidth = 800;
constexpr plat::Color kTitleTextColour = plat::rgb(24, 44, 79);
// This colour and the next go together: the plain strip drawn without the centre image is dark and
// needs light text.
constexpr plat::Color kTitleFallbackColour = plat::rgb(22, 36, 62);
constexpr plat::Color kTitleFallbackText = plat::rgb(214, 226, 246);
// Below the title until the room view covers it.
constexpr plat::Color kRoomBodyColour = plat::rgb(12, 19, 33);

// One row per title button, indexed by the Button value, so the rows must keep the order of that
// enum. Maximise and restore have equal offsets because they take turns in one place.
struct TitleButtonLook {
    const wchar_t* normal;
    const wchar_t* hover;
    const wchar_t* down;
    const wchar_t* tip;
    int left;   // from the right edge: x = width - left
    int right;  // x end = width - right
};

// Minimise, maximise, restore, close.
constexpr TitleButtonLook kRoomTitleButtons[CRoomBase::kButtonCount] = {
    {L"MinNormal", L"MinHover", L"MinDown", L"最小化", 77, 50},
    {L"MaxNormal", L"MaxHover", L"MaxDown", L"最大化", 52, 25},
    {L"RestoreNormal", L"RestoreHover", L"RestoreDown", L"还原", 52, 25},
    {L"CloseNormal", L"CloseHover", L"CloseDown", L"关闭", 25, 0},
};

// One number shared by all room windows; it is empty until SetServiceTelephone is called.
std::wstring& serviceTelephone() {
    static std::wstring number;
    return number;
}

// Form encoding of UTF-8 bytes: letters and digits stay, white space is
// "+", every other byte "%XX".
std::string encodeRoomQueryValue(const std::wstring& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that those from 0x80 up give an index of 8 to 15 below
    // and not a negative one. "中 a-1" becomes "%E4%B8%AD+a%2D1".
    for (unsigned char c : plat::text::toUtf8(value)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// A name as it survives the system code page (what the page and the
// request see).
std::wstring throughCodePage(const std::wstring& text) { return plat::text::fromGbk(plat::text::toGbk(text)); }

// Ties a request number to a call that takes its own parameters out of the message, so the
// dispatcher need not know how many there are or of what kind.
struct PageRequestEntry {
    int id;
    std::function<void(ILive&, const CRoomMessage&)> call;
};

// A text of the page's request (system code page) as wide text.
std::wstring pageRequestText(const CRoomMessage& m, unsigned i) { return plat::text::fromGbk(m.GetParamText(i)); }

const std::vector<PageRequestEntry>& pageRequestTable() {
    using M = const CRoomMessage&;
    // Built on first use and shared by all rooms. The numbers have gaps (117, and 129 to 147); a
    // request with an unlisted number finds no entry and is dropped.
    static const std::vector<PageRequestEntry> table = {
        {100, [](ILive& l, M) { l.StartLive(); }},
        {101, [](ILive& l, M) { l.EndLive(); }},
        {102, [](ILive& l, M) { l.ShowBlackList(); }},
        {103, [](ILive& l, M m) { l.SelectStock(pageRequestText(m, 0), m.GetParamInt(1)); }},
        {104, [](ILive& l, M m) { l.SendExpertMessage(pageRequestText(m, 0)); }},
        {105, [](ILive& l, M m) { l.SendPublicMessage(pageRequestText(m, 0)); }},
        {106, [](ILive& l, M m) { l.SendQuestion(pageRequestText(m, 0)); }},
        {107, [](ILive& l, M m) { l.SendAnswer(pageRequestText(m, 0)); }},
        {108, [](ILive& l, M) { l.DoCaptureScreen(); }},
        {109, [](ILive& l, M m) { l.DoKick(pageRequestText(m, 0)); }},
        {110, [](ILive& l, M m) { l.AddBlackList(pageRequestText(m, 0)); }},
        {111, [](ILive& l, M m) { l.DoConversation(pageRequestText(m, 0)); }},
        {112, [](ILive& l, M m) { l.DoAddBuddy(pageRequestText(m, 0)); }},
        {113, [](ILive& l, M m) { l.ShowProfile(pageRequestText(m, 0)); }},
        {114, [](ILive& l, M) { l.DoAddAttention(); }},
        {115, [](ILive& l, M) { l.ShowCircles(); }},
        {116, [](ILive& l, M) { l.EnterBlog(); }},
        {118, [](ILive& l, M m) { l.DoViewStock(pageRequestText(m, 0)); }},
        {119, [](ILive& l, M m) { l.DoGoURL(pageRequestText(m, 0)); }},
        {120, [](ILive& l, M m) { l.GetStockList(pageRequestText(m, 0), pageRequestText(m, 1)); }},
        {121, [](ILive& l, M) { l.GetAudienceNumber(); }},
        {122, [](ILive& l, M m) { l.InsertEmotion(pageRequestText(m, 0)); }},
        {123, [](ILive& l, M) { l.InitializeCompleted(); }},
        {124, [](ILive& l, M) { l.GetExpertIcon(); }},
        {125, [](ILive& l, M m) { l.SwitchStockFigures(pageRequestText(m, 0), pageRequestText(m, 1), pageRequestText(m, 2)); }},
        {126, [](ILive& l, M m) { l.SelectImageFile(pageRequestText(m, 0)); }},
        {127, [](ILive& l, M m) { l.ShareMessage(pageRequestText(m, 0)); }},
        {128, [](ILive& l, M) { l.ShowMemberList(); }},
        {148, [](ILive& l, M m) { l.ToGuba(pageRequestText(m, 0), pageRequestText(m, 1), pageRequestText(m, 2)); }},
        {149, [](ILive& l, M m) { l.ToWeibo(pageRequestText(m, 0), pageRequestText(m, 1), pageRequestText(m, 2)); }},
        {150, [](ILive& l, M m) { l.SwitchFormula(pageRequestText(m, 0)); }},
    };
    return table;
}

// Where a view of another program is to be: screen x, y in wparam, width
// and height in lparam.
void postRoomViewPlace(plat::Handle view, plat::Point origin, int width, int height) {
    // The casts keep the low 16 bits, so a screen x of -8 travels as 65528, and the receiver has
    // to read the word as signed to get it back.
    plat::post(view, QV_3WMOVEWINDOW,
               plat::makeWParam(static_cast<std::uint16_t>(origin.x), static_cast<std::uint16_t>(origin.y)),
               plat::makeLParam(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)));
}

}  // namespace

// ---- CRoomBase -------------------------------------------------------------------

CRoomBase::CRoomBase() = default;

CRoomBase::~CRoomBase() { destroy(); }

// Does not repaint; an open window shows the new number when its title is next painted.
void CRoomBase::SetServiceTelephone(const std::wstring& number) { serviceTelephone() = number; }

// The painted height of the title, also used as the caption height. The browser view starts at
// kTitleHeight instead, so whatever the title has below that line is covered once the view is
// placed.
int CRoomBase::titleImageHeight() const {
    const plat::Image* centre = ui::FindSkinImage(L"ChatRoomTitleCenter");
    return centre ? centre->height() : kTitleHeight + 8;
}

plat::Rect CRoomBase::buttonRect(Button button) const {
    // Counted from the right edge, so the buttons stay in the corner at any width: at 800, close
    // spans 775 to 800 and maximise 748 to 775.
    const TitleButtonLook& look = kRoomTitleButtons[button];
    return plat::Rect{width_ - look.left, 0, width_ - look.right, kTitleHeight};
}

bool CRoomBase::buttonVisible(Button button) const {
    return buttons_[button] != nullptr && buttons_[button]->visible != 0;
}

// Index of the first button hit, or -1. The null test is needed because the window gets messages
// while it is being created, before MakeButtons has run.
int CRoomBase::buttonAt(plat::Point p) const {
    for (int b = 0; b < kButtonCount; ++b)
        if (buttons_[b] != nullptr && buttons_[b]->HitTest(p)) return b;
    return -1;
}

void CRoomBase::MakeButtons() {
    // A second run would replace the button objects and with them the click connections made by
    // CreateRoomWindow.
    if (buttonsMade_) return;
    buttonsMade_ = true;
    for (int b = 0; b < kButtonCount; ++b) {
        const TitleButtonLook& look = kRoomTitleButtons[b];
        auto button = std::make_unique<CTradeButton>();
        button->host = this;
        // Provisional, from the width known so far; layoutButtons sets the rectangle again for the
        // real size.
        button->rect = buttonRect(static_cast<Button>(b));
        button->normalImage = ui::FindSkinImage(look.normal);
        button->hotImage = ui::FindSkinImage(look.hover);
        button->pressedImage = ui::FindSkinImage(look.down);
        button->toolTip = look.tip;
        // Restore takes maximise's place only while maximised.
        button->visible = b == kRestore ? 0 : 1;
        buttons_[b] = std::move(button);
    }
}

void CRoomBase::layoutButtons(int width, int height) {
    // Square corners cut by one pixel each, only for a real size.
    if (width >= 4 && height >= 4) {
        // The four corner pixels are taken out one by one: for 800 by 600 these are (0,0),
        // (799,0), (799,599) and (0,599).
        plat::Region region(plat::Rect{0, 0, width + 1, height + 1});
        for (const plat::Rect corner : {plat::Rect::fromSize(0, 0, 1, 1), plat::Rect::fromSize(width - 1, 0, 1, 1),
                                        plat::Rect::fromSize(width - 1, height - 1, 1, 1),
                                        plat::Rect::fromSize(0, height - 1, 1, 1)})
            region = region.combined(plat::Region(corner), plat::Region::Combine::Diff);
        setRegion(region);
    } else {
        setRegion(plat::Region());
    }
    // Sizes that arrive during window creation only set the shape; CreateRoomWindow calls this
    // again once the buttons exist.
    if (!buttonsMade_) return;
    // A size of 0 keeps the last real width; a width of 0 would put the minimise button at -77.
    if (width > 0 && height > 0) {
        width_ = width;
        for (int b = 0; b < kButtonCount; ++b) {
            buttons_[b]->rect = buttonRect(static_cast<Button>(b));
            if (buttons_[b]->visible) buttons_[b]->UpdateToolTip();
        }
    }
    // Shows the one of maximise and restore that fits the window's state. Each is touched only
    // when its visibility changes, so a tool tip is not added or removed twice during a run of
    // size messages.
    const bool maximised = isMaximized();
    CTradeButton& hidden = *buttons_[maximised ? kMaximise : kRestore];
    CTradeButton& shown = *buttons_[maximised ? kRestore : kMaximise];
    if (hidden.visible) {
        hidden.visible = 0;
        invalidate(hidden.rect);
        hidden.RemoveToolTip();
    }
    if (!shown.visible) {
        shown.visible = 1;
        shown.AddToolTip();
    }
    // The whole window is repainted, since the title image is stretched to the width and the
    // buttons have moved with the right edge.
    invalidate();
}

void CRoomBase::paintTitle(plat::Canvas& canvas) {
    const plat::Rect client = clientRect();
    const int titleHeight = titleImageHeight();
    canvas.fillRect(plat::Rect{0, titleHeight, client.width(), client.height()}, kRoomBodyColour);
    const plat::Image* left = ui::FindSkinImage(L"ChatRoomTitleLeft");
    const plat::Image* right = ui::FindSkinImage(L"ChatRoomTitleRight");
    const plat::Image* centre = ui::FindSkinImage(L"ChatRoomTitleCenter");
    if (centre) {
        const int lw = left ? left->width() : 0;
        const int rw = right ? right->width() : 0;
        // The centre image fills the space between the two end pieces: with ends 10 and 90 wide
        // and a client width of 800 it is stretched from 10 to 710. A missing end piece counts as
        // width 0, so the centre reaches that edge.
        canvas.drawImage(*centre, plat::Rect{lw, 0, client.width() - rw, titleHeight});
        if (left) canvas.drawImage(*left, plat::Rect{0, 0, lw, titleHeight});
        if (right) canvas.drawImage(*right, plat::Rect{client.width() - rw, 0, client.width(), titleHeight});
    } else {
        canvas.fillRect(plat::Rect{0, 0, client.width(), titleHeight}, kTitleFallbackColour);
    }
    canvas.setBkMode(plat::BkMode::Transparent);
    const std::wstring title = caption();
    // The telephone line depends on the caption too: a room whose type has no title prefix gets an
    // empty caption and shows neither.
    if (!title.empty()) {
        canvas.setTextColor(centre ? kTitleTextColour : kTitleFallbackText);
        canvas.setFont(plat::Font{L"arial", 14, plat::FW_BOLD});
        // Centred in the strip above the room view: the window's font with
        // Chinese glyphs is taller than a box from y 2 leaves above it.
        canvas.drawText(title, plat::Rect::fromSize(10, 0, client.width(), kTitleHeight),
                        plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        canvas.setFont(plat::Font{L"arial", 13, plat::FW_NORMAL});
        // Starts 239 pixels from the right edge, at 561 in a window 800 wide. The buttons are
        // painted after it and so lie on top.
        canvas.drawText(L"客服电话: " + serviceTelephone(), plat::Rect::fromSize(client.width() - 239, 0, client.width(), 25),
                        plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    }
    // Minimise, maximise or restore (one paints nothing while hidden), close.
    for (const auto& button : buttons_)
        if (button) button->Paint(canvas);
}

// Tells the button the pointer left before the one it entered, and does nothing while the pointer
// stays on the same button. hover_ is -1 for none; any other value came from buttonAt, so that
// button exists.
void CRoomBase::trackHover(plat::Point p) {
    const int b = buttonAt(p);
    if (b == hover_) return;
    if (hover_ >= 0) buttons_[hover_]->OnMouseLeave();
    if (b >= 0) buttons_[b]->OnMouseEnter();
    hover_ = b;
}

plat::LResult CRoomBase::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_NCHITTEST: {
            // Title buttons are pressed, not dragged; the rest of the title
            // moves the window and the edges resize it (default handling).
            const plat::Point p = screenToClient(plat::pointFromLParam(m.lparam));
            // Answering "client" makes the press arrive as WM_LBUTTONDOWN; as part of the caption
            // it would start a move of the window.
            if (buttonAt(p) >= 0 && isEnabled()) return plat::HTCLIENT;
            break;
        }
        case plat::WM_PAINT:
            if (plat::Canvas* canvas = paintCanvas()) paintTitle(*canvas);
            return 0;
        case plat::WM_SIZE:
            layoutButtons(plat::loWord(static_cast<std::uintptr_t>(m.lparam)),
                          plat::hiWord(static_cast<std::uintptr_t>(m.lparam)));
            return 0;
        case plat::WM_MOUSEMOVE:
            if (!tracking_) {
                // Requested once per visit of the pointer; WM_MOUSELEAVE clears the flag, so the
                // next move asks again.
                trackMouseLeave();
                tracking_ = true;
            }
            trackHover(plat::pointFromLParam(m.lparam));
            return 0;
        case plat::WM_MOUSELEAVE:
            tracking_ = false;
            if (hover_ >= 0) buttons_[hover_]->OnMouseLeave();
            hover_ = -1;
            return 0;
        case plat::WM_LBUTTONDOWN: {
            // With the capture the release arrives here even when the pointer has left the window
            // by then.
            setCapture();
            // Brings hover_ up to date first, because a press can come without a move before it.
            trackHover(plat::pointFromLParam(m.lparam));
            if (hover_ >= 0) buttons_[hover_]->OnLButtonDown();
            return 0;
        }
        case plat::WM_LBUTTONUP: {
            releaseCapture();
            // The pointer is where it is released (a button it left is no
            // longer pressed, so its release does not click).
            trackHover(plat::pointFromLParam(m.lparam));
            // Kept in a local, because a click may minimise or resize the window and change hover_
            // before the loop below has run.
            const int under = hover_;
            if (under >= 0) buttons_[under]->OnLButtonUp();
            for (int b = 0; b < kButtonCount; ++b)
                if (b != under && buttons_[b] != nullptr) buttons_[b]->OnLButtonUp();
            return 0;
        }
        default: break;
    }
    return Window::handleMessage(m);
}

// ---- CLiveDlg ---------------------------------------------------------------------

CLiveDlg::CLiveDlg(CQvLive* room) : room_(room) { LiveTrace("CLiveDlg", "CLiveDlg"); }

CLiveDlg::~CLiveDlg() {
    LiveTrace("CLiveDlg", "~CLiveDlg");
    // Destroyed here and not left to the base destructor: by then virtual calls no longer reach
    // this class, and its WM_DESTROY handling, which closes the room link, would be skipped.
    destroy();
}

std::wstring CLiveDlg::TitlePrefix(const std::wstring& type) {
    if (type == L"1") return L"名家聊天室 ";
    if (type == L"10") return L"主题聊天室 ";
    return {};
}

std::string CLiveDlg::BuildPageUrl(const std::wstring& chatBoxUrl, const std::wstring& type,
                                   const std::wstring& permissions, const std::wstring& name,
                                   const std::wstring& username, const std::wstring& topicid) {
    // The page paths are appended without a separator, so the option's value has to end with a
    // slash. Type "1", permissions "100", name "A 1" and user "bob" give
    // "ChatBoxes/user.html?name=A+1&username=bob&permissions=100" after it.
    const std::string base = plat::text::toGbk(chatBoxUrl);
    std::string url;
    if (type == L"1") {
        if (permissions == L"1" || permissions == L"10")
            url = base + "ChatBoxes/expert.html";
        else if (permissions == L"100")
            url = base + "ChatBoxes/user.html";
    } else if (type == L"10") {
        url = base + "TopicChatBoxes/topic.html";
    }
    // Characters outside the code page are replaced before the UTF-8 encoding, so the address
    // carries the same name as the one CreateRoomWindow sends beside it.
    url += "?name=" + encodeRoomQueryValue(throughCodePage(name));
    url += "&username=" + encodeRoomQueryValue(throughCodePage(username));
    url += "&permissions=" + encodeRoomQueryValue(permissions);
    if (!topicid.empty()) url += "&topicid=" + encodeRoomQueryValue(topicid);
    return url;
}

bool CLiveDlg::CreateRoomWindow() {
    LiveTrace("CLiveDlg", "OnInitDialog");
    const plat::Rect work = plat::Window::workArea(plat::Point{0, 0});
    const plat::Rect place = plat::Rect::fromSize(work.left + (work.width() - kMinWidth) / 2,
                                                  work.top + (work.height() - kMinHeight) / 2, kMinWidth, kMinHeight);
    // Creation comes first, since the page request below needs the window's handle.
    if (!create(nullptr, place, plat::ws::Frameless)) return false;
    setMinimumSize(plat::Size{kMinWidth, kMinHeight});
    setCaptionHeight(titleImageHeight());
    setResizeBorder(4);
    MakeButtons();
    button(kMinimise)->clicked.connect(this, &CLiveDlg::OnMinimiseClicked);
    button(kMaximise)->clicked.connect(this, &CLiveDlg::OnMaxRestoreClicked);
    button(kRestore)->clicked.connect(this, &CLiveDlg::OnMaxRestoreClicked);
    button(kClose)->clicked.connect(this, &CLiveDlg::OnCloseClicked);
    // Gives the buttons their places explicitly, as the size messages sent during creation came
    // before they were made.
    layoutButtons(kMinWidth, kMinHeight);
    const std::wstring roomName = room_ ? room_->name : std::wstring();
    const std::wstring converted = throughCodePage(roomName);
    if (room_) {
        const std::string url = BuildPageUrl(GetAppOption(L"ChatBoxUrl"), room_->type, room_->permissions,
                                             room_->name, room_->username, room_->topicid);
        link_.SendRoomPageRequest(LiveRoomTerminal(), plat::text::toGbk(converted), url, handle());
        const std::wstring prefix = TitlePrefix(room_->type);
        // The caption takes the name as it is; only the browser program gets the converted form.
        setCaption(prefix.empty() ? std::wstring() : prefix + roomName);
    }
    show();
    return true;
}

void CLiveDlg::OnMinimiseClicked(ui::CEventObject*, ui::CTalvorArgs&) { show(plat::ShowCommand::Minimize); }

void CLiveDlg::OnMaxRestoreClicked(ui::CEventObject*, ui::CTalvorArgs&) {
    show(isMaximized() ? plat::ShowCommand::Restore : plat::ShowCommand::Maximize);
}

// Posted, because the click comes from within the handling of the button's release, which still
// goes through the buttons afterwards, while OnCancel can destroy this window.
void CLiveDlg::OnCloseClicked(ui::CEventObject*, ui::CTalvorArgs&) { plat::post(handle(), plat::WM_CLOSE); }

void CLiveDlg::placeBrowser() {
    plat::Handle browser = link_.browserWindow();
    if (browser == 0) return;
    // The view may have gone with its program. Forgetting the handle makes later size and move
    // messages leave it alone.
    if (!plat::isWindow(browser)) {
        link_.setBrowserWindow(0);
        return;
    }
    // A minimised window has no useful client area; the size message on restoring places the view.
    if (isMinimized()) return;
    const plat::Rect client = clientRect();
    const int width = client.width();
    const int height = client.height() - kTitleHeight;
    // Only a window of this process is found by its handle. It is moved directly, in client
    // coordinates.
    if (plat::Window* local = plat::Window::fromHandle(browser)) {
        local->move(plat::Rect::fromSize(client.left, client.top + kTitleHeight, width, height));
    } else {
        // A view of another program places itself where it is told, in
        // screen coordinates.
        postRoomViewPlace(browser, clientToScreen(plat::Point{client.left, client.top + kTitleHeight}), width, height);
    }
    // The page is told its new size as well, so that its contents can follow. A mere move does not
    // send this, because the size stays the same.
    CRoomMessage m;
    m.SetMessageId(page_ids::kViewSize);
    m.AddParamInt(width);
    m.AddParamInt(height);
    link_.SendToPage(m.MessageToText());
}

void CLiveDlg::onReady(plat::Message& m) {
    // Only the first report counts; later ones cannot replace the view.
    if (firstReady_ == 0) return;
    firstReady_ = 0;
    // Posted and not sent, so it is handled after the view has been stored below, and placeBrowser
    // then finds it. Its size of 0 by 0 leaves the button places alone, and the view is measured
    // from the client area.
    plat::post(handle(), plat::WM_SIZE, plat::SIZE_RESTORED, 0);
    // The view is a window of the browser program, which names it in its
    // report (a child of this window where the desktop allows, else its own
    // window that follows this one).
    link_.setBrowserWindow(static_cast<plat::Handle>(m.wparam));
}

void CLiveDlg::DispatchPageRequest(const std::string& packet) {
    // Operations are null when no factory was installed; the page's requests are then ignored.
    if (packet.empty() || room_ == nullptr || !room_->operations) return;
    CRoomMessage message;
    message.ParseMessage(packet);
    int id = 0;
    if (!message.GetMessageId(id)) return;
    for (const PageRequestEntry& entry : pageRequestTable()) {
        if (entry.id != id) continue;
        entry.call(*room_->operations, message);
        return;
    }
}

void CLiveDlg::OnCancel() {
    LiveTrace("CLiveDlg", "OnCancel");
    if (room_ == nullptr) return;
    // The room was not entered, so there is no chat to leave and it is destroyed directly.
    if (room_->entered == 0) {
        room_->Destroy();  // destroys this window; its object goes after this message
        return;
    }
    // Ends the live session while the conversation still exists, before it is left below.
    if (room_->chatStarted && room_->operations) room_->operations->EndLive();
    // Leaving the chat ends the room through the conversation's end; a room
    // whose chat is already gone ends here.
    CQvLive* room = room_;
    // Name and pointer are copied because leaving the chat may destroy the room, and room_ must
    // not be followed after that.
    const std::wstring name = room->name;
    if (room->conversation) CTalvorConversations::LeaveChatRoom(room->conversation);
    // Compares the pointer only, without following it: a room that went with its conversation is
    // no longer found under the name and is not destroyed twice.
    if (CTalvorConversations::FindRoom(name) == room) room->Destroy();
}

plat::LResult CLiveDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_SIZE:
            // The base lays out the title first; it returns 0 for this message, so the view has to
            // be placed here.
            CRoomBase::handleMessage(m);
            placeBrowser();
            return 0;
        case plat::WM_MOVE: {
            // A view of another program follows the window it sits in.
            const plat::Handle view = link_.browserWindow();
            // A view that is a window of this process is placed in client coordinates and needs no
            // help when the window moves.
            if (view != 0 && plat::Window::fromHandle(view) == nullptr && !isMinimized()) {
                const plat::Rect client = clientRect();
                postRoomViewPlace(view, clientToScreen(plat::Point{client.left, client.top + kTitleHeight}),
                                  client.width(), client.height() - kTitleHeight);
            }
            break;
        }
        case plat::WM_COPYDATA: {
            const auto* data = reinterpret_cast<const plat::CopyDataStruct*>(m.lparam);
            // Page requests come from the program of this room's view and
            // nowhere else (the browser program sends them from its main
            // window; a sender's handle names its process, checked by the
            // platform on arrival).
            const plat::Handle from = static_cast<plat::Handle>(m.wparam);
            const plat::Handle view = link_.browserWindow();
            // Until the first ready report has named a view there is nothing to compare with, so
            // earlier requests are dropped too.
            if (data == nullptr || from == 0 || view == 0 || plat::handleProcess(from) != plat::handleProcess(view)) return 0;
            // Copied by its given length, so the data need not end with a zero. If no packet is
            // found in it, DispatchPageRequest returns on the empty string.
            const std::string text(static_cast<const char*>(data->lpData), data->cbData);
            DispatchPageRequest(ExtractPacket(text));
            return 0;
        }
        case plat::WM_DESTROY:
            LiveTrace("CLiveDlg", "OnDestroy");
            link_.CloseRoomLink();
            break;
        case plat::WM_TIMER:
            // The timer's id is the address of the room's page output object. A timer with another
            // id goes on to the default handling.
            if (room_ && room_->pageOutput && m.wparam == reinterpret_cast<std::uintptr_t>(room_->pageOutput.get())) {
                room_->pageOutput->OnStockFiguresTimer();
                return 0;
            }
            break;
        case plat::WM_KEYDOWN:
            if (m.wparam == plat::VK_ESCAPE) {
                OnCancel();
                return 0;
            }
            if (m.wparam == plat::VK_RETURN) return 0;  // Enter does not close
            break;
        // Not passed on: the default handling would destroy the window without leaving the
        // conversation or ending the room.
        case plat::WM_CLOSE: OnCancel(); return 0;
        case QV_3WINITFANISH: onReady(m); return 0;
        case QV_3WTITLECHANGED:
        case kRoomPrivate1031: return 0;
        default: break;
    }
    return CRoomBase::handleMessage(m);
}
