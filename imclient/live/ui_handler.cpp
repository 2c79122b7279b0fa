/*
 * Turns room events into numbered messages for the page in the room window. An output method
 * builds a CRoomMessage, id first and then the parameters in the order the page reads them, with
 * text encoded as GBK, and hands it to send, which drops it if there is no live window. Chat
 * markup goes through the installed converter or is escaped. The handler owns the window from
 * Create to Destroy, and it also stores the last delayed share figures to repeat them from a
 * timer.
 */
#include "live/ui_handler.h"

#include "live/live_dlg.h"
#include "live/live_slots.h"
#include "live/live_trace.h"
#include "live/page_link.h"
#include "live/qv_live.h"
#include "net/ui_dispatcher.h"
#include "text/text.h"
#include "ui/window.h"

namespace {

constexpr wchar_t kChatStartedText[] = L"现在开始聊天！";
constexpr wchar_t kChatEndedText[] = L"现在结束聊天！";
constexpr unsigned kStockFiguresDelayMs = 3000;

// Returns a reference, so that the setter and the readers work on the same stored function. An
// empty function means that no converter is installed.
RoomHtmlConverter& roomHtmlConverterSlot() { return GetLiveSlots().toRoomHtml; }

// Without the message conversion a message reaches the page as plain text,
// escaped so that peer text never becomes markup of the page.
std::wstring escapeRoomPageText(const std::wstring& text) {
    // One pass over the input, so the ampersands written here are not escaped again: a<b becomes
    // a&lt;b.
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += L"&quot;"; break;
            case L'\'': out += L"&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string roomPageText(const std::wstring& text) { return plat::text::toGbk(text); }

// Climbs from the focused window through child windows to the first one that is not a child, and
// compares that with the room. A focused edit field inside the room counts; a separate top-level
// window with the focus does not, even if it has a parent. Without a focused window the answer is
// false.
bool roomHoldsForeground(const plat::Window& window) {
    plat::Window* w = plat::Window::fromHandle(plat::Window::focus());
    while (w && w->parent() && (w->style() & plat::ws::Child)) w = w->parent();
    return w == &window;
}

}  // namespace

void SetRoomHtmlConverter(RoomHtmlConverter converter) { roomHtmlConverterSlot() = std::move(converter); }
bool HasRoomHtmlConverter() { return static_cast<bool>(roomHtmlConverterSlot()); }

CUIHandler::CUIHandler(CQvLive* room) : room_(room) { LiveTrace("CUIHandler", "CUIHandler"); }

CUIHandler::~CUIHandler() {
    LiveTrace("CUIHandler", "~CUIHandler");
    if (window_) Destroy();
}

// Input has to be escaped before it comes here. The other way round, the markup inserted here
// would be escaped as well and show up as text. A tab always gives eight spaces, whatever its
// column.
std::wstring CUIHandler::ConvertWhiteSpace(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L' ') {
            out += L"&nbsp;";
        } else if (c == L'\t') {
            for (int i = 0; i < 8; ++i) out += L"&nbsp;";
        } else if (c == L'\n') {
            out += L"<br>";
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring CUIHandler::toHtml(const std::wstring& markup) {
    // The converter takes the room by reference, so it can be used only while there is one.
    // Otherwise the tags themselves become visible text on the page.
    if (roomHtmlConverterSlot() && room_) return roomHtmlConverterSlot()(*room_, markup);
    return escapeRoomPageText(markup);
}

void CUIHandler::send(CRoomMessage& message) {
    // A message without a live window is dropped, not queued, so callers need no check of their
    // own. The message is freed in both cases and counts as used up.
    if (window_ && window_->exists()) window_->link().SendToPage(message.MessageToText());
    message.FreeMessage();
}

void CUIHandler::sendIdOnly(int id) {
    CRoomMessage m;
    m.SetMessageId(id);
    send(m);
}

void CUIHandler::sendOneText(int id, const std::wstring& text) {
    CRoomMessage m;
    m.SetMessageId(id);
    m.AddParamText(roomPageText(text));
    send(m);
}

void CUIHandler::flash() {
    if (!window_ || !window_->exists() || roomHoldsForeground(*window_)) return;
    // The platform flashes until the window is activated.
    window_->flash(true);
}

CLiveDlg* CUIHandler::Create() {
    LiveTrace("CUIHandler", "Create");
    // A second call returns nullptr as a failed one does, not the existing window.
    if (window_) return nullptr;
    window_ = std::make_unique<CLiveDlg>(room_);
    if (!window_->CreateRoomWindow()) {
        // Clearing the pointer lets a later Create try again; otherwise the check above would
        // refuse it.
        window_.reset();
        return nullptr;
    }
    window_->bringToFront();
    return window_.get();
}

void CUIHandler::Destroy() {
    LiveTrace("CUIHandler", "Destroy");
    if (!window_) return;
    if (window_->exists()) {
        // The timer's id is this handler's address, so the timer must end while both the window
        // and the handler are still there.
        window_->killTimer(reinterpret_cast<std::uintptr_t>(this));
        // Detached before the window is destroyed, so that closing down does not work on the room.
        window_->detachRoom();
        window_->destroy();
    }
    // The window may be handling the message that led here (its close
    // button): it is deleted after the current message.
    std::shared_ptr<CLiveDlg> gone(window_.release());
    // The posted function does nothing itself; its captured pointer keeps the window object alive
    // until the dispatcher has dropped the function. window_ was already emptied by release(), so
    // calls made in between find no window.
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([gone] {});
}

void CUIHandler::OnChatStarted() {
    LiveTrace("CUIHandler", "OnChatStarted");
    sendIdOnly(page_ids::kChatStarted);
}

void CUIHandler::OnChatEnded() {
    LiveTrace("CUIHandler", "OnChatEnded");
    sendIdOnly(page_ids::kChatEnded);
}

void CUIHandler::InsertExpertMsg(const std::wstring& time, const std::wstring& markup) {
    LiveTrace("CUIHandler", "InsertExpertMsg");
    // Compared with the raw markup, so the notice must match to the letter; the same words inside
    // a tag do not count. The notice is additional: the page gets the state message first and then
    // the text as an ordinary expert message.
    if (markup == kChatStartedText) OnChatStarted();
    if (markup == kChatEndedText) OnChatEnded();
    CRoomMessage m;
    m.SetMessageId(page_ids::kExpertMessage);
    m.AddParamText(roomPageText(time));
    m.AddParamText(roomPageText(toHtml(markup)));
    send(m);
    flash();
}

void CUIHandler::PageOutput103(const std::wstring& a, const std::wstring& b, const std::wstring& c) {
    LiveTrace("CUIHandler", "PageOutput103");
    CRoomMessage m;
    m.SetMessageId(page_ids::kOutput103);
    m.AddParamText(roomPageText(a));
    m.AddParamText(roomPageText(b));
    m.AddParamText(roomPageText(c));
    send(m);
}

void CUIHandler::AddOutgoingImage(const std::wstring& name, const std::wstring& path) {
    LiveTrace("CUIHandler", "AddOutgoingImage");
    CRoomMessage m;
    m.SetMessageId(page_ids::kOutgoingImage);
    m.AddParamText(roomPageText(name));
    m.AddParamText(roomPageText(path));
    send(m);
}

void CUIHandler::ShowReceivedImage(const std::wstring& elementId, const std::wstring& path) {
    LiveTrace("CUIHandler", "ShowReceivedImage");
    CRoomMessage m;
    m.SetMessageId(page_ids::kReceivedImage);
    m.AddParamText(roomPageText(elementId));
    m.AddParamText(roomPageText(path));
    send(m);
}

void CUIHandler::InsertMessage(const std::wstring& sender, const std::wstring& time, const std::wstring& markup) {
    LiveTrace("CUIHandler", "InsertMessage");
    CRoomMessage m;
    m.SetMessageId(page_ids::kMessage);
    m.AddParamText(roomPageText(sender));
    m.AddParamText(roomPageText(time));
    m.AddParamText(roomPageText(toHtml(markup)));
    send(m);
    flash();
}

void CUIHandler::InsertQuestion(const std::wstring& account, const std::wstring& question) {
    LiveTrace("CUIHandler", "InsertQuestion");
    CRoomMessage m;
    m.SetMessageId(page_ids::kQuestion);
    // Shows only the part before the @: abc@x gives abc. Without an @, find returns npos and
    // substr keeps the whole account.
    m.AddParamText(roomPageText(account.substr(0, account.find(L'@'))));
    // Escaping comes first, then the white space: "a < b" becomes a&nbsp;&lt;&nbsp;b.
    m.AddParamText(roomPageText(ConvertWhiteSpace(escapeRoomPageText(question))));
    send(m);
}

void CUIHandler::InsertAnswer(const std::wstring& answer, bool delayed) {
    LiveTrace("CUIHandler", "InsertAnswer");
    CRoomMessage m;
    m.SetMessageId(page_ids::kAnswer);
    m.AddParamText(roomPageText(ConvertWhiteSpace(escapeRoomPageText(answer))));
    m.AddParamBool(delayed);
    send(m);
}

void CUIHandler::OnExpertEnter() {
    LiveTrace("CUIHandler", "OnExpertEnter");
    sendIdOnly(page_ids::kExpertEnter);
}

void CUIHandler::OnExpertLeave() {
    LiveTrace("CUIHandler", "OnExpertLeave");
    sendIdOnly(page_ids::kExpertLeave);
}

void CUIHandler::PageOutput137(const std::wstring& text) {
    LiveTrace("CUIHandler", "PageOutput137");
    sendOneText(137, text);
}

void CUIHandler::PageOutput138(const std::wstring& text) {
    LiveTrace("CUIHandler", "PageOutput138");
    sendOneText(138, text);
}

void CUIHandler::PageOutput139() {
    LiveTrace("CUIHandler", "PageOutput139");
    sendIdOnly(139);
}

void CUIHandler::PageOutput140() {
    LiveTrace("CUIHandler", "PageOutput140");
    sendIdOnly(140);
}

void CUIHandler::SetEntered(int flag, int) {
    LiveTrace("CUIHandler", "SetEntered");
    // Room and window learn the flag before the page does, so whatever the page triggers in answer
    // already sees the new value.
    if (room_) room_->entered = flag;
    if (window_) window_->setEntered(flag);
    CRoomMessage m;
    m.SetMessageId(page_ids::kEntered);
    m.AddParamInt(flag);
    send(m);
    // The page starts from the built-in figures, not the last stored ones.
    CRoomMessage figures;
    // Uses the same id and the same four positions as ShowShareList, so the empty first parameter
    // has to stay for the others to keep their places.
    figures.SetMessageId(page_ids::kStockFigures);
    figures.AddParamText("");
    figures.AddParamText(roomPageText(L"上证指数"));
    figures.AddParamText("2318");
    figures.AddParamText("1");
    send(figures);
}

void CUIHandler::ShowStockList(const std::wstring& list) {
    LiveTrace("CUIHandler", "ShowStockList");
    sendOneText(page_ids::kStockList, list);
}

// Live lists pass their chart value straight to the page, and so do delayed ones once the timer
// has fired. Delayed lists before that send a code instead: chart "0" gives "2" now and "4" from
// the timer, any other chart gives "3" and then "5".
void CUIHandler::ShowShareList(const std::wstring& code, const std::wstring& identifier, const std::wstring& chart,
                               bool delayed) {
    LiveTrace("CUIHandler", "ShowShareList");
    CRoomMessage m;
    m.SetMessageId(page_ids::kStockFigures);
    m.AddParamText("");
    m.AddParamText(roomPageText(code));
    m.AddParamText(roomPageText(identifier));
    if (!delayed || replayed_ != 0) {
        m.AddParamText(roomPageText(chart));
        send(m);
        return;
    }
    // History: the figures of each delayed share list now, and the last ones
    // again once the replay has been quiet for three seconds.
    lastCode_ = code;
    // Each delayed list overwrites the stored one, so the timer repeats only the newest.
    lastIdentifier_ = identifier;
    lastChart_ = chart;
    m.AddParamText(chart == L"0" ? "2" : "3");
    send(m);
    // The same id is used each time, so another list starts the wait afresh: lists at 0 and 2
    // seconds lead to one repeat at about 5 seconds.
    if (window_ && window_->exists()) window_->setTimer(reinterpret_cast<std::uintptr_t>(this), kStockFiguresDelayMs);
}

void CUIHandler::OnStockFiguresTimer() {
    LiveTrace("CUIHandler", "OnTimer");
    // From now on a delayed list takes the direct path in ShowShareList and no longer sets the
    // timer.
    replayed_ = 1;
    CRoomMessage m;
    m.SetMessageId(page_ids::kStockFigures);
    m.AddParamText("");
    m.AddParamText(roomPageText(lastCode_));
    m.AddParamText(roomPageText(lastIdentifier_));
    m.AddParamText(lastChart_ == L"0" ? "4" : "5");
    send(m);
    // The timer would go on firing, so it is stopped after this single repeat.
    if (window_ && window_->exists()) window_->killTimer(reinterpret_cast<std::uintptr_t>(this));
}

// The second argument has no effect on what the page receives.
void CUIHandler::ShowFormula(const std::wstring& code, bool) {
    LiveTrace("CUIHandler", "ShowFormula");
    sendOneText(page_ids::kFormula, code);
}

void CUIHandler::ShowAudienceNumber(const std::wstring& reply) {
    LiveTrace("CUIHandler", "ShowAudienceNumber");
    sendOneText(page_ids::kAudience, reply);
}

void CUIHandler::ShowExpertIcon(const std::wstring& path) {
    LiveTrace("CUIHandler", "ShowExpertIcon");
    sendOneText(page_ids::kExpertIcon, path);
}

void CUIHandler::PageOutput145() {
    LiveTrace("CUIHandler", "PageOutput145");
    sendIdOnly(145);
}

void CUIHandler::OnOperatorChanged() {
    LiveTrace("CUIHandler", "OnOperatorChanged");
    sendIdOnly(page_ids::kOperatorChanged);
}
