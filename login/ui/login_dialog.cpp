/*
 * Runs the modal sign-in window, from laying out its controls to ending with IDOK after an
 * accepted sign-in or IDCANCEL. Window messages are passed to the windowless elements here, and
 * control notifications start one of three routes: account and password, a guest account that then
 * takes the account route, or an outside service's token. Network work runs through RunBesideUi
 * while the window keeps handling messages, so requesting_ blocks a second start and
 * cancelRequest_ carries the user's cancel. The remembered users are changed only after the server
 * has accepted.
 */
#include "login_dialog.h"

#include <ctime>
#include <filesystem>

#include "about_dialog.h"
#include "file_helpers.h"
#include "guest_account.h"
#include "launcher_app.h"
#include "launcher_pictures.h"
#include "login_exchange.h"
#include "login_log.h"
#include "outside_login.h"
#include "run_beside_ui.h"
#include "system/system.h"
#include "token_files.h"
#include "ui/cursor.h"
#include "ui/ipc.h"
#include "ui/message.h"
#include "user_type_query.h"

namespace fs = std::filesystem;

namespace login::ui {

namespace {

constexpr plat::Color kLabelColor = plat::rgb(200, 210, 230);
constexpr plat::Color kEditBackground = plat::rgb(14, 17, 23);
constexpr plat::Color kEditText = plat::rgb(230, 236, 245);
constexpr int kHeaderHeight = 72;  // the band that drags the window

struct Place {
    int id;
    plat::Rect rect;
};
// Where the controls sit over the background picture (560 x 340).
constexpr Place kPlaces[] = {
    {1003, {28, 112, 110, 132}},        {1004, {28, 148, 110, 168}},
    {IDC_ACCOUNT, {112, 108, 312, 134}}, {IDC_PASSWORD, {112, 144, 312, 170}},
    {IDC_REGISTER, {318, 110, 404, 132}}, {IDC_FIND_PASSWORD, {318, 146, 404, 168}},
    {1002, {112, 178, 212, 196}},        {plat::IDOK, {112, 204, 194, 233}},
    {IDC_GUEST, {28, 280, 242, 316}},    {IDC_QQ, {426, 108, 546, 134}},
    {IDC_SINA, {426, 144, 546, 170}},    {IDC_THIRD_HELP, {426, 184, 546, 204}},
};

// An id without an entry gives an empty rectangle, which places nothing visible and is never hit.
plat::Rect placeOf(int id) {
    for (const auto& p : kPlaces)
        if (p.id == id) return p.rect;
    return {};
}

// Strips blanks at both ends and keeps those inside: in " ab c " first is 1 and last is 4, so four
// characters remain, "ab c". Text made only of blanks becomes empty, which lets OnLogin's empty
// checks catch it.
std::wstring trim(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    const auto last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::wstring wide(const std::string& utf8) { return Utf8ToWide(utf8); }

// The wait cursor over the dialog while a sign-in request blocks it.
class WaitCursor {
public:
    explicit WaitCursor(plat::Window& window) : window_(window) {
        window_.setCursor(plat::Cursor::standard(plat::IDC_WAIT));
    }
    // Restores the arrow on every way out of the scope, whichever cursor was set before.
    ~WaitCursor() { window_.setCursor(plat::Cursor::standard(plat::IDC_ARROW)); }
    // A copy's destructor would bring the arrow back while the request still runs.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    plat::Window& window_;
};

// Pages open only with http(s) addresses, in the desktop's browser.
void openInBrowser(const std::string& url) {
    // rfind with position 0 can match only at the very start, so this is a prefix test. It is
    // case-sensitive, and an empty address is dropped as well.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
    plat::sys::Process browser;
    browser.start({"xdg-open", url}, {}, "/dev/null");
}

}  // namespace

CTalvorLoginDlg::CTalvorLoginDlg(CTalvorLoginApp& app)
    : app_(app), register_(L""), findPassword_(L""), company_(L""), qq_(L"http://about:blank"), sina_(L"http://about:blank"),
      help_(L"http://about:blank") {
    // The link handlers call openPage without testing it, so it needs a default from the start;
    // onShown and showOutsidePage are tested before use and may stay empty.
    openPage = openInBrowser;
}

// Destroys the window while the control members still exist; they are destructed after this body.
CTalvorLoginDlg::~CTalvorLoginDlg() { destroy(); }

// The help link also answers for any id not listed, so callers must pass a known one.
CIconLink& CTalvorLoginDlg::link(int id) {
    switch (id) {
        case IDC_REGISTER: return register_;
        case IDC_FIND_PASSWORD: return findPassword_;
        case IDC_COMPANY: return company_;
        case IDC_QQ: return qq_;
        case IDC_SINA: return sina_;
        default: return help_;
    }
}

std::wstring CTalvorLoginDlg::title() const {
    const std::wstring t = AnsiToWide(app_.m_descriptor.GetTitle());
    return t.empty() ? std::wstring(kProductTitle) : t;
}

void CTalvorLoginDlg::message(const std::wstring& text, unsigned icon) {
    plat::messageBox(handle(), text, title(), icon);
}

int CTalvorLoginDlg::run(plat::ipc::SingleInstance* instance) {
    // The pictures must be in before the window is sized, because the login background decides its
    // size; the template size is only the fallback.
    app_.awaitLoginPictures();
    plat::Size size{kTemplateWidth, kTemplateHeight};
    if (!app_.m_loginBackground.isNull()) size = app_.m_loginBackground.size();
    auto shown = std::move(onShown);
    // The window handle exists only once the dialog is created, so the instance gets it through
    // onShown, which onInitDialog calls near its end. The caller's own hook is kept and runs after
    // it. `instance` must live until the modal loop ends.
    onShown = [instance, shown](CTalvorLoginDlg& dialog) {
        if (instance) instance->setMainWindow(dialog.handle());
        if (shown) shown(dialog);
    };
    return doModal(nullptr, size, title(), plat::ws::Dialog | plat::ws::Frameless);
}

// Builds everything before the first paint. Nothing here signs in: that waits for the posted
// UM_DEFERRED_START, when the dialog is complete.
bool CTalvorLoginDlg::onInitDialog() {
    const fs::path install = app_.m_installFolder;
    const std::string backgroundPath = (install / app_.m_descriptor.GetBkgndLogin()).string();
    background_ = app_.m_loginBackground;
    if (!background_.isNull())
        launcherLog().Write(L"%ls=%dx%d", wide(backgroundPath).c_str(), background_.width(), background_.height());
    else
        launcherLog().Write(L"无背景图片: %ls", wide(backgroundPath).c_str());
    setCaptionHeight(kHeaderHeight);

    auto placeEdit = [&](CMyEdit& edit, int id, std::uint32_t style) {
        edit.create(*this, id, placeOf(id), style);
        plat::Font font = defaultGuiFont();
        font.height = 14;
        edit.setFont(font);
        edit.setColors(kEditBackground, kEditText);
    };
    placeEdit(account_, IDC_ACCOUNT, 0);
    placeEdit(password_, IDC_PASSWORD, plat::ES_PASSWORD);

    register_.Init(this, placeOf(IDC_REGISTER).left, placeOf(IDC_REGISTER).top, placeOf(IDC_REGISTER).right,
                   placeOf(IDC_REGISTER).bottom);
    register_.SetWindowText(L"5秒注册");
    // Capturing `this` is sound because the links are members and go away with the dialog.
    register_.connectClicked([this] { openPage(app_.m_descriptor.GetRegUser()); });
    const plat::Rect find = placeOf(IDC_FIND_PASSWORD);
    findPassword_.Init(this, find.left, find.top, find.right, find.bottom);
    findPassword_.SetWindowText(L"找回密码");
    findPassword_.connectClicked([this] { openPage(app_.m_descriptor.GetFindPwd()); });
    // Hidden: never painted nor hit, so the user cannot reach it.
    company_.Init(this, 0, 0, 0, 0);
    company_.SetWindowText(L"官方网站");
    company_.connectClicked([this] { openPage(app_.m_descriptor.GetCompany()); });
    account_.onTab = password_.onTab = [this] { onTabKey(); };

    accountLabel_.Init(this, 28, 112, 110, 132);
    accountLabel_.m_text = L"Qirvo账号：";
    accountLabel_.SetTextColor(kLabelColor);
    passwordLabel_.Init(this, 28, 148, 110, 168);
    passwordLabel_.m_text = L"密      码：";
    passwordLabel_.SetTextColor(kLabelColor);

    plat::Size buttonSize;
    // LoadBitmaps comes first because it reports the size the button is created with. The table
    // gives only the corner: 112 plus a width of 82 ends at 194.
    login_.LoadBitmaps(loadLauncherPicture(install, 146), loadLauncherPicture(install, 145), &buttonSize);
    const plat::Rect ok = placeOf(plat::IDOK);
    login_.create(*this, plat::IDOK, plat::Rect::fromSize(ok.left, ok.top, buttonSize.cx, buttonSize.cy),
                  plat::BS_OWNERDRAW);
    login_.SetOwnerRect(this, ok.left, ok.top, ok.left + buttonSize.cx, ok.top + buttonSize.cy);
    plat::Size cancelSize;
    cancel_.LoadBitmaps(loadLauncherPicture(install, 148), loadLauncherPicture(install, 147), &cancelSize);
    // The cancel button has no entry in the table; it follows the login button's picture: 112 + 82
    // + 39 = 233.
    const int cancelLeft = ok.left + buttonSize.cx + 39;
    cancel_.create(*this, IDC_CANCEL_BUTTON, plat::Rect::fromSize(cancelLeft, ok.top, cancelSize.cx, cancelSize.cy),
                   plat::BS_OWNERDRAW);
    plat::Size guestSize;
    guest_.LoadBitmaps(loadLauncherPicture(install, 157), loadLauncherPicture(install, 158), &guestSize);
    const plat::Rect guest = placeOf(IDC_GUEST);
    guest_.create(*this, IDC_GUEST, plat::Rect::fromSize(guest.left, guest.top, guestSize.cx, guestSize.cy),
                  plat::BS_OWNERDRAW);

    const std::string current = app_.m_loginList.GetCurrentUser();
    // m_entry keeps the remembered user for later: the deferred start reads its origin, and
    // OnLogin compares the typed name and password with it.
    if (!current.empty() && app_.m_loginList.FindUser(current, m_entry, "")) {
        account_.setText(AnsiToWide(m_entry.username));
        password_.setText(AnsiToWide(m_entry.password));
        autoLogin_.SetCheck(app_.m_loginList.GetAutoLogin());
    } else {
        // The box is only the choice that OnLogin will save; whether start-up signs in by itself
        // is read from the list.
        autoLogin_.SetCheck(true);
    }
    // Filling the account box can raise EN_CHANGE. Left set, the flag would make the first loss of
    // focus look the password up again and overwrite what the user had typed.
    accountChanged_ = false;
    const plat::Rect box = placeOf(1002);
    autoLogin_.Init(this, box.left, box.top, box.right, box.bottom);
    autoLogin_.LoadBitmaps(loadLauncherPicture(install, 151), loadLauncherPicture(install, 152));
    autoLogin_.SetText(L"自动登录");

    auto placeLink = [&](CIconLink& link, int id, const plat::Image& icon, const wchar_t* text) {
        const plat::Rect r = placeOf(id);
        link.Init(this, r.left, r.top, r.right, r.bottom);
        // SetImage clones its argument, so a null icon is kept away from it; the link then draws
        // its text alone.
        if (!icon.isNull()) link.SetImage(icon);
        link.SetWindowText(text);
    };
    placeLink(qq_, IDC_QQ, app_.m_qqIcon, L"QQ账号登录");
    placeLink(sina_, IDC_SINA, app_.m_sinaIcon, L"新浪微博登录");
    placeLink(help_, IDC_THIRD_HELP, {}, L"新浪、QQ登录说明");
    help_.SetUnderline(true);
    qq_.connectClicked([this] {
        OutsideLogin("qq", app_.m_descriptor.GetQqAuthorize(), L"授权使用腾讯微博账号");
    });
    sina_.connectClicked([this] {
        OutsideLogin("sina", app_.m_descriptor.GetSinaAuthorize(), L"网站接入 - 新浪微博");
    });
    help_.connectClicked([this] {
        if (showOutsidePage) showOutsidePage({}, app_.m_descriptor.GetThirdHelp(), L"新浪、QQ登录说明");
    });

    // Posted, because the automatic sign-in can run a request or open further windows, which must
    // not happen inside the set-up of this one.
    plat::post(handle(), UM_DEFERRED_START, 0, 0);
    account_.setFocus();
    if (onShown) onShown(*this);
    return true;
}

plat::LResult CTalvorLoginDlg::handleMessage(plat::Message& m) {
    // The links that get mouse input. paint() draws the same five, so a link added to one list
    // belongs in the other too.
    CIconLink* links[] = {&register_, &findPassword_, &qq_, &sina_, &help_};
    switch (m.id) {
        case plat::WM_PAINT: paint(*paintCanvas()); return 0;
        // Claims the background as erased: paint() covers the whole client area, and a separate
        // erase would only flicker.
        case plat::WM_ERASEBKGND: return 1;
        case UM_DEFERRED_START: {
            const plat::Rect last = app_.GetDialogRect();
            // An empty rectangle means no earlier dialog left its position, and the window stays
            // where it was created.
            if (last.right != last.left && last.bottom != last.top) move(OverLastDialog(last, windowRect()));
            account_.setFocus();
            bringToFront();
            if (!app_.m_loginList.GetAutoLogin()) return 0;
            // A remembered outside account signs in with its stored token;
            // the passport would refuse its name and password.
            if (m_entry.from == "qq")
                OutsideLogin("qq", app_.m_descriptor.GetQqAuthorize(), L"授权使用腾讯微博账号");
            else if (m_entry.from == "sina")
                OutsideLogin("sina", app_.m_descriptor.GetSinaAuthorize(), L"网站接入 - 新浪微博");
            else
                OnLogin();
            return 0;
        }
        case plat::WM_COMMAND: {
            // Controls send several notifications, so id and code are tested together. For the
            // cancel button the order counts: during a request it only raises cancelRequest_ and
            // the waiting caller unwinds; otherwise it ends the dialog.
            const int id = plat::loWord(m.wparam);
            const unsigned code = plat::hiWord(m.wparam);
            if (id == IDC_ACCOUNT && code == plat::EN_CHANGE) accountChanged_ = true;
            else if (id == IDC_ACCOUNT && code == plat::EN_KILLFOCUS) fillPassword();
            else if (id == plat::IDOK && code == plat::BN_CLICKED) OnLogin();
            else if (id == IDC_CANCEL_BUTTON && code == plat::BN_CLICKED && requesting_) cancelRequest_ = true;
            else if (id == IDC_CANCEL_BUTTON && code == plat::BN_CLICKED) endDialog(plat::IDCANCEL);
            else if (id == IDC_GUEST && code == plat::BN_CLICKED) OnGuest();
            else break;
            return 0;
        }
        case plat::WM_CLOSE: return 0;  // only the cancel button ends the dialog
        case plat::WM_SYSCOMMAND:
            // The system uses the low four bits of this command itself, so they are masked off:
            // 0xF063 compares as 0xF060. A command id of our own must therefore have those bits
            // clear.
            if ((m.wparam & 0xFFF0) == IDM_ABOUTBOX) showAbout();
            else if ((m.wparam & 0xFFF0) != SC_CLOSE) break;
            return 0;  // Close is disabled: only the cancel button ends the dialog
        case plat::WM_RBUTTONUP: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            // The window menu belongs to the header band, y from 0 to 71; below it the base class
            // gets the click.
            if (p.y >= kHeaderHeight) break;
            const int command = windowMenu().track(clientToScreen(p));
            // Sent round through WM_SYSCOMMAND, so a choice from this menu takes the same branch
            // as any other system command.
            if (command) plat::post(handle(), plat::WM_SYSCOMMAND, static_cast<plat::WParam>(command), 0);
            return 0;
        }
        case plat::WM_LBUTTONDOWN: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            if (autoLogin_.HitTest(p.x, p.y)) autoLogin_.OnLButtonDown();
            for (CIconLink* link : links)
                if (link->HitTest(p.x, p.y)) link->OnLButtonDown();
            // The base class still sees the press, as it does the release and the move below.
            break;
        }
        case plat::WM_LBUTTONUP: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            if (autoLogin_.HitTest(p.x, p.y)) autoLogin_.OnLButtonUp();
            for (CIconLink* link : links)
                if (link->HitTest(p.x, p.y)) link->OnLButtonUp();
            // Cleared after the element under the pointer has had its release, not before, or no
            // click would ever count. A press on one link released over another is thereby
            // forgotten.
            autoLogin_.ClearPressed();
            for (CIconLink* link : links) link->ClearPressed();
            break;
        }
        case plat::WM_MOUSEMOVE: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            // A leave request is used up once it fires, so it is renewed with each move; without
            // it a link would stay hot after the pointer left the window.
            trackMouseLeave();
            for (CIconLink* link : links) link->OnMouseMove(p.x, p.y);
            // Asked only after every link has seen the move, so the cursor follows the new hot
            // states and not the old ones.
            bool overLink = false;
            for (CIconLink* link : links) overLink |= link->hot();
            setCursor(plat::Cursor::standard(overLink ? plat::IDC_HAND : plat::IDC_ARROW));
            break;
        }
        case plat::WM_MOUSELEAVE:
            for (CIconLink* link : links) link->OnMouseLeave();
            break;
        default: break;
    }
    return Dialog::handleMessage(m);
}

