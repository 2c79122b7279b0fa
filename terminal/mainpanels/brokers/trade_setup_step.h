#pragma once
// CTradeSetupStep: the wizard's second page. It finds the full path of the
// chosen broker's trading program: the user types it or picks it with the
// program chooser ("手动添加"). The download-and-install choice is shown
// but stays disabled: this system runs no installer fetched from an
// address.
//
// Threads: UI thread only.

#include "signals.h"
#include "trade_controls.h"
#include "trade_wizard.h"

namespace brokers {

class CTradeSetupStep : public CTradeWizardStep, public ui::has_slots {
public:
    explicit CTradeSetupStep(CTradeWizard& wizard);

    // Makes the page's controls on the wizard (hidden until activation).
    void CreateControls();
    void OnSetActive() override;
    void OnKillActive() override;
    bool OnWizardBack() override;
    // Takes the typed path when it names an executable program.
    bool OnWizardNext() override;
    void Paint(plat::Canvas& canvas, const plat::Rect& area) override;

    // Radio boxes, custom address switch and edits; the download choice
    // only ever turns on for a broker with a download description, which
    // this system does not install from.
    void SetDownloadMode(bool on);
    bool DownloadMode() const;
    void OnBrowse(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnManualChecked(ui::CEventObject* sender, ui::CTalvorArgs& args);

    ui::CTalvorRadioBox* DownloadChoice() const { return download_; }
    ui::CTalvorRadioBox* ManualChoice() const { return manual_; }
    ui::CTalvorCheckBox* AddressSwitch() const { return addressSwitch_; }
    ui::CTalvorEdit* AddressEdit() const { return addressEdit_; }
    ui::CTalvorEdit* PathEdit() const { return pathEdit_; }
    ui::CTalvorButtonEx* BrowseButton() const { return browse_; }

private:
    void ShowControls(bool show);

    ui::CTalvorRadioBox* download_ = nullptr;
    ui::CTalvorRadioBox* manual_ = nullptr;
    ui::CTalvorCheckBox* addressSwitch_ = nullptr;
    ui::CTalvorEdit* addressEdit_ = nullptr;
    CTradeText* pathLabel_ = nullptr;
    ui::CTalvorEdit* pathEdit_ = nullptr;
    ui::CTalvorButtonEx* browse_ = nullptr;
};

}  // namespace brokers
