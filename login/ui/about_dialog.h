#pragma once
// CAboutDlg: the launcher's About box, opened from the login dialog's
// window menu: the product icon, the product name and version, an OK button.

#include <string>

#include "ui/controls/button.h"
#include "ui/dialogs.h"
#include "ui/image.h"

namespace login::ui {

class CAboutDlg : public plat::Dialog {
public:
    CAboutDlg(plat::Image icon, std::wstring product, std::wstring version);
    ~CAboutDlg() override;

    int run(plat::Window* owner);
    const std::wstring& line() const { return line_; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;

private:
    plat::Image icon_;
    std::wstring line_;  // "<product> <version>"
    plat::Button ok_;
};

}  // namespace login::ui