plat::Menu CTalvorLoginDlg::windowMenu() const {
    plat::Menu menu;
    // Greyed here and also swallowed in WM_SYSCOMMAND, which covers a close command that does not
    // come from this menu.
    menu.appendItem(SC_CLOSE, L"关闭(&C)", plat::MF_GRAYED | plat::MF_DISABLED);
    menu.appendSeparator();
    menu.appendItem(IDM_ABOUTBOX, L"关于 TalvorLogin(&A)...");
    return menu;
}

void CTalvorLoginDlg::showAbout() {
    // about_ is set exactly while the box is up. It points to a local object, so it must be reset
    // before this function returns.
    if (about_) return;
    CAboutDlg about(loadLauncherPicture(app_.m_installFolder, 128), L"TalvorLogin",
                    wide(app_.m_descriptor.GetCurrentVersion()));
    about_ = &about;
    about.run(this);
    about_ = nullptr;
}

void CTalvorLoginDlg::onTabKey() {
    // One key press reports twice, down and up, and a held key more often; the flag lets only the
    // first call through.
    if (tabRepaints_) return;
    tabRepaints_ = 1;
    invalidate();  // the first Tab repaints the whole dialog once
}

void CTalvorLoginDlg::fillPassword() {
    // Runs when the account box loses focus. Only an edited account triggers the lookup, so merely
    // passing through the box keeps a typed password. An unknown account also leaves the password
    // alone.
    if (accountChanged_) {
        stLoginUser found;
        if (app_.m_loginList.FindUser(WideToAnsi(trim(account_.text())), found, ""))
            password_.setText(AnsiToWide(found.password));
    }
    accountChanged_ = false;
}

