#pragma once
// CSetNetDlg ("网络设置"): picks one of the two trade servers of spot.ini for
// the login dialog. The caller sets `choice` before and reads it after OK.

#include "platform/ui/controls/button.h"
#include "platform/ui/dialogs.h"

class CSetNetDlg : public plat::Dialog {
public:
    CSetNetDlg() = default;
    ~CSetNetDlg() override { destroy(); }

    int choice = 0;  // 0 "电信服务器", 1 "联通服务器"
    int runModal(plat::Window* owner);

    plat::Button& radio(int index) { return index == 0 ? first_ : second_; }
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    plat::Button first_, second_, ok_, cancel_, apply_, proxy_;
};
