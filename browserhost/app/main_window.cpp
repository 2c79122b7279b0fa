/*
 * Runs the host's main window as a message hub between the parent program, the page view and the
 * popup, room and floating pages. createMain makes the window, either following a parent or
 * standing alone with a menu, and opens the first page. From then on handleMessage answers window
 * messages itself, passes page reports on to the parent, or hands typed text requests to copyData.
 * The current view in the shared context is what resizing, focus, scripts and closing act on, and
 * it is checked for null before use. Closing goes through closeRequest when the page may still be
 * loading, and ends in WM_DESTROY, which calls onDestroyed.
 */
#include "app/main_window.h"

#include "app/host_messages.h"
#include "app/live_library.h"
#include "app/main_menu.h"
#include "core/launch_text.h"
#include "core/script_text.h"
#include "process_msg.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/ipc.h"
#include "ui/program_messages.h"

namespace browserhost {

namespace {

// Keeps empty fields and returns at least one field even for empty text: "a##b" gives "a", "" and
// "b". A '#' cannot be part of a field, so callers check the count before they index.
std::vector<std::wstring> splitHash(const std::wstring& text) {
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L'#', start);
        fields.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return fields;
        start = end + 1;
    }
}

// A number read leniently: leading digits (with a sign), else 0.
int lenient(const std::wstring& field) {
    // std::stoi throws when there are no leading digits or the number does not fit an int, and
    // both become 0; "12px" gives 12.
    try {
        return std::stoi(field);
    } catch (...) {
        return 0;
    }
}

}  // namespace

MainWindow::MainWindow(HostContext& context) : context_(context) {}

MainWindow::~MainWindow() { destroy(); }

bool MainWindow::createMain() {
    // Other programs find the window by this class name and title.
    setClassName(L"Qv3W");
    const bool hidden = context_.pageMode == kPageModeHidden;
    bool ok;
    if (context_.parent) {
        // The parent lives in another program: a frameless window it places
        // and that stays over it.
        ok = create(nullptr, plat::Rect::fromSize(0, 0, 1, 1), plat::ws::Frameless | plat::ws::Tool, L"Qv3W");
        if (ok) {
            // Recorded because the window has no local parent: HostContext::parentOf finds the
            // outside one through this entry.
            context_.outsideParents[handle()] = context_.parent;
            // Set before the following starts, so that in the hidden page mode no report about the
            // holder can show the window.
            holder_.hold(hidden);
            if (!holder_.start(*this, context_.parent)) hostLog("[>>] the parent window cannot be followed");
        }
    } else {
        ok = create(nullptr, plat::Rect::fromSize(100, 100, 1024, 768), 0, L"Qv3W");
        if (ok) menuHeight_ = installMainMenu(*this);
    }
    if (!ok) return false;
    context_.mainWindow = handle();
    hostLog("[>>] WndProc(WM_CREATE), HWND=" + std::to_string(handle()));
    OpenPageInView(context_, views_, context_.launch.firstUrl(), *this);
    if (menuHeight_ > 0) postTo(handle(), plat::WM_SIZE);  // the page goes below the menu bar
    // Over a parent, the window shows once the parent's program placed it.
    if (!hidden && !context_.parent) show();
    return true;
}

PageBrowser* MainWindow::currentBrowser() {
    return context_.currentView ? context_.currentView->browser() : nullptr;
}