LoginExchangeResult CTalvorLoginDlg::ExchangeBesideUi(const LoginRequest& request, const std::string& logUrl,
                                                      ExchangeKind kind) {
    // The proxy is checked afresh for each exchange, and connectionAttempts() is read only after
    // that so it can reflect the result.
    app_.m_proxyKind = 0;
    app_.RecheckProxy();
    // Starts from an empty buffer, so nothing from an earlier sign-in is carried into this one.
    cookies_ = {};
    // What the work needs from app_ is copied before it starts. The lambda refers to these locals,
    // which is valid because RunBesideUi hands back the result before they go out of scope.
    const auto attempts = app_.connectionAttempts();
    const fs::path install = app_.m_installFolder;
    const bool allowPlainHttp = app_.m_settings.allowPlainHttpLogin;
    // Must live for the whole RunBesideUi call: messages are still handled meanwhile, and
    // requesting_ is what turns away a second sign-in and changes the meaning of the cancel
    // button.
    Requesting requesting(*this);
    return RunBesideUi<LoginExchangeResult>([&] {
        return RunLoginExchange(request, logUrl, attempts, install, cookies_.data(), static_cast<int>(cookies_.size()),
                                kind, allowPlainHttp, &cancelRequest_);
    });
}

// True only for an accepted sign-in. On false the user has already been told, unless the cancel
// was their own, so callers just return.
bool CTalvorLoginDlg::LoginExchange(const LoginRequest& request, const std::string& logUrl, bool outside) {
    const auto result = ExchangeBesideUi(request, logUrl, outside ? ExchangeKind::Outside : ExchangeKind::Account);
    if (result.cancelled) return false;  // the user's own cancel: nothing to tell
    if (!result.accepted) {
        message(result.message, plat::MB_ICONERROR);
        // OutsideExchange reports a negative attempt as no internet; the focus moves to the
        // account box only for other failures.
        if (result.attempt >= 0) account_.setFocus();
        return false;
    }
    signedIn();
    return true;
}

