#pragma once
// The create-account dialog: the accounts stored on this computer (one may
// be deleted) and the user name and password of a new one, which the main
// window registers with the chat server.
//
// Threads: UI thread only.
#include <string>

#include "purple/account_registration.h"
#include "talvor_dialog.h"
#include "ui/controls/edit.h"

namespace ui {
class CTalvorButtonEx;
class CTalvorCheckBox;
class CTalvorComboBox;
class CTalvorEdit;
}  // namespace ui

class CAddAccountDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 103;
    explicit CAddAccountDlg(plat::Window* parent);
    ~CAddAccountDlg() override;
    // Runs in the client's nested loop: plat::IDOK or plat::IDCANCEL.
    int RunModal();
    // "创建": false (with a message) while a field is empty.
    bool OnCreate();
    void OnDelete();

    std::wstring userName, password;
    int rememberPassword = 1;
    ui::CTalvorEdit* nameEdit = nullptr;
    plat::Edit passwordEdit;  // hidden characters
    ui::CTalvorComboBox* accounts = nullptr;
    ui::CTalvorCheckBox* remember = nullptr;
    ui::CTalvorButtonEx* createButton = nullptr;
    ui::CTalvorButtonEx* deleteButton = nullptr;
    ui::CTalvorButtonEx* closeButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override;

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void End(int code);
    bool modal_ = false;
};

// What the create-account command does with the dialog's answer: makes the
// account, asks the server to register it and enables it for the client.
// False when no account was made. The command does not wait for the
// server's answer, which goes to `outcome` when given.
bool CreateAndRegisterAccount(const std::wstring& userName, const std::wstring& password, bool remember,
                              RegistrationOutcome outcome = {});