plat::LResult MainWindow::handleMessage(plat::Message& m) {
    const plat::Handle parent = context_.parent;
    switch (m.id) {
        case plat::WM_SIZE:
            if (menuHeight_ > 0) resizeMainMenu(*this);
            // A minimised or zero-width window leaves the page at its last size.
            if (!isMinimized() && context_.currentView && clientRect().width() > 0) {
                const plat::Rect area = clientRect();
                // The page takes what the menu bar leaves: a client area of 1024 x 768 with a bar
                // 25 high puts it at y = 25 with height 743. Over a parent, menuHeight_ stays 0
                // and the page fills the window.
                context_.currentView->move(plat::Rect::fromSize(0, menuHeight_, area.width(), area.height() - menuHeight_), false);
                if (PageBrowser* b = currentBrowser()) b->move(context_.currentView->clientRect(), false);
            }
            return 0;
        case plat::WM_SETFOCUS:
            if (PageBrowser* b = currentBrowser()) postTo(b->handle(), plat::WM_SETFOCUS, m.wparam, 0);
            return 0;
        // lparam carries the address of a std::wstring, which must live until this has run. With a
        // null one the caption stays, but the parent is still told of a title change.
        case plat::WM_SETTEXT:
            // From the page view: the page's title.
            if (m.lparam) setCaption(*reinterpret_cast<const std::wstring*>(m.lparam));
            postTo(parent, QV_3WTITLECHANGED);
            return 1;
        case plat::WM_PAINT: return 0;
        case plat::WM_CLOSE:
            hostLog("[>>] WndProc::WM_CLOSE");
            // Set before the window is destroyed, so code that reads the shared context during the
            // teardown can tell that the host is closing.
            context_.closing = true;
            if (context_.live) context_.live->FreeLiveLibrary();
            destroy();
            return 0;
        case plat::WM_DESTROY:
            hostLog("[>>] WndProc::WM_DESTROY");
            if (onDestroyed) onDestroyed();
            return 0;
        case plat::WM_COMMAND:
            // The commands of the top-level window: about and quit.
            if (plat::loWord(m.wparam) == kCommandAbout) {
                plat::messageBox(handle(), L"Qv3W，1.0 版", L"关于 Qv3W", plat::MB_OK | plat::MB_ICONINFORMATION);
                return 0;
            }
            if (plat::loWord(m.wparam) == kCommandExit) {
                destroy();
                return 0;
            }
            break;
        case plat::WM_COPYDATA:
            if (m.lparam) copyData(*reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            return 0;
        case QV_3WINITFANISH:
            // The parent learns from the ready report which window to place
            // and to send its requests to.
            postTo(parent, m.id, static_cast<plat::WParam>(handle()), m.lparam);
            return 0;
        case WM_3WLOADFANISH:
        case WM_3WLOADFANISHFORIM: postTo(parent, m.id, m.wparam, m.lparam); return 0;
        case QV_3WSETFOCUS:
            if (PageBrowser* b = currentBrowser()) b->setFocus();
            return 0;
        case QV_3W9091: closeRequest(); return 0;
        // The hidden page mode closes itself; in the other modes the request goes to the parent,
        // and the window stays open until it is told to close.
        case QV_3WCLOSEREQUEST:
            if (context_.pageMode == kPageModeHidden)
                postTo(handle(), plat::WM_CLOSE);
            else
                postTo(parent, m.id, m.wparam, m.lparam);
            return 0;
        case QV_3WLOADERROR:
            postTo(parent, m.id, m.wparam, m.lparam);
            if (PageBrowser* b = currentBrowser())
                b->showErrorPage();
            return 0;
        case QV_3WENABLE_KEYBOARD: context_.keyboardFlag = m.lparam != 0; return 0;
        case QV_3WCHECK_STATE:
            // Goes one level up, to the parent's own parent, with the parent's handle in lparam to
            // say which window is meant.
            postTo(context_.parentOf(parent), m.id, 0, static_cast<plat::LParam>(parent));
            return 0;
        // wparam packs x in its low 16 bits and y in the next 16, lparam packs width and height
        // the same way: an lparam of 0x01E00280 means 640 wide and 480 high.
        case QV_3WMOVEWINDOW: {
            const auto lo = [](std::uint64_t v) { return static_cast<int>(v & 0xFFFF); };
            const auto hi = [](std::uint64_t v) { return static_cast<int>((v >> 16) & 0xFFFF); };
            const auto lp = static_cast<std::uint64_t>(m.lparam);
            const plat::Rect where = plat::Rect::fromSize(lo(m.wparam), hi(m.wparam), lo(lp), hi(lp));
            move(where, false);
            // Comes after the move because the follower may correct it at once: it cuts the
            // rectangle to the holder and shows or hides the window.
            holder_.placed(where);
            postTo(handle(), plat::WM_SIZE);
            return 0;
        }
        case plat::ipc::WM_WATCHEDWINDOW:
            holder_.changed(plat::ipc::watchedWindowState(m.wparam, static_cast<plat::LParam>(m.lparam)));
            return 0;
        case plat::WM_SHOWWINDOW:
            // Tells the follower of outside show and hide calls; it ignores those it makes itself.
            // The break lets the base class handle the message as well.
            if (parent) holder_.shownOrHidden(m.wparam != 0);
            break;
        case QV_3WLOGINERROR:
            plat::messageBox(handle(), L"用户名或密码错误，请重新输入！", kDialogCaption, plat::MB_OK);
            return 0;
        case QV_3WENABLE_FOCUS:
            context_.focusFlag = m.lparam != 0;
            // Giving up the focus flag also asks the parent to take the focus; setting the flag
            // sends nothing.
            if (m.lparam == 0) postTo(parent, QV_3WSETFOCUS);
            return 0;
        case QV_3WGETDATA:
            if (PageBrowser* b = currentBrowser()) b->runScript(L"getData();");
            return 0;
        case QV_3W_UICLOSE:
            // A tree view holding the page is not closed by it.
            if (plat::ipc::windowClassName(parent) == L"SysTreeView32") return 0;
            hostLog("[>>] QV_3W_UICLOSE");
            postTo(parent, plat::WM_CLOSE);
            return 0;
        case QV_3W_SHOW_FORMULA_DLG: formulaDialog(); return 0;
        case QV_3WFORMULA_REQUEST:
            hostLog("[>>] WndProc::47100");
            // Posted rather than called, so this message is finished before the dialog opens.
            postTo(handle(), QV_3W_SHOW_FORMULA_DLG);
            return 0;
        // Swallowed here, as is the quiet range under default, so these numbers do not reach the
        // base class.
        case kQuietMessage:
        case UM_SENDTOIM: return 0;
        default:
            if (m.id >= kQuietMessagesFirst && m.id <= kQuietMessagesLast) return 0;
            break;
    }
    return Window::handleMessage(m);
}

void MainWindow::copyData(const plat::CopyDataStruct& data) {
    CRecvProcessMsg text(&data);
    if (!text.justdoit()) return;
    const std::wstring& context = text.getcontext();
    switch (text.gettype()) {
        case kRequestOpenUrl:
            context_.focusFlag = false;
            // A blank page is loaded into the current browser; other addresses go through
            // OpenPageInView, which gets the list of views.
            if (context == L"about:blank") {
                if (PageBrowser* b = currentBrowser()) b->navigate(L"about:blank");
                return;
            }
            hostLog("[>>] CHANGEURL: " + plat::text::toGbk(context));
            OpenPageInView(context_, views_, context, *this);
            return;
        case kRequestPopupPage: {
            const auto reverse = strictDecimal(text.getreserve()).value_or(0);
            const auto f = splitHash(context);
            if (f.size() < 6) return;
            PopupPageRequest r;
            r.url = f[0];
            r.title = f[1];
            r.reload = lenient(f[2]) == 1;
            r.width = lenient(f[3]);
            r.height = lenient(f[4]);
            r.kind = lenient(f[5]);
            // The opener counts only with a nonzero reserve text and exactly seven fields;
            // otherwise the request keeps its default. Text that is not a strict decimal gives 0.
            if (reverse != 0 && f.size() == 7) r.opener = static_cast<int>(strictDecimal(f[6]).value_or(0));
            popups_.ShowPage(context_, r);
            return;
        }
        case kRequestRoom: {
            const auto f = splitHash(context);
            // f[0] exists even for empty text, since splitHash returns at least one field; a
            // holder that is not a strict decimal becomes 0.
            const plat::Handle holder = static_cast<plat::Handle>(strictDecimal(f[0]).value_or(0));
            rooms_.OpenRoom(context_, f.size() > 1 ? f[1] : std::wstring(), holder);
            return;
        }
        case kRequestFloatingPage: {
            const auto f = splitHash(context);
            if (f.size() < 6) return;
            const auto x = strictDecimal(f[2]), y = strictDecimal(f[3]), w = strictDecimal(f[4]), h = strictDecimal(f[5]);
            // Tests whether each number could be read, not its value, so a position of 0 is
            // accepted while one unreadable field drops the whole request.
            if (!x || !y || !w || !h) return;
            floating_.SetRequest(f[0], f[1], static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*w),
                                 static_cast<int>(*h));
            floating_.Show(context_, *this);
            return;
        }
        default: return;
    }
}

