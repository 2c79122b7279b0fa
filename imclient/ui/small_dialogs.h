#pragma once
// The rename dialog (a contact's alias or a group's name, checked) and the
// debug window (the chat library's debug lines; raw protocol text to the
// server).
//
// Threads: UI thread only.
#include <string>

#include "talvor_dialog.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/controls/rich_edit.h"
#include "ui/dialogs.h"

namespace ui {
class CTalvorEdit;
class CTalvorButtonEx;
}  // namespace ui

class CRenameDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 131;
    // `groupMode`: a group's name (may not be empty) rather than an alias.
    CRenameDlg(std::wstring name, bool groupMode, plat::Window* parent);
    ~CRenameDlg() override;
    // Runs the dialog in the client's nested loop: 1 OK (read Name()), 2 cancel.
    int RunModal();
    // The checks of "确定": true when the dialog may end with the name.
    bool CheckName();
    const std::wstring& Name() const { return name_; }

    ui::CTalvorEdit* edit = nullptr;
    ui::CTalvorButtonEx* okButton = nullptr;
    ui::CTalvorButtonEx* cancelButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    std::wstring name_;
    bool groupMode_;
    bool modal_ = false;
};

class CDebugDlg : public plat::Dialog {
public:
    enum ControlId { IDC_LOG = 1076, IDC_INPUT = 1026, IDC_CLEAR = 1080, IDC_SEND = 1041 };
    // `slot` is cleared when the window closes.
    explicit CDebugDlg(CDebugDlg** slot);
    ~CDebugDlg() override;
    bool Create();
    // One debug line at the end; the view follows only when it was at the end.
    void AppendLine(const std::string& lineUtf8);
    void OnSend();
    plat::RichEdit& Log() { return log_; }
    plat::Edit& Input() { return input_; }
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onCancel() override;

private:
    void Layout(int width, int height);
    CDebugDlg** slot_;
    plat::RichEdit log_;
    plat::Edit input_;
    plat::Button clear_;
    plat::Button send_;
};
