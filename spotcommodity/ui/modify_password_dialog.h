#pragma once
// CModifyPassword: the password form ("修改密码"). As a modal dialog it
// runs when the exchange demands a new password at login and ends with OK
// once the exchange took the change; as the settings dialog's page it stays
// and says "密码修改成功！！".

#include <string>

#include <boost/signals2/connection.hpp>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs.h"
#include "protocol/spot_records.h"

class CModifyPassword : public plat::Dialog {
public:
    explicit CModifyPassword(const userloginOutput* session);
    ~CModifyPassword() override;

    // Runs the form modally over `owner`; IDOK when the password changed.
    int runModal(plat::Window* owner);
    // Makes the form the page of the settings dialog inside `parent`.
    bool createPage(plat::Window& parent, const plat::Rect& rect);

    const std::wstring& newPassword() const { return accepted_; }
    plat::Edit& oldEdit() { return old_; }
    plat::Edit& newEdit() { return new_; }
    plat::Edit& confirmEdit() { return confirm_; }
    plat::Button& okButton() { return ok_; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    void buildControls();
    void onResult(int kind);
    void paint();

    bool pageMode_ = false;
    const userloginOutput* session_ = nullptr;
    plat::Edit old_, new_, confirm_;
    plat::Button ok_;
    std::wstring sent_;
    std::wstring accepted_;
    boost::signals2::connection connection_;
};
