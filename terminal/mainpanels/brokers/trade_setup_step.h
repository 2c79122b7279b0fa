#pragma once
// CTradeSetupStep: the wizard's second page. It finds the full path of the
// chosen broker's trading program, one of two ways:
// - "下载安装": downloads the broker's installer (the download progress
//   dialog), asks the user before running it, runs it from an argument
//   vector and waits for it, and takes the program from the desktop entry
//   it added (desktop_entries.h);
// - "手动添加": the user types the path or picks it with the chooser.
//
// Threads: UI thread only. The installer runs while this thread waits.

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
    // Download mode: downloads, installs and finds the program; manual
    // mode: takes the typed path when it names an executable program.
    bool OnWizardNext() override;
    void Paint(plat::Canvas& canvas, const plat::Rect& area) override;

    // Radio boxes, custom address switch and edits.
    void SetDownloadMode(bool on);
    bool DownloadMode() const;
    void OnBrowse(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnManualChecked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnDownloadChecked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnAddressSwitchChanged(ui::CEventObject* sender, ui::CTalvorArgs& args);

    // Where the installer is downloaded to: "setup" in the folder "Talvor"
    // of the user's data folder.
    static std::filesystem::path InstallerFile();

    ui::CTalvorRadioBox* DownloadChoice() const { return download_; }
    ui::CTalvorRadioBox* ManualChoice() const { return manual_; }
    ui::CTalvorCheckBox* AddressSwitch() const { return addressSwitch_; }
    ui::CTalvorEdit* AddressEdit() const { return addressEdit_; }
    ui::CTalvorEdit* PathEdit() const { return pathEdit_; }
    ui::CTalvorButtonEx* BrowseButton() const { return browse_; }

private:
    void ShowControls(bool show);
    bool DownloadAndInstall();
    bool TakeTypedPath();

    ui::CTalvorRadioBox* download_ = nullptr;
    ui::CTalvorRadioBox* manual_ = nullptr;
    ui::CTalvorCheckBox* addressSwitch_ = nullptr;
    ui::CTalvorEdit* addressEdit_ = nullptr;
    CTradeText* pathLabel_ = nullptr;
    ui::CTalvorEdit* pathEdit_ = nullptr;
    ui::CTalvorButtonEx* browse_ = nullptr;
};

}  // namespace brokers