void CTalvorLoginDlg::signedIn() {
    // Needs the live window, so it runs before endDialog. The stored rectangle is what a later
    // dialog reads in UM_DEFERRED_START to appear in the same place.
    const plat::Rect r = windowRect();
    app_.SetDialogRect(r.left, r.top, r.right, r.bottom);
    app_.StartAhead();
}

void CTalvorLoginDlg::OnLogin() {
    // Enter in an edit box and the login button both lead here, even while a request is running.
    if (requesting_) return;
    WaitCursor wait(*this);
    const std::wstring account = trim(account_.text());
    const std::wstring password = trim(password_.text());
    if (account.empty()) {
        message(L"账号不能为空！", plat::MB_ICONINFORMATION);
        account_.setFocus();
        return;
    }
    if (password.empty()) {
        message(L"密码不能为空！", plat::MB_ICONINFORMATION);
        password_.setFocus();
        return;
    }
    // The list holds names and passwords in the ANSI encoding, so comparing and storing use the
    // converted forms.
    const std::string accountAnsi = WideToAnsi(account);
    const std::string passwordAnsi = WideToAnsi(password);
    const std::string passport = app_.m_descriptor.GetPassport();
    if (!LoginExchange(BuildPassportRequest(passport, accountAnsi, passwordAnsi), passport, false)) return;

    CLoginList& list = app_.m_loginList;
    // The remembered user signed in again: the entry is written only if the password differs. Any
    // other name becomes the current user, and its entry is updated if found or added if not.
    if (accountAnsi == m_entry.username) {
        const bool changed = passwordAnsi != m_entry.password;
        m_entry.password = passwordAnsi;
        if (changed) {
            m_entry.remember = true;
            list.UpdateUser(m_entry);
            list.Save();
        }
    } else {
        list.SetCurrentUser(accountAnsi);
        stLoginUser user;
        if (list.HasUser(accountAnsi) && list.FindUser(accountAnsi, user, "")) {
            user.password = passwordAnsi;
            user.remember = true;
            list.UpdateUser(user);
        } else {
            list.AddUser(stLoginUser{accountAnsi, passwordAnsi, true, {}, {}});
        }
    }
    list.SetAutoLogin(autoLogin_.GetCheck());
    // Needed in both branches: the automatic sign-in choice has just been set, and a changed
    // current user has not been saved yet.
    list.Save();
    TokenFiles files(app_.m_installFolder);
    // The account goes into an address and is therefore encoded. The outcome is not examined, so
    // this query cannot undo an accepted sign-in.
    QueryUserType(app_.m_settings.userTypeService, UrlEncodeComponent(accountAnsi), files);
    launcherLog().Write(L"用户验证成功.");
    endDialog(plat::IDOK);
}

