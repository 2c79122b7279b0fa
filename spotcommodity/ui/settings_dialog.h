#pragma once
// "系统设置": the tabbed settings dialog the query window opens. Page
// "交易设置" (CTradeSetting) edits the facade's order settings in place (the
// facade writes them to spot.ini when it goes); page "修改密码" is the
// password form. No cancel: every change counts at once.

#include <memory>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/tab_strip.h"
#include "platform/ui/dialogs.h"
#include "protocol/spot_records.h"

class CSpotTrade_Mgr;
class CModifyPassword;

namespace spot {
class RadioGroup;
}

class CTradeSetting : public plat::Dialog {
public:
    explicit CTradeSetting(CSpotTrade_Mgr* facade);
    ~CTradeSetting() override;
    bool createPage(plat::Window& parent, const plat::Rect& rect);

    int quick_order = 1;  // "快捷下单" tick; changes no setting

    plat::Button& quickBox() { return quick_; }
    plat::Edit& quantityEdit() { return quantity_; }
    plat::Button& confirmBox() { return confirm_; }
    plat::Button& failureBox() { return failure_; }
    plat::Button& wordingRadio(int index);
    plat::Button& closeModeRadio(int index);
    std::wstring closeModeCaption() const;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;

private:
    void setWording();
    void readControls();
    void paint();

    CSpotTrade_Mgr* facade_;
    bool filling_ = false;
    plat::Button quick_, confirm_, failure_;
    plat::Edit quantity_;
    std::unique_ptr<spot::RadioGroup> wording_, closeMode_;
};

class CTrade_SettingDlg : public plat::Dialog {
public:
    explicit CTrade_SettingDlg(CSpotTrade_Mgr* facade);
    ~CTrade_SettingDlg() override;
    int runModal(plat::Window* owner);

    plat::TabStrip& tabs() { return tabs_; }
    CTradeSetting* tradePage() { return trade_.get(); }
    CModifyPassword* passwordPage() { return password_.get(); }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;

private:
    void showPage(int index);

    CSpotTrade_Mgr* facade_;
    userloginOutput session_;
    plat::TabStrip tabs_;
    plat::Button ok_;
    std::unique_ptr<CTradeSetting> trade_;
    std::unique_ptr<CModifyPassword> password_;
};
