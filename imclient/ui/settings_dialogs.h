/*
 * Two dialogs that expose their controls as public pointers, null until OnCreateControls has
 * filled them. The owner creates the window first and then loads it, with LoadSettings in one and
 * SetRequest in the other.
 */
#pragma once
// The settings window (stranger messages, history and system logging, the
// hidden way to the debug window) and the friend-request window (accept
// into a group, or deny).
//
// Threads: UI thread only.
#include <string>

#include "purple/main_window_services.h"
#include "talvor_dialog.h"

namespace ui {
class CTalvorText;
class CTalvorButtonEx;
class CTalvorCheckBox;
class CTalvorComboBox;
class CTalvorEdit;
}  // namespace ui

class CSystemSettingDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 147;
    CSystemSettingDlg();
    ~CSystemSettingDlg() override;
    bool Create();
    void LoadSettings();
    void ApplySettings();
    plat::LResult handleMessage(plat::Message& m) override;

    ui::CTalvorCheckBox* strangerBox = nullptr;
    ui::CTalvorCheckBox* historyBox = nullptr;
    ui::CTalvorCheckBox* systemLogBox = nullptr;
    ui::CTalvorButtonEx* debugButton = nullptr;
    ui::CTalvorButtonEx* okButton = nullptr;
    ui::CTalvorButtonEx* cancelButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    // Empty, so the dialog's default OK action neither saves nor closes; saving goes through the
    // OK button's click signal and ApplySettings.
    void onOK() override {}
    void onCancel() override { destroy(); }

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
};

class CValidateMsgDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 136;
    // `mainWindow` hears UM_DESTROYTOOLWINDOW when this window is gone.
    explicit CValidateMsgDlg(plat::Handle mainWindow);
    ~CValidateMsgDlg() override;
    bool Create();
    // Needs the controls to exist, since it sets their texts unless the request has no account.
    void SetRequest(const FriendRequest& request);
    void OnAccept();
    void OnDeny();
    std::wstring Question() const;
    plat::LResult handleMessage(plat::Message& m) override;

    ui::CTalvorComboBox* groups = nullptr;
    ui::CTalvorEdit* message = nullptr;
    ui::CTalvorText* question = nullptr;
    ui::CTalvorButtonEx* acceptButton = nullptr;
    ui::CTalvorButtonEx* denyButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    // Empty, so the default OK action cannot accept a request by accident; accepting takes the
    // button and a chosen group.
    void onOK() override {}
    void onCancel() override { OnDeny(); }

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void Finish();
    // May be null; Finish then posts no message.
    plat::Handle mainWindow_;
    FriendRequest request_;
    // Turns true just before the accept or deny callback is called and is not reset, so one window
    // object serves one request.
    bool answered_ = false;
};
