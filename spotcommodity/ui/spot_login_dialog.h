#pragma once
// CQvSpotLogin: the sign-in dialog of the exchange. Account, password and a
// verification code drawn locally (checked before anything is sent); keeps
// the account options and the server choice in spot.ini; follows the login
// and log-off results; a demanded password change is made and followed by a
// login with the new password before the dialog reports success.
//
// Threads: user-interface thread; the result slot only posts
// UM_LOGIN_RESULT to the dialog.

#include <filesystem>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/image.h"

class CQvSpotLogin;
// Runs a login dialog of its own modally (the window argument is not used).
void showLoginDialog(plat::Window* parent);

class CQvSpotLogin : public plat::Dialog {
public:
    CQvSpotLogin();
    ~CQvSpotLogin() override;

    // 1 logged in, 2 left or logged off.
    boost::signals2::signal<void(int)> login_result;

    // Made hidden over `owner` (the desktop without one); shown by show().
    bool createHidden(plat::Window* owner);
    // Runs the dialog modally until it closes; IDOK when logged in.
    int runModal(plat::Window* owner);

    plat::Edit& accountEdit() { return account_; }
    plat::Edit& passwordEdit() { return password_; }
    plat::Edit& codeEdit() { return code_; }
    plat::Button& rememberBox() { return remember_; }
    plat::Button& protectBox() { return protect_; }
    plat::Button& loginButton() { return login_; }
    plat::Button& exitButton() { return exit_; }
    plat::Button& networkButton() { return network_; }
    // The code of the picture shown (tests read it as a user reads it).
    const std::string& expectedCode() const { return expected_; }
    const plat::Image& codeImage() const { return image_; }
    static constexpr plat::Rect kCodeRect{200, 130, 272, 154};

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onOK() override;      // "登  录"
    void onCancel() override;  // "退  出" and Esc

private:
    void buildControls();
    void readSettings();
    void writeSettings();
    void changeVerifyCode();
    void changeStyleEdit();
    void onLoginResult(int kind);
    void onSetNet();
    void paint();
    // Hides the kept dialog, or ends a modal run.
    void close(int code);

    plat::Edit account_, password_, code_;
    plat::Button remember_, protect_, login_, exit_, network_;
    plat::Image image_;
    std::string expected_;
    std::filesystem::path settingsPath_;
    std::vector<std::wstring> servers_;
    int serverChoice_ = 1;
    bool modal_ = false;
    std::wstring sentAccount_;
    boost::signals2::connection connection_;
};