void CTalvorLoginDlg::OnGuest() {
    if (requesting_) return;
    const GuestSettings guest = app_.m_settings.guest;
    const bool allowPlainHttp = app_.m_settings.allowPlainHttpLogin;
    // Tested before anything is sent; a refused address ends here with a log line and a message.
    if (!guestServiceAllowed(guest, allowPlainHttp)) {
        launcherLog().Write(L"游客账号地址不是https, 未请求");
        message(kGuestPlainHttpText, plat::MB_ICONERROR);
        return;
    }
    std::string user, password;
    bool given = false;
    {
        // The inner block ends both guards before the message boxes and before OnLogin, which
        // returns at once while requesting_ is set.
        WaitCursor wait(*this);
        Requesting requesting(*this);
        given = RunBesideUi<bool>([&] {
            return requestGuestAccount(guest, std::time(nullptr), user, password, allowPlainHttp, &cancelRequest_);
        });
    }
    // Tested before `given`, so that the user's own cancel is not reported as a failure.
    if (cancelRequest_) return;
    if (!given) {
        message(kGuestFailedText, plat::MB_ICONERROR);
        return;
    }
    // The new account is put into the boxes because OnLogin reads it from there, as if typed.
    account_.setText(AnsiToWide(user));
    password_.setText(AnsiToWide(password));
    autoLogin_.SetCheck(true);
    // SetCheck only stores the state, so the repaint has to be asked for.
    invalidate(autoLogin_.rect());
    plat::messageBox(handle(), L"用户名：" + AnsiToWide(user) + L"  密码：" + AnsiToWide(password), L"重要提示",
                     plat::MB_OK);
    OnLogin();
}