// Chooses between three cases: a loading page is hidden and stopped or closed, a view without a
// browser is only hidden and marked, and a page at rest gets WM_CLOSE at once.
void MainWindow::closeRequest() {
    hostLog("[>>] WndProc::QV_3W9091");
    ChildView* view = context_.currentView;
    if (view && view->handler().isLoading()) {
        // The hold comes before hide, or the next report about the holder could show the window
        // again in the middle of closing.
        holder_.hold(true);
        hide();
        // When MarkClosing returns true, only the load is stopped and no WM_CLOSE is posted here;
        // when it returns false, nothing is left to wait for and the close is posted directly.
        if (view->handler().MarkClosing()) {
            if (PageBrowser* b = view->browser()) b->stop();
        } else {
            postTo(handle(), plat::WM_CLOSE);
        }
        return;
    }
    if (!view || !view->browser()) {
        holder_.hold(true);
        hide();
        if (view) view->handler().MarkClosing();
        return;
    }
    postTo(handle(), plat::WM_CLOSE);
}

void MainWindow::formulaDialog() {
    hostLog("[>>] WndProc::QV_3W_SHOW_FORMULA_DLG");
    const FormulaDialogResult r = formula_.show(context_.programFolder);
    const std::string path = plat::text::toGbk(r.path);
    hostLog("[>>] SetCloudSavedFileName, ret=" + std::to_string(r.saved ? 1 : 0) + ", filepath=" + path +
            ", isMainIndex=" + std::to_string(r.isMainIndex ? 1 : 0));
    // The path goes into the script as text of the page, not as GBK bytes.
    const std::string script = "SetCloudSavedFileName(" + std::string(r.saved ? "1" : "0") + "," +
                               QuoteJsString(plat::text::toUtf8(r.path)) + "," + (r.isMainIndex ? "1" : "0") + "," +
                               std::to_string(r.value) + ");";
    // Runs even when nothing was saved, so the page gets an answer in each case: a missing library
    // gives 0, an empty path, 0 and 0.
    if (PageBrowser* b = currentBrowser()) b->runScript(plat::text::fromUtf8(script));
}

}  // namespace browserhost
