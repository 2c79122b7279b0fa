#pragma once
// CAboutDlg: the program's name and purpose, run modally from the About
// command (57664). OK or Escape close it.
//
// UI thread only.

#include "talvor_dialog.h"

namespace shell {

class CAboutDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 101;

    explicit CAboutDlg(plat::Window* parent = nullptr);
    ~CAboutDlg() override;

    ui::CTalvorButtonEx* okButton() const { return ok_; }
    void OnOkClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);

protected:
    bool onInitDialog() override;

private:
    ui::CTalvorButtonEx* ok_ = nullptr;
};

}  // namespace shell
