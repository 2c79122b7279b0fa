#pragma once
// CUpdateDlg: the launcher's progress window. In software mode it checks
// the upgrade list, downloads and installs a newer program package, then a
// newer configuration package; in data mode it refreshes the pre-market
// data, hands the user to the data side and starts the main program, then
// waits until the main program closes it.
//
// Threads: the dialog runs on the UI thread; downloads and installation
// workers report by posted UM_UPDATE_STEP / UM_UPDATE_PROGRESS messages.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "data_update.h"
#include "launcher_controls.h"
#include "system/system.h"
#include "ui/dialogs.h"
#include "upgrade_list.h"

namespace plat::ipc {
class SingleInstance;
}

namespace login::ui {

class CTalvorLoginApp;

enum UpdateMode { UPDATE_MODE_CONFIG = 1, UPDATE_MODE_DATA = 2, UPDATE_MODE_SOFTWARE = 3 };

class CUpdateDlg : public plat::Dialog {
public:
    static constexpr int kTemplateWidth = 528;   // 352 x 194 dialog units
    static constexpr int kTemplateHeight = 291;

    CUpdateDlg(CTalvorLoginApp& app, int mode);
    ~CUpdateDlg() override;

    // Runs the dialog modally; the launcher instance (may be null) raises it.
    int run(plat::ipc::SingleInstance* instance);

    // The data side and the main program's start; the program sets the
    // real ones, tests their doubles.
    DataService dataService;
    std::function<bool(std::int64_t handle, plat::sys::Process& process)> startMain;
    // Called once the dialog is up (tests take screenshots or post steps).
    std::function<void(CUpdateDlg&)> onShown;

    int mode() const { return mode_; }
    int percent() const { return percent_; }
    const std::wstring& statusText() const { return status_.text(); }
    const std::wstring& ratioText() const { return ratio_.text(); }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;

private:
    void OnUpdateStep(unsigned code);
    void RunSoftwareStep(int code);
    void versionCheck();
    void SwitchToConfigMode();
    void endAheadBeforeTheInstallation();
    void startInstallWorker(int kind);
    void finish();
    void ShowPercent(int percent);
    void onProgress(std::uint64_t received, std::int64_t total);
    void StartMainProgram();
    void checkMainProgram();
    void paint(plat::Canvas& canvas);
    HttpNotify notifier();

    CTalvorLoginApp& app_;
    int mode_;
    bool firstPaint_ = true;
    plat::Image background_;
    int installedVersion_ = 0, latestVersion_ = 0;
    int installedConfigVersion_ = 0, latestConfigVersion_ = 0;
    std::filesystem::path versionPath_, packagePath_, configPackagePath_, targetFolder_;
    std::string packageUrl_;
    CUpgradeList upgradeList_;
    bool restartRequired_ = false;
    std::atomic<int> percent_{0};
    CLoginText status_, ratio_;
    CPicStatic star_;
    std::thread worker_;
    std::unique_ptr<DataUpdateFlow> data_;
    plat::sys::Process mainProgram_;
    bool mainStarted_ = false;
    std::chrono::steady_clock::time_point mainStartedAt_;
};

}  // namespace login::ui