// Tells OutsideLogin how to go on: 0 is accepted, 1 means stop, 2 means the token was turned down
// and the service's page may be tried. Cancel, refusal and no internet are sorted out first,
// because a new token would not help with them.
int CTalvorLoginDlg::OutsideExchange(const LoginRequest& request) {
    const auto result = ExchangeBesideUi(request, app_.m_descriptor.GetThirdPassport(), ExchangeKind::Outside);
    if (result.cancelled) return 1;
    if (result.refused) {
        message(result.message, plat::MB_ICONERROR);
        return 1;
    }
    if (result.attempt < 0) {
        message(kNoInternetText, plat::MB_ICONERROR);
        return 1;
    }
    if (!result.accepted) {
        message(result.message, plat::MB_ICONERROR);
        return 2;
    }
    signedIn();
    launcherLog().Write(L"用户验证成功.");
    return 0;
}

// Signs in with a stored token if there is one, otherwise with one obtained through the service's
// page. For example, a stored token that yields 2 clears `stored`, the next round shows the page,
// and a second 2 finds pageShown set and ends, so there are at most two exchanges.
void CTalvorLoginDlg::OutsideLogin(const std::string& from, const std::string& url, const std::wstring& caption) {
    if (requesting_) return;
    CLoginList& list = app_.m_loginList;
    stLoginUser entry;
    // The current user is preferred if it comes from this service; only then is any entry of the
    // service taken.
    bool stored = list.FindUser(list.GetCurrentUser(), entry, from) || list.FindUserByFrom(from, entry);
    bool pageShown = false;
    for (;;) {
        if (!stored) {
            if (!showOutsidePage) return;
            const std::string name = showOutsidePage(from, url, caption);
            if (name.empty()) {
                account_.setFocus();
                return;
            }
            pageShown = true;
            entry = stLoginUser{};
            // The page returns just a name; its token is read from the list, and without such an
            // entry there is nothing to send.
            if (!list.FindUser(name, entry, from)) return;
        }
        const LoginRequest request =
            BuildThirdPassportRequest(app_.m_descriptor.GetThirdPassport(), entry.token, entry.from);
        switch (OutsideExchange(request)) {
            case 0:
                list.SetCurrentUser(entry.username);
                // Set regardless of the check box, which only the account route reads.
                list.SetAutoLogin(true);
                list.Save();
                endDialog(plat::IDOK);
                return;
            case 1: return;
            default:
                if (pageShown) {
                    message(L"验证失败，请重新输入！", plat::MB_ICONERROR);
                    return;
                }
                stored = false;  // a refused stored token: ask the page
                break;
        }
    }
}

// Draws back to front: the background first, then the elements whose text must show it through.
void CTalvorLoginDlg::paint(plat::Canvas& canvas) {
    const plat::Rect client = clientRect();
    if (!background_.isNull()) canvas.drawImage(background_, client);
    else canvas.fillRect(client, plat::rgb(24, 28, 35));
    accountLabel_.Paint(canvas);
    passwordLabel_.Paint(canvas);
    for (CIconLink* link : {&register_, &findPassword_, &qq_, &sina_, &help_}) link->Paint(canvas);
    // The check box sets no colour itself and would otherwise take the one left by the last link.
    canvas.setTextColor(kLabelColor);
    autoLogin_.Paint(canvas);
}

}  // namespace login::ui
