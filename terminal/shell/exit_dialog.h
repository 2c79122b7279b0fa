#pragma once
// QvExitDlg: asks, when the main frame is closed, whether closing hides the
// main window in the tray or quits, and whether to ask again. Run modally
// with the stored bExit and bNotShow; after OK the two values hold the
// answer. On a desktop without a notification area there is nowhere to hide
// to: the dialog then offers and presets only quitting.
//
// UI thread only.

#include "talvor_dialog.h"

namespace shell {

class QvExitDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 352;

    QvExitDlg(int exitValue, int notShowValue, plat::Window* parent = nullptr, bool offerTray = true);
    ~QvExitDlg() override;

    // In: the stored values; out, after OK: 1 quit / 0 hide, 1 / 0 ticked.
    int m_nExit;
    int m_nNotShow;

    ui::CTalvorRadioBox* hideRadio() const { return hide_; }
    ui::CTalvorRadioBox* quitRadio() const { return quit_; }
    ui::CTalvorCheckBox* askBox() const { return ask_; }
    ui::CTalvorButtonEx* okButton() const { return ok_; }

    void OnOkClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    // Each radio's selection clears the other.
    void OnHideChecked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnQuitChecked(ui::CEventObject* sender, ui::CTalvorArgs& args);

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    ui::CTalvorRadioBox* hide_ = nullptr;
    ui::CTalvorRadioBox* quit_ = nullptr;
    ui::CTalvorCheckBox* ask_ = nullptr;
    ui::CTalvorButtonEx* ok_ = nullptr;
    bool offerTray_ = true;
};

}  // namespace shell
