/*
 * Shows a room's page in a window inside the holder, or over it when the holder belongs to another
 * program, and feeds the page the room's packets. A packet comes in by WM_COPYDATA, is unwrapped,
 * turned into a script call and run; until an accepted load report sets ready_ it waits in queue_.
 * Load and error reports go the other way, posted to the holder. Create has to run first, because
 * it makes the window and then the browser that the message handling works on. The manager at the
 * end owns the rooms and finds them by address.
 */
#include "app/room_view.h"

#include "app/host_messages.h"
#include "core/live_room.h"
#include "text/text.h"
#include "ui/ipc.h"

namespace browserhost {

CRoomView::CRoomView(HostContext& context) : context_(context), handler_(context, 0) {}

CRoomView::~CRoomView() {
    // The browser was created inside this window, so it goes before the window does.
    browser_.reset();
    destroy();
}

bool CRoomView::Create(plat::Handle holder, const std::wstring& url) {
    holder_ = holder;
    url_ = url;
    urlName_ = RoomNameFromUrl(plat::text::toGbk(url));
    hostLog("[>>] RoomView:: " + plat::text::toGbk(url));
    // Null when the holder is not a window of this program; this decides between a child window
    // and a free one placed over the holder.
    plat::Window* local = plat::Window::fromHandle(holder);
    setClassName(L"Room");
    bool ok;
    if (local) {
        const plat::Rect c = local->clientRect();
        ok = create(local, plat::Rect{c.left + 30, c.top + 30, c.right - 30, c.bottom - 30},
                    plat::ws::Child | plat::ws::Visible, L"window");
    } else if (holder && plat::isWindow(holder)) {
        // A holder in another program: a frameless window of ours, shown
        // over the holder once the holder's program placed it.
        ok = create(nullptr, plat::Rect::fromSize(30, 30, 640, 480), plat::ws::Frameless | plat::ws::Tool, L"window");
        if (ok) {
            // The window was created without a parent, so the link to its holder is entered here
            // by hand.
            context_.outsideParents[handle()] = holder;
            follower_.start(*this, holder);
        }
    } else {
        return false;  // no window to hold the room
    }
    if (!ok) return false;
    // The handle exists only after create succeeded, and handler_ gets it before the browser that
    // uses handler_ is made.
    handler_.SetHostWindow(handle());
    browser_ = std::make_unique<PageBrowser>(handler_, false);
    return browser_->createIn(*this, clientRect(), url);
}

void CRoomView::run(const std::string& packet) {
    if (auto script = RoomScriptForPacket(packet); script && browser_) browser_->runScript(plat::text::fromGbk(*script));
}

void CRoomView::packet(const plat::CopyDataStruct& data) {
    if (titleName_.empty() && holder_) {
        // The holder's title, asked of its own program when it lives in
        // another one.
        plat::Window* h = plat::Window::fromHandle(holder_);
        const std::wstring title = h ? h->caption() : plat::ipc::windowText(holder_);
        if (auto name = RoomNameFromTitle(title.substr(0, 259))) {
            titleName_ = *name;
            hostLog("[>>] RoomName=" + plat::text::toGbk(titleName_));
        }
    }
    // The length comes from cbData, so the text needs no ending NUL; it is copied because the
    // sender's data are valid only during the message.
    const std::string text(static_cast<const char*>(data.lpData), data.cbData);
    const std::string inner = ExtractPacket(text);
    if (inner.empty()) return;
    if (ready_) {
        run(inner);
        return;
    }
    hostLog("[>>] RoomProc::WM_COPYDATA, push to tail, " + inner);
    queue_.push_back(inner);
}

void CRoomView::loaded(const plat::Message& m) {
    hostLog("[>>] RoomProc, QV_3WLOADFANISH");
    // Passed on before the checks below, so the holder also hears of loads that do not run
    // RoomReady.
    postTo(context_.parentOf(handle()), m.id, m.wparam, m.lparam);
    if (restore_) return;
    const std::time_t now = context_.now();
    // A further load within ten seconds is not announced again: with lastReady_ 100, a report at
    // 110 is dropped and one at 111 counts.
    if (now <= lastReady_ + 10) return;
    lastReady_ = now;
    if (browser_) browser_->runScript(L"RoomReady();");
    ready_ = true;
    hostLog("[>>] RoomProc, RoomReady");
    // RoomReady was handed over first, and the oldest packet goes first, so the page gets the held
    // packets in the order of their arrival.
    while (!queue_.empty()) {
        // run gets a reference into the queue, so the entry may be popped only afterwards.
        run(queue_.front());
        queue_.pop_front();
    }
}

plat::LResult CRoomView::handleMessage(plat::Message& m) {
    // The handler sees each message first; what it takes goes no further.
    if (handler_.handleNotify(m)) return 0;
    const plat::Handle parent = context_.parentOf(handle());
    switch (m.id) {
        case plat::WM_SIZE:
            hostLog("[>>] RoomProc, WM_SIZE");
            if (browser_ && browser_->exists()) browser_->move(clientRect());
            break;
        case plat::WM_PAINT: return 0;
        case plat::WM_CLOSE:
            hostLog("[>>] RoomProc::WM_CLOSE");
            hostLog("[>>] RoomProc::WM_CLOSE, RoomName=" + plat::text::toGbk(titleName_));
            break;
        case plat::WM_COPYDATA:
            if (m.lparam) packet(*reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            return 0;
        case QV_3WROOMRESTORE:
            hostLog("[>>] 需恢复数据");
            restore_ = true;
            return 0;
        case QV_3WINITFANISH:
            hostLog("[>>] RoomProc, QV_3WINITFANISH");
            // The holder learns from the report which window is its view.
            postTo(parent, m.id, static_cast<plat::WParam>(handle()), m.lparam);
            return 0;
        case QV_3WMOVEWINDOW: {
            // A holder in another program places the view (screen
            // coordinates: x, y in wparam, width, height in lparam).
            if (plat::Window::fromHandle(holder_) != nullptr) return 0;
            const auto lp = static_cast<std::uintptr_t>(m.lparam);
            const plat::Rect where =
                plat::Rect::fromSize(plat::loWord(m.wparam), plat::hiWord(m.wparam), plat::loWord(lp), plat::hiWord(lp));
            move(where, false);
            // The follower learns the new place too, so that it knows where the holder's program
            // put the view.
            follower_.placed(where);
            if (browser_ && browser_->exists()) browser_->move(clientRect());
            return 0;
        }
        case plat::ipc::WM_WATCHEDWINDOW:
            follower_.changed(plat::ipc::watchedWindowState(m.wparam, static_cast<plat::LParam>(m.lparam)));
            if (browser_ && browser_->exists()) browser_->move(clientRect());
            return 0;
        case plat::WM_SHOWWINDOW:
            if (!plat::Window::fromHandle(holder_)) follower_.shownOrHidden(m.wparam != 0);
            break;
        case QV_3WSETFOCUS:
            hostLog("[>>] RoomProc, QV_3WSETFOCUS");
            if (browser_) browser_->setFocus();
            return 0;
        case WM_3WLOADFANISH: loaded(m); return 0;
        case WM_3WLOADFANISHFORIM:
            hostLog("[>>] RoomProc, WM_3WLOADFANISHFORIM");
            postTo(parent, m.id, m.wparam, m.lparam);
            return 0;
        case QV_3WLOADERROR:
            postTo(parent, m.id, m.wparam, m.lparam);
            if (browser_) browser_->showErrorPage();
            return 0;
        case QV_3WENABLE_KEYBOARD: hostLog("[>>] RoomProc, QV_3WENABLE_KEYBOARD"); return 0;
        case QV_3WCHECK_STATE: hostLog("[>>] RoomProc, QV_3WCHECK_STATE"); return 0;
        case QV_3WENABLE_FOCUS:
            hostLog("[>>] RoomProc, WM_3WENABLE_FOCUS");
            if (m.lparam == 0) postTo(parent, QV_3WSETFOCUS);
            return 0;
        default: break;
    }
    return Window::handleMessage(m);
}

CRoomView* CRoomManager::OpenRoom(HostContext& context, const std::wstring& url, plat::Handle holder) {
    std::lock_guard<std::mutex> guard(lock_);
    all_.push_back(std::make_unique<CRoomView>(context));
    // The pointer stays good when all_ grows, since the vector moves only the owning pointers and
    // not the rooms; the manager keeps ownership.
    CRoomView* room = all_.back().get();
    map_.emplace(url, room);
    room->Create(holder, url);
    return room;
}

CRoomView* CRoomManager::byUrl(const std::wstring& url) {
    const auto it = map_.find(url);
    return it == map_.end() ? nullptr : it->second;
}

}  // namespace browserhost
