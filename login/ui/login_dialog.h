#pragma once
// CTalvorLoginDlg: the sign-in dialog of the launcher. An own account (name
// and password), a guest account made by one click, automatic sign-in with
// the remembered account, and the QQ and Sina accounts through the outside
// login. IDOK means signed in: token file written, cookies handed over,
// login list up to date.
//
// Threads: UI thread. The passport and guest requests run on a worker while
// the dialog keeps handling messages; meanwhile the cancel button stops the
// request (the dialog stays) and the other commands wait for its end.

#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "http_client.h"
#include "launcher_controls.h"
#include "login_exchange.h"
#include "login_list.h"
#include "ui/dialogs.h"
#include "ui/menu.h"

namespace plat::ipc {
class SingleInstance;
}

namespace login::ui {

class CTalvorLoginApp;

// Control ids of the dialog.
enum LoginControl : int {
    IDC_ACCOUNT = 1000,
    IDC_PASSWORD = 1001,
    IDC_CANCEL_BUTTON = 1008,
    IDC_GUEST = 1013,
    IDC_REGISTER = 1005,
    IDC_FIND_PASSWORD = 1006,
    IDC_COMPANY = 1007,  // kept hidden: it only holds the company page
    IDC_QQ = 1024,
    IDC_SINA = 1026,
    IDC_THIRD_HELP = 1029,
};
inline constexpr unsigned UM_DEFERRED_START = 0x0400 + 257;  // 1281
// Window-menu commands (WM_SYSCOMMAND): the About entry and Close.
inline constexpr int IDM_ABOUTBOX = 0x0010;
inline constexpr int SC_CLOSE = 0xF060;

class CAboutDlg;

class CTalvorLoginDlg : public plat::Dialog {
public:
    static constexpr int kTemplateWidth = 475;  // 317 x 210 dialog units
    static constexpr int kTemplateHeight = 315;

    explicit CTalvorLoginDlg(CTalvorLoginApp& app);
    ~CTalvorLoginDlg() override;

    int run(plat::ipc::SingleInstance* instance);

    // Opens a web page (the links); the launcher hands it to the browser.
    std::function<void(const std::string& url)> openPage;
    // The outside login's page step: shows the authorisation page and
    // answers the user name it reported, or "" when the user closed it.
    std::function<std::string(const std::string& from, const std::string& url, const std::wstring& caption)>
        showOutsidePage;
    std::function<void(CTalvorLoginDlg&)> onShown;

    // The login command, the guest command and the outside login.
    void OnLogin();
    void OnGuest();
    void OutsideLogin(const std::string& from, const std::string& url, const std::wstring& caption);

    CMyEdit& accountEdit() { return account_; }
    CMyEdit& passwordEdit() { return password_; }
    CMyButton& cancelButton() { return cancel_; }
    CLoginCheckBox& autoLogin() { return autoLogin_; }
    CIconLink& link(int id);
    // The window menu (right button on the title band): About, and Close
    // disabled and grayed.
    plat::Menu windowMenu() const;
    // The About box while it is open, else null.
    CAboutDlg* aboutBox() const { return about_; }
    // Times the first Tab in an edit field asked for a repaint (0 or 1).
    int tabRepaints() const { return tabRepaints_; }
    // Whether a passport or guest request is under way.
    bool requesting() const { return requesting_; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onOK() override { OnLogin(); }
    void onCancel() override {}  // only the cancel button ends the dialog

private:
    // Marks the dialog as requesting for its lifetime, with the cancel flag
    // lowered at the start.
    struct Requesting {
        explicit Requesting(CTalvorLoginDlg& dialog) : dialog_(dialog) {
            dialog_.cancelRequest_ = false;
            dialog_.requesting_ = true;
        }
        ~Requesting() { dialog_.requesting_ = false; }
        Requesting(const Requesting&) = delete;
        Requesting& operator=(const Requesting&) = delete;
        CTalvorLoginDlg& dialog_;
    };
    // The passport exchange on a worker while the dialog stays responsive.
    LoginExchangeResult ExchangeBesideUi(const LoginRequest& request, const std::string& logUrl, ExchangeKind kind);
    bool LoginExchange(const LoginRequest& request, const std::string& logUrl, bool outside);
    int OutsideExchange(const LoginRequest& request);
    // An accepted sign-in: the window's place kept for the data window and
    // the data host started for its hand-over.
    void signedIn();
    void fillPassword();
    void showAbout();
    void onTabKey();
    void paint(plat::Canvas& canvas);
    void message(const std::wstring& text, unsigned icon);
    std::wstring title() const;

    CTalvorLoginApp& app_;
    stLoginUser m_entry;
    bool accountChanged_ = false;
    plat::Image background_;
    CMyEdit account_, password_;
    CMyButton login_, cancel_, guest_;
    CLoginCheckBox autoLogin_;
    CMyStatic accountLabel_, passwordLabel_;
    CIconLink register_, findPassword_, company_, qq_, sina_, help_;
    CAboutDlg* about_ = nullptr;
    int tabRepaints_ = 0;
    std::array<stCookieItem, 6> cookies_{};
    bool requesting_ = false;
    std::atomic<bool> cancelRequest_{false};
};

}  // namespace login::ui
