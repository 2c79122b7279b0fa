// The sign-in: the launcher's login dialog, made in this process over the
// demo installation, signs the demo user in against the demo world's HTTP
// host; what the terminal reads at its start (the token file through the
// current-login reader) then names that user.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../modal_hand.h"
#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "launcher_app.h"
#include "login_dialog.h"
#include "login_info.h"
#include "qvutility.h"
#include "terminal/shell/launch.h"
#include "testkit/demo/demo_world.h"
#include "text/text.h"
#include "token_files.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/mouse_filter.h"
#include "ui/window.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// Runs the sign-in's actions one after the other from a hidden window's
// timer, so that they run inside the dialog's modal loop. An action returns
// true when done; one returning false is asked again on the next tick.
class SignInActions : public plat::Window {
public:
    explicit SignInActions(std::vector<std::function<bool()>> actions) : actions_(std::move(actions)) {
        create(nullptr, plat::Rect{0, 0, 1, 1}, plat::ws::Tool);
        setTimer(1, 20);
    }
    ~SignInActions() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_TIMER && !busy_ && next_ < actions_.size()) {
            busy_ = true;
            if (actions_[next_]()) ++next_;
            busy_ = false;
            return 0;
        }
        return Window::handleMessage(m);
    }

private:
    std::vector<std::function<bool()>> actions_;
    std::size_t next_ = 0;
    bool busy_ = false;
};

// The login window as the user sees it on a dark desktop, 1920x1080.
bool writeSignInPicture(plat::Window& dialog, const fs::path& file) {
    dialog.invalidate(true);
    const plat::Image window = dialog.grab();
    if (window.isNull()) return false;
    plat::Image desktop(kWidth, kHeight);
    desktop.fill(plat::rgb(12, 14, 20));
    {
        plat::Canvas canvas(desktop);
        canvas.drawImage(window, (kWidth - window.width()) / 2, (kHeight - window.height()) / 2);
    }
    return desktop.save(file.string());
}

}  // namespace

fs::path stepSignIn(TourContext& tour) {
    const fs::path home = tour.world.folder();
    const demo::DemoUser& user = demo::kDemoUser;
    // The seed leaves a token of the demo user behind; the sign-in must
    // write its own.
    std::error_code ec;
    fs::remove(home / "token.dat", ec);

    login::ui::CTalvorLoginApp app;
    app.m_installFolder = home;
    expectTrue(app.m_descriptor.Open(home / "talvor.xml"), "the installation's product file did not open");
    app.m_settings = login::loadLoginSettings(home);
    app.m_dnsServers = app.m_settings.dnsServers;
    app.loadPictures();
    app.m_loginList.Open(home / app.m_descriptor.GetLogin());

    // A box the sign-in shows is read and closed with "确定".
    MessageBoxHand boxHand;
    const std::vector<std::wstring>& boxes = boxHand.boxes();

    const fs::path picture = tour.picturePath("sign-in");
    bool pictured = false;
    std::wstring shownPassword;
    int result = plat::IDCANCEL;
    {
        login::ui::CTalvorLoginDlg dialog(app);
        SignInActions actions({
            [&] { return dialog.isVisible(); },
            [&] {
                // Typed as the user does, over whatever the list remembered.
                for (auto [field, text] : {std::pair<plat::Window*, std::string>{&dialog.accountEdit(), user.name},
                                           {&dialog.passwordEdit(), user.password}}) {
                    click(field, field->clientRect().center());
                    pressKeyIn(*field, 'A', true);
                    typeKeys(*field, plat::text::fromUtf8(text));
                }
                return true;
            },
            [&] {
                shownPassword = dialog.passwordEdit().text();
                pictured = writeSignInPicture(dialog, picture);
                return true;
            },
            [&] {
                pressKeyIn(dialog.passwordEdit(), plat::VK_RETURN);
                return true;
            },
            [&] {
                // A refusal or failure shows a box and keeps the dialog:
                // the tour ends it as the user would.
                if (boxes.empty()) return false;
                click(&dialog.cancelButton(), dialog.cancelButton().clientRect().center());
                return true;
            },
        });
        result = dialog.run(nullptr);
    }
    expectTrue(pictured, "the login window's picture could not be written");
    expectTrue(shownPassword == plat::text::fromUtf8(user.password), "the password field did not take the password");
    expectTrue(result == plat::IDOK && boxes.empty(),
               "the demo user was not signed in" + (boxes.empty() ? std::string() : ": " + narrow(boxes.front())));

    // What the launcher hands over: the token file of the signed-in user,
    // and the login list naming the user as the current one.
    const CTokenReader token(home / "token.dat");
    expectTrue(token.GetUserName() == user.name, "the token file does not name the demo user");
    expectTrue(token.GetLoginStateCookie() == user.token, "the token file does not hold the host's sign-in cookie");
    CLoginList list;
    list.Open(home / app.m_descriptor.GetLogin());
    expectTrue(list.GetCurrentUser() == user.name, "the login list does not name the demo user as current");

    // What the terminal reads at its start, as its start-up does.
    CQvPathMgr::Instance().SetRootPath(home.string());
    const std::vector<std::string> info = LoginInfoMgr().getcurrentinfo();
    expectTrue(info.size() >= 3 && info[0] == user.name, "the terminal does not read the demo user as signed in");
    shell::TokenUser signedIn{info[0], info[1], info[2]};
    expectTrue(shell::CookieLine(signedIn).find(std::string("LoginStateCookie=") + user.token) != std::string::npos,
               "the terminal's cookie line for the data service lacks the sign-in cookie");
    const stUserInfo record = shell::MakeUserInfo(signedIn);
    expectTrue(std::string(record.username) == user.name, "the terminal's user record does not name the demo user");
    return picture;
}

}  // namespace testkit::tour
