/*
 * Wires a web view to the host. The constructor sets the profile, the page script and the handlers
 * before createIn makes the window and loads the first address, so they already apply to the first
 * page. A page call leaves the script through window.prompt and reaches answerPageCall, which
 * handles the focus report itself and hands other calls to ExecuteNative with the Natives object;
 * the JSON answer goes back to the waiting script. Input messages take another path: handleMessage
 * asks decidePageInput what the parent gets and whether the web view sees the message at all.
 */
#include "app/page_browser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/desktop_services.h"
#include "app/engine_switches.h"
#include "app/host_messages.h"
#include "core/natives.h"
#include "core/page_input.h"
#include "core/startup_values.h"
#include "text/text.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/input.h"

namespace browserhost {

namespace {

// The script below spells this name out, while BuildBridgeScript gets it from here, so both have
// to change together.
constexpr char kCallFunction[] = "__qvNativeCall";
// Also spelled out in the script; answerPageCall compares against it.
constexpr char kFocusCall[] = "__focus";

// Joins the call function and focus report with the bridge wrappers, which reach the host through
// kCallFunction.
std::string buildPageScript() {
    // The first test keeps a second run in the same window from adding the listeners twice. The
    // call blocks in prompt until the host answers; an "e" in the answer becomes a thrown Error,
    // and no answer counts as "{}". The focusout report waits for a zero timeout because the
    // document's active element has not yet moved on while that event runs. Errors of a report are
    // dropped, so they never reach the page.
    std::string s =
        "(function () {"
        " if (window.__qvNativeCall) return;"
        " var marker = '\\u0001plat-sync-call\\u0001';"
        " var call = function (name, args) {"
        "  var answer = JSON.parse(window.prompt(marker + JSON.stringify([name, args])) || '{}');"
        "  if (answer.hasOwnProperty('e')) throw new Error(answer.e);"
        "  return answer.r;"
        " };"
        " Object.defineProperty(window, '__qvNativeCall', {value: call});"
        " var editable = function (e) {"
        "  if (!e) return false;"
        "  if (e.isContentEditable) return true;"
        "  var tag = (e.tagName || '').toLowerCase();"
        "  if (tag === 'textarea') return !e.readOnly && !e.disabled;"
        "  if (tag !== 'input') return false;"
        "  var t = (e.type || 'text').toLowerCase();"
        "  return ['button','checkbox','radio','submit','reset','image','file','hidden','range','color'].indexOf(t) < 0"
        "   && !e.readOnly && !e.disabled;"
        " };"
        " var report = function () { try { call('__focus', [editable(document.activeElement)]); } catch (x) {} };"
        " document.addEventListener('focusin', report, true);"
        " document.addEventListener('focusout', function () { setTimeout(report, 0); }, true);"
        "})();";
    s += BuildBridgeScript(kCallFunction);
    return s;
}

// Turns an outcome into what the script's call function expects: a failure with text "x" gives
// {"e":"x"}, a result 5 gives {"r":5}, and a call without a result gives {}, which the script
// returns as undefined.
std::string answerJson(const NativeOutcome& out) {
    QJsonObject answer;
    if (out.status == NativeOutcome::Status::Failed)
        answer.insert(QStringLiteral("e"), QString::fromStdString(out.exception));
    else if (out.result)
        answer.insert(QStringLiteral("r"), *out.result);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid and each browser gets the same text.
const std::string& pageScript() {
    static const std::string script = buildPageScript();
    return script;
}

// The page object's view of the host.
class PageBrowser::Natives : public NativeHost {
public:
    // Holds only a reference: the browser owns this object through natives_, so the reference does
    // not outlive its target.
    explicit Natives(PageBrowser& b) : b_(b) {}
    // A direct call, not a posted message: the handler has returned before the page's script gets
    // its answer.
    void sendToHost(const ProcessMessage& message) override { b_.handler_.OnProcessMessageReceived(b_, message); }
    std::int32_t browserId() const override { return b_.browserId(); }
    void setClipboardText(const std::wstring& text) override { plat::clipboard::setText(text); }
    std::wstring clipboardText() override { return plat::clipboard::text(); }
    // The text passed in is ignored; what gets copied is the browser's own selection.
    void copySelection(const std::wstring&) override { b_.copySelection(); }
    void openExternal(const std::wstring& url) override { openWithDesktop(url); }
    void runInMainFrame(const std::wstring& script) override { b_.runScript(script); }
    std::filesystem::path sysFolder() const override { return b_.handler_.context().sysFolder(); }
    // The list belongs to the context, so browsers with the same context work on one list.
    LoginList& loginList() override { return b_.handler_.context().logins; }
    void log(const std::string& line) override { hostLog(line); }

private:
    PageBrowser& b_;
};

// The handler is kept by reference and is still called from the destructor, so it must outlive the
// browser. Natives only stores the reference to this object here and calls nothing on it.
PageBrowser::PageBrowser(ClientHandler& handler, bool hookInput)
    : handler_(handler), hookInput_(hookInput), natives_(new Natives(*this)) {
    HostContext& c = handler_.context();
    setStorage(c.storageName, c.cacheFolder);
    // The second value is a language list: the host's locale first, then general Chinese with the
    // lower weight 0.9.
    setProfileOptions({std::string(kUserAgent), std::string(kPageLocale) + ",zh;q=0.9"});
    addScript(pageScript(), true);
    applyBrowserSwitches(*this, c.switches);
    // Pages never show a context menu.
    setContextMenuEnabled(false);
    // Windows a page opens by script get a window of their own.
    setNewWindowHandler([this]() -> plat::WebView* { return openScriptWindow(handler_.context()); });
    setSyncCallHandler([this](const std::string& request) { return answerPageCall(request); });
    setDialogHandler([this](const plat::WebDialog& d) -> std::optional<plat::WebDialogAnswer> {
        // Owned by the browser's host window.
        const plat::Handle owner = handler_.hostWindow();
        // An alert has a single outcome, so the way the box was closed is not looked at.
        if (d.kind == plat::WebDialogKind::Alert) {
            plat::messageBox(owner, d.text, kDialogCaption, plat::MB_OK | plat::MB_ICONWARNING);
            return plat::WebDialogAnswer{true, {}};
        }
        // Asked with Yes and No; anything but Yes comes back to the page as false.
        if (d.kind == plat::WebDialogKind::Confirm) {
            const int answer = plat::messageBox(owner, d.text, kDialogCaption, plat::MB_YESNO | plat::MB_ICONQUESTION);
            return plat::WebDialogAnswer{answer == plat::IDYES, {}};
        }
        return std::nullopt;  // the engine's own prompt
    });
    setConsoleHandler([this](const plat::WebConsoleLine& l) { handler_.consoleLine(l.message, l.source, l.line); });
    setDownloadHandler([this](const std::wstring& suggested) -> std::optional<std::filesystem::path> {
        // Only the name's last part: a suggestion cannot lead the file out
        // of the chosen folder.
        std::wstring name = suggested.substr(suggested.find_last_of(L"/\\") == std::wstring::npos
                                                 ? 0
                                                 : suggested.find_last_of(L"/\\") + 1);
        // A suggestion "a/b.txt" has become "b.txt" by now, but "a/" leaves an empty name and
        // "a/.." leaves "..", neither of which names a file.
        if (name.empty() || name == L"." || name == L"..") name = L"download";
        plat::FileChooserInfo info;
        info.kind = plat::FileChooserInfo::Kind::Save;
        info.owner = handler_.hostWindow();
        info.initial = documentsFolder() / name;
        const auto chosen = plat::chooseFiles(info);
        // An empty choice means the user gave up the dialog, so no path is returned.
        if (chosen.empty()) return std::nullopt;
        return chosen.front();
    });
    // Pages may always ask for the position, as every page of the host could.
    setPermissionHandler([](plat::WebPermission p, const std::wstring&) { return p == plat::WebPermission::Geolocation; });
    setQuotaHandler([](const std::wstring&, std::int64_t bytes) { return pageQuotaGranted(bytes); });
    // A frame inside the page that fails is reported as the page is.
    reportSubFrameErrors(true);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test, and a case-sensitive one. Other addresses return false and are not given to the
    // desktop here.
    setExternalSchemeHandler([](const std::wstring& url) {
        if (url.rfind(L"spotify:", 0) != 0) return false;
        openWithDesktop(url);
        return true;
    });
}

// The handler is told first, while the view and its browser still exist; only then is the window
// destroyed.
PageBrowser::~PageBrowser() {
    handler_.OnBeforeClose(*this);
    destroy();
}

// The handler learns of the browser before the first navigation, so it knows it when load reports
// arrive. True means that loading was started, not that the page arrived; after a failed create
// the handler is not told of a new browser.
bool PageBrowser::createIn(plat::Window& hostWindow, const plat::Rect& rect, const std::wstring& url) {
    if (!create(hostWindow, 1, rect)) return false;
    handler_.OnAfterCreated(*this);
    navigate(url);
    return true;
}

void PageBrowser::showErrorPage() {
    const std::filesystem::path file = handler_.context().sysFolder() / "login" / "error.html";
    // With the error code, a file system error counts as a missing file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    const std::wstring page = L"file://" + file.wstring();
    if (url() != page) navigate(page);
}

// A focus report, for example, arrives as ["__focus",[true]]. Text that is not a JSON array gives
// an empty name and no arguments, and still goes to ExecuteNative.
std::string PageBrowser::answerPageCall(const std::string& request) {
    const QJsonArray call = QJsonDocument::fromJson(QByteArray::fromStdString(request)).array();
    const std::string name = call.at(0).toString().toStdString();
    const QJsonArray arguments = call.at(1).toArray();
    if (name == kFocusCall) {
        // The delegate may return no message, and then nothing is sent on. The script gets "{}"
        // either way, since it expects no result.
        if (auto message = handler_.renderDelegate().OnFocusedNodeChanged(arguments.at(0).toBool()))
            handler_.OnProcessMessageReceived(*this, *message);
        return "{}";
    }
    return answerJson(ExecuteNative(name, arguments, *natives_));
}

plat::LResult PageBrowser::handleMessage(plat::Message& m) {
    // Without the hook, input goes straight to the web view and the parent hears nothing from
    // here.
    if (!hookInput_) return WebView::handleMessage(m);
    HostContext& c = handler_.context();
    // Taken afresh for each message, so a changed mode or flag counts from the next input on.
    const PageInputState state{c.pageMode, c.keyboardFlag, c.focusFlag, c.forwardKeys};
    const PageInputAction action =
        decidePageInput(m.id, m.wparam, plat::isKeyDown(plat::VK_CONTROL), plat::isKeyDown(plat::VK_MENU), state);
    using ToParent = PageInputAction::ToParent;
    const plat::Handle parent = c.parent;
    auto inParent = [&] {
        // The parent's client coordinates: the main window fills it.
        plat::Point p = plat::pointFromLParam(m.lparam);
        // With the point at (520, 340) on the screen and the main window's corner at (500, 300),
        // the parent gets (20, 40). Without a main window the point stays in this view's own
        // coordinates.
        if (plat::Window* main = plat::Window::fromHandle(c.mainWindow)) {
            const plat::Point onScreen = clientToScreen(p);
            const plat::Rect mainRect = main->windowRect();
            p = {onScreen.x - mainRect.left, onScreen.y - mainRect.top};
        }
        return plat::pointToLParam(p);
    };
    switch (action.toParent) {
        case ToParent::PostSame: postTo(parent, m.id, m.wparam, m.lparam); break;
        case ToParent::PostFocus: postTo(parent, QV_3WSETFOCUS, m.wparam, m.lparam); break;
        case ToParent::PostDoubleClick: postTo(parent, UM_LBUTTONDBLCLK, m.wparam, inParent()); break;
        // The one case that waits for the parent, for at most three seconds, because the answer
        // matters: 2 means the click is used up and the page does not get it. No parent, a timeout
        // or another answer leads on to the swallow test below.
        case ToParent::SendLButton: {
            plat::LResult answer = 0;
            if (parent &&
                plat::sendTimeout(parent, UM_LBUTTONDOWN, m.wparam, inParent(), std::chrono::milliseconds(3000), &answer) &&
                answer == 2)
                return 1;
            break;
        }
        case ToParent::None: break;
    }
    // Tested after the switch, so a message can go to the parent and still be kept from the page.
    if (action.swallow) return 1;
    return WebView::handleMessage(m);
}

}  // namespace browserhost
