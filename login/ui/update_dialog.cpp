/*
 * Drives the launcher's update window through a software check, a configuration update or a data
 * update, depending on its mode. Work advances by posted UM_UPDATE_STEP messages: downloads, the
 * install worker and the data flow post a step code, and the UI thread runs the next stage from
 * it. A software check can switch itself to configuration mode and reuse the same codes, shifted
 * by 20. Those two modes close with IDOK even when a download or installation fails, so the
 * launcher carries on with what is installed. Data mode hands its steps to a DataUpdateFlow, which
 * has the main program started; the window then waits to be closed by it.
 */
#include "update_dialog.h"

#include <cstdlib>

#include "crumbkeep_loader.h"
#include "folder_migration.h"
#include "hand_over.h"
#include "launcher_app.h"
#include "launcher_pictures.h"
#include "login_log.h"
#include "package_workers.h"
#include "ui/ipc.h"
#include "ui/message.h"
#include "update_check.h"

namespace fs = std::filesystem;

namespace login::ui {

namespace {
// The system command for closing a window; the low four bits of such a command are masked off
// before the comparison.
constexpr plat::WParam kWindowMenuClose = 0xF060;
}  // namespace

namespace {

// Moves the percentage while work without a measurable progress runs; the other timer watches the
// started main program.
constexpr std::uintptr_t kPercentTimer = 1;
constexpr std::uintptr_t kMainProgramTimer = 2;
constexpr plat::Color kWhite = 0xFFFFFF;

// Controls of the window, in its client coordinates (the background picture
// decides the window's size; these fit both it and the template's size).
constexpr plat::Rect kStarRect{36, 118, 50, 132};
constexpr plat::Rect kStatusRect{58, 114, 380, 136};
constexpr plat::Rect kRatioRect{390, 114, 450, 136};
constexpr plat::Rect kBarRect{36, 146, 444, 152};

std::wstring wide(const std::string& utf8) { return Utf8ToWide(utf8); }

// Text that is empty or does not start with a number gives 0, so a missing installed version
// counts as older than any positive one.
int decimal(const std::string& text) { return std::atoi(text.c_str()); }

const wchar_t* startText(int mode) {
    switch (mode) {
        case UPDATE_MODE_CONFIG: return L"配置检查中...";
        case UPDATE_MODE_DATA: return L"数据下载中...";
        default: return L"软件检查中...";
    }
}

}  // namespace

// Sets the default way to start the main program. startMain can be replaced before
// StartMainProgram calls it.
CUpdateDlg::CUpdateDlg(CTalvorLoginApp& app, int mode) : app_(app), mode_(mode) {
    startMain = [this](std::int64_t handle, plat::sys::Process& process) {
        return login::StartMainProgram(app_.m_installFolder, handle, process, &app_.m_mainProgramAhead);
    };
}

CUpdateDlg::~CUpdateDlg() {
    // The worker uses this object's fields, so it must end before they go. The data flow goes
    // next, while the window and controls its hooks refer to still exist.
    if (worker_.joinable()) worker_.join();
    data_.reset();
    destroy();
}

int CUpdateDlg::run(plat::ipc::SingleInstance* instance) {
    app_.awaitUpdatePicture();
    plat::Size size{kTemplateWidth, kTemplateHeight};
    // The background picture, once its loading is awaited, decides the window size; the template
    // size serves only without one.
    if (!app_.m_updateBackground.isNull()) size = app_.m_updateBackground.size();
    // Wraps the caller's callback, moved into the new one, so that the single-instance object
    // knows the window's handle before the caller hears that it is shown.
    onShown = [instance, shown = std::move(onShown)](CUpdateDlg& dialog) {
        if (instance) instance->setMainWindow(dialog.handle());
        if (shown) shown(dialog);
    };
    std::wstring title = AnsiToWide(app_.m_descriptor.GetTitle());
    if (title.empty()) title = kProductTitle;
    return doModal(nullptr, size, title, plat::ws::Dialog | plat::ws::Frameless);
}

bool CUpdateDlg::onInitDialog() {
    const fs::path install = app_.m_installFolder;
    targetFolder_ = install;
    versionPath_ = install / "QvTemp" / "version.xml";
    packagePath_ = install / "QvTemp" / "NewPack.7z";
    configPackagePath_ = install / "QvTemp" / "configpack.7z";
    // The installed versions are read once here; the check compares against them and the worker
    // raises them after a successful installation.
    installedVersion_ = decimal(app_.m_descriptor.GetCurrentVersion());
    installedConfigVersion_ = decimal(app_.m_descriptor.GetCurrentConfigVersion());

    star_.Init(this, kStarRect.left, kStarRect.top, kStarRect.right, kStarRect.bottom);
    star_.LoadBitmap(loadLauncherPicture(install, 134));
    background_ = app_.m_updateBackground;
    if (background_.isNull())
        launcherLog().Write(L"无背景图片: %ls", wide(app_.m_descriptor.GetBkgndUpdate()).c_str());
    const plat::Rect frame = windowRect();
    setCaptionHeight(frame.bottom - frame.top);  // any point drags the window

    status_.Init(this, kStatusRect.left, kStatusRect.top, kStatusRect.right, kStatusRect.bottom);
    ratio_.Init(this, kRatioRect.left, kRatioRect.top, kRatioRect.right, kRatioRect.bottom);
    status_.SetTextColor(kWhite);
    ratio_.SetTextColor(kWhite);
    status_.ScaleFont(1.0);
    ratio_.ScaleFont(1.0);
    status_.SetText(startText(mode_));
    ratio_.SetText({});

    if (mode_ == UPDATE_MODE_DATA) {
        const plat::Rect last = app_.GetDialogRect();
        // Places the data window over the spot the last dialog left. A rectangle with no width or
        // height means none was stored, and the window stays where it is.
        if (last.right != last.left && last.bottom != last.top) move(OverLastDialog(last, frame));
        DataUpdateSettings settings;
        settings.installFolder = install;
        settings.dataVersionUrl = app_.m_descriptor.GetDataVersion();
        settings.dataUrl = app_.m_descriptor.GetData();
        settings.incDataUrl = app_.m_descriptor.GetIncData();
        // Odd connection modes go through the proxy; the DNS list only in 2 and 3.
        settings.connection = app_.modeConnection();
        settings.loginList = &app_.m_loginList;
        DataUpdateFlow::Hooks hooks;
        const plat::Handle self = handle();
        // This hook and the progress hook only post to a copied handle, so they touch no control
        // and can be called off the UI thread. The hooks below work on controls and timers
        // directly and belong on the UI thread.
        hooks.post = [self](unsigned step) { plat::post(self, UM_UPDATE_STEP, step, 0); };
        hooks.progress = [self](std::uint64_t received, std::int64_t total) {
            plat::post(self, UM_UPDATE_PROGRESS, static_cast<plat::WParam>(received),
                       static_cast<plat::LParam>(total));
        };
        hooks.status = [this](const std::wstring& text) { status_.SetText(text); };
        hooks.percent = [this](int percent) { ShowPercent(percent); };
        hooks.workerTimer = [this](bool on) {
            if (on) setTimer(kPercentTimer, 70);
            else killTimer(kPercentTimer);
        };
        hooks.startMainProgram = [this] { StartMainProgram(); };
        data_ = std::make_unique<DataUpdateFlow>(settings, dataService, hooks);
        // Posted rather than called, so the first data step runs only after the initialisation has
        // returned.
        plat::post(handle(), UM_UPDATE_STEP, 0, 0);
    }
    if (onShown) onShown(*this);
    return true;
}

// Turns a download's notifications into window messages, so their handling happens on the UI
// thread. Only the handle is captured, not the dialog.
HttpNotify CUpdateDlg::notifier() {
    const plat::Handle self = handle();
    return [self](unsigned message, std::uintptr_t w, std::intptr_t l) {
        plat::post(self, message, static_cast<plat::WParam>(w), static_cast<plat::LParam>(l));
    };
}

plat::LResult CUpdateDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            paint(*paintCanvas());
            // The software check starts after the first paint because versionCheck fetches the
            // version list on the UI thread; started earlier, it would hold up the window's first
            // picture. The flag keeps later paints from starting it again.
            if (mode_ == UPDATE_MODE_SOFTWARE && firstPaint_) {
                firstPaint_ = false;
                plat::post(handle(), UM_UPDATE_STEP, 0, 0);
            }
            return 0;
        case plat::WM_ERASEBKGND: return 1;
        case UM_UPDATE_STEP: OnUpdateStep(static_cast<unsigned>(m.wparam)); return 0;
        case UM_UPDATE_PROGRESS:
            onProgress(static_cast<std::uint64_t>(m.wparam), static_cast<std::int64_t>(m.lparam));
            return 0;
        case plat::WM_TIMER:
            // The timed percentage is an estimate and stops at 95 until the real end sets 100. A
            // program installation ticks every 500 ms, so going from 1 to 95 takes 94 ticks or 47
            // s; a configuration at 200 ms takes 18.8 s.
            if (m.wparam == kPercentTimer && percent_ < 95) ShowPercent(percent_ + 1);
            if (m.wparam == kMainProgramTimer) checkMainProgram();
            return 0;
        case plat::WM_CLOSE:
            // The main program closes the data-mode window this way.
            launcherLog().Write(L"收到关闭消息");
            endDialog(plat::IDOK);
            return 0;
        case plat::WM_SYSCOMMAND:
            // The mask drops the low four bits, which the system uses itself: 0xF063 becomes
            // 0xF060 and is swallowed too.
            if ((m.wparam & 0xFFF0) == kWindowMenuClose) return 0;  // only the launcher ends this window
            break;
        case plat::WM_KEYDOWN:
            return 0;  // neither Enter nor Escape ends the window
        case plat::WM_COMMAND:
            return 0;  // its buttons are hidden; command 1008 does nothing
        default:
            break;
    }
    return Dialog::handleMessage(m);
}

// Downloads and the worker post the same codes in both modes. In configuration mode 20 is added,
// so a finished download, 1, becomes 21 and a finished installation, 11, becomes 31.
void CUpdateDlg::OnUpdateStep(unsigned code) {
    if (mode_ == UPDATE_MODE_CONFIG) RunSoftwareStep(static_cast<int>(code) + 20);
    else if (mode_ == UPDATE_MODE_SOFTWARE) RunSoftwareStep(static_cast<int>(code));
    else if (data_) data_->RunDataStep(code);
}

// Code 0 checks the versions, 1 and 2 report a download that succeeded or failed, 11 and 12 an
// installation that succeeded or failed. The codes from 21 on are the configuration counterparts;
// other codes are ignored.
void CUpdateDlg::RunSoftwareStep(int code) {
    switch (code) {
        case 0: versionCheck(); break;
        case 1:
        case 21:
            launcherLog().Write(L"下载成功到: %ls\n",
                                wide((code == 1 ? packagePath_ : configPackagePath_).string()).c_str());
            startInstallWorker(code == 1 ? 1 : 2);
            break;
        case 2:
        case 22:
            launcherLog().Write(L"下载失败: %ls, Error=%ls\n", wide(packageUrl_).c_str(),
                                AnsiToWide(HttpLastError()).c_str());
            // A failed download does not hold the user up: the window closes as after a normal
            // check.
            finish();
            break;
        case 11: {
            killTimer(kPercentTimer);
            ShowPercent(100);
            // Only an installation that went to another folder needs its shortcuts moved and its
            // control registered there.
            if (targetFolder_ != app_.m_installFolder) {
                MigrateShortcuts(DefaultShortcutPlaces(), targetFolder_, true);
                RetargetShortcuts(DefaultShortcutPlaces(), app_.m_installFolder, targetFolder_, kLauncherFile);
                RegisterControl(targetFolder_, "QvDynamicGifCtrl");
            }
            // The descriptor is read again from the target folder first, because the restart flag
            // and the configuration version below must come from the newly installed program.
            app_.m_descriptor.Reload(targetFolder_ / "talvor.xml");
            restartRequired_ = app_.m_descriptor.IsReboot();
            latestConfigVersion_ = upgradeList_.GetCurrentConfigVersion();
            installedConfigVersion_ = decimal(app_.m_descriptor.GetCurrentConfigVersion());
            // The new program may have brought a newer configuration with it. With 7 installed and
            // 9 listed the update goes on; with 9 and 9 it is done.
            if (installedConfigVersion_ < latestConfigVersion_) {
                // Leaves restartRequired_ set, so the restart message is held back until the
                // configuration has been installed, at step 31.
                SwitchToConfigMode();
                break;
            }
            launcherLog().Write(L"无需再升级配置。");
            if (restartRequired_) {
                plat::messageBox(handle(), L"系统已升级，软件程序现已完成更新，请重新登录！\n谢谢您的支持！",
                                 kProductTitle, plat::MB_ICONWARNING);
                // Ends the process at once, without destructors or exit handlers, so finish()
                // below is not reached and no sign-in follows.
                std::_Exit(0);
            }
            finish();
            break;
        }
        case 31:
            killTimer(kPercentTimer);
            ShowPercent(100);
            app_.m_descriptor.Reload(app_.m_installFolder / "talvor.xml");
            if (restartRequired_) {
                plat::messageBox(handle(), L"系统已升级，软件程序现已完成更新，请重新登录！\n谢谢您的支持！",
                                 kProductTitle, plat::MB_ICONWARNING);
                std::_Exit(0);
            }
            finish();
            break;
        case 12:
        case 32:
            killTimer(kPercentTimer);
            finish();
            break;
        default:
            break;
    }
}

void CUpdateDlg::versionCheck() {
    const std::string url = app_.m_descriptor.GetVersion();
    if (url.empty()) {
        launcherLog().Write(L"获得版本号的URL失败!");
        finish();
        return;
    }
    launcherLog().Write(L"获得版本号的URL: %ls", wide(url).c_str());
    // The proxy kind is cleared before the proxy is looked up again, so an earlier result does not
    // linger.
    app_.m_proxyKind = 0;
    app_.RecheckProxy();
    // A negative answer means the list could not be fetched, which ends the check without an
    // update. Any other answer is kept as the connection mode before modeConnection() is asked for
    // the package download.
    const int mode = DownloadUpgradeList(url, app_.connectionAttempts(), versionPath_);
    if (mode < 0) {
        finish();
        return;
    }
    app_.m_connectionMode = mode;
    // Starts from an empty list, so nothing from an earlier one is left when the file is opened.
    upgradeList_ = CUpgradeList();
    upgradeList_.Open(versionPath_);
    latestVersion_ = upgradeList_.GetCurrentAppVersion();
    // The program comes before the configuration: listed 12 against installed 10 starts a
    // download, equal numbers go on to the configuration check. The comparison is unsigned, so a
    // negative number would count as a very large one.
    if (static_cast<unsigned>(latestVersion_) > static_cast<unsigned>(installedVersion_)) {
        packageUrl_ = programPackageUrl(upgradeList_, installedVersion_);
        endAheadBeforeTheInstallation();
        launcherLog().Write(L"开始下载: %ls", wide(packageUrl_).c_str());
        status_.SetText(L"软件下载中...");
        // The outcome comes back through the notifier as a step message, so this method returns
        // here and step 1 or 2 continues the work.
        HttpDownloadFile(packageUrl_, app_.modeConnection(), packagePath_.string(), false, notifier(), false);
        return;
    }
    launcherLog().Write(L"无新版本程序.");
    latestConfigVersion_ = upgradeList_.GetCurrentConfigVersion();
    if (static_cast<unsigned>(latestConfigVersion_) > static_cast<unsigned>(installedConfigVersion_)) {
        SwitchToConfigMode();
        return;
    }
    launcherLog().Write(L"无新版本配置.");
    finish();
}

void CUpdateDlg::SwitchToConfigMode() {
    // The mode changes before the download starts, so that the messages it posts are already read
    // with the shift of 20.
    mode_ = UPDATE_MODE_CONFIG;
    endAheadBeforeTheInstallation();
    launcherLog().Write(L"切换到配置模式");
    status_.SetText(L"配置下载中...");
    packageUrl_ = configPackageUrl(upgradeList_, installedConfigVersion_);
    launcherLog().Write(L"配置包地址: %ls", wide(packageUrl_).c_str());
    launcherLog().Write(L"配置包文件: %ls", wide(configPackagePath_.string()).c_str());
    launcherLog().Write(L"开始下载：%ls", wide(packageUrl_).c_str());
    HttpDownloadFile(packageUrl_, app_.modeConnection(), configPackagePath_.string(), false, notifier(), false);
}

// The data host and the main program started beside the software check run
// from the files an installation replaces: they end first, and the accepted
// sign-in starts them again from the new ones.
void CUpdateDlg::endAheadBeforeTheInstallation() { app_.EndUnusedAhead(); }

void CUpdateDlg::startInstallWorker(int kind) {
    // Assigning to a std::thread that is still joinable would end the process. This happens when a
    // configuration follows a program installation; that worker has already posted its result, so
    // the wait is short.
    if (worker_.joinable()) worker_.join();
    status_.SetText(kind == 1 ? L"软件更新中..." : L"配置更新中...");
    ShowPercent(1);
    setTimer(kPercentTimer, kind == 1 ? 500 : 200);
    InstallJob job;
    job.installFolder = app_.m_installFolder;
    job.package = kind == 1 ? packagePath_ : configPackagePath_;
    job.loginList = &app_.m_loginList;
    job.loginPath = app_.m_descriptor.GetLogin();
    const plat::Handle self = handle();
    // The job is copied into the thread, but its login list still points to the application's own.
    // The worker also uses the dialog's version fields, which is why the destructor joins it.
    worker_ = std::thread([this, job, kind, self] {
        bool installed = false;
        if (kind == 1) {
            fs::path target;
            installed = InstallProgramPackage(job, upgradeList_, installedVersion_, target);
            targetFolder_ = target;
            // The installed number moves up only on success; after a failure the old one stays.
            if (installed) installedVersion_ = latestVersion_;
        } else {
            installed = InstallConfigPackage(job, latestConfigVersion_);
            if (installed) installedConfigVersion_ = latestConfigVersion_;
        }
        // The dialog reads the worker's fields only after this post.
        plat::post(self, UM_UPDATE_STEP, installed ? 11 : 12, 0);
    });
}

// Stores the window's place before it closes, so that a following window can open over it.
void CUpdateDlg::finish() {
    const plat::Rect r = windowRect();
    app_.SetDialogRect(r.left, r.top, r.right, r.bottom);
    endDialog(plat::IDOK);
}

void CUpdateDlg::ShowPercent(int percent) {
    percent_ = percent;
    wchar_t text[16];
    std::swprintf(text, 16, L"%d%%", percent);
    ratio_.SetText(text);
    // The bar is drawn by paint(), not by a control, so its area has to be invalidated by hand.
    invalidate(kBarRect);
}

void CUpdateDlg::onProgress(std::uint64_t received, std::int64_t total) {
    if (total <= 0) return;  // no size announced: the ratio stays as it is
    // Calculated in double, so large byte counts times 100 cannot overflow an integer. The
    // fraction is cut off: 999 of 1000 bytes show 99, and 100 appears only when everything has
    // arrived.
    const int percent = static_cast<int>(static_cast<double>(received) * 100.0 / static_cast<double>(total));
    percent_ = percent;
    wchar_t text[16];
    std::swprintf(text, 16, L"%2d%%", percent);
    ratio_.SetText(text);
    invalidate(kBarRect);
    if (static_cast<std::int64_t>(received) >= total) invalidate();
}

// The order matters: the database is closed and the cookies are stored before the main program
// starts, and the data host is handed over only once that start has succeeded.
void CUpdateDlg::StartMainProgram() {
    if (dataService.closeDb) dataService.closeDb();
    // The main program's browser reads the login's cookies from the store.
    AwaitCookieHandOver();
    // An empty startMain counts as a failed start, which closes the window below.
    mainStarted_ = startMain && startMain(static_cast<std::int64_t>(handle()), mainProgram_);
    mainStartedAt_ = std::chrono::steady_clock::now();
    if (mainStarted_ && dataService.handOverHost) dataService.handOverHost();
    // The main program closes this window once its own is up; without it
    // nothing else would end the launcher.
    if (!mainStarted_) {
        endDialog(plat::IDOK);
        return;
    }
    setTimer(kMainProgramTimer, 500);
}

// Runs every 500 ms as the fallback for a main program that never sends its close message. The
// decision rests on whether it started, whether it still runs and how long ago it was started; the
// log tells the two endings apart.
void CUpdateDlg::checkMainProgram() {
    const bool running = mainProgram_.running();
    if (StopWaitingForMainProgram(mainStarted_, running, std::chrono::steady_clock::now() - mainStartedAt_)) {
        killTimer(kMainProgramTimer);
        launcherLog().Write(running ? L"Talvor未关闭启动窗口" : L"Talvor已退出");
        endDialog(plat::IDOK);
    }
}

void CUpdateDlg::paint(plat::Canvas& canvas) {
    const plat::Rect client = clientRect();
    if (!background_.isNull()) canvas.drawImage(background_, client);
    else canvas.fillRect(client, plat::rgb(24, 28, 35));
    star_.Paint(canvas);
    status_.Paint(canvas);
    ratio_.Paint(canvas);
    // The percentage as a bar under the texts.
    canvas.fillRect(kBarRect, plat::rgb(14, 17, 23));
    canvas.frameRect(kBarRect, plat::rgb(52, 62, 80));
    // Received bytes can exceed the announced size, so the value is limited before it becomes a
    // width. The inside of the bar is 444 - 36 - 2 = 406 wide, so 50 percent fills 203 pixels and
    // 0 draws nothing.
    const int p = std::clamp(percent_.load(), 0, 100);
    const int width = (kBarRect.right - kBarRect.left - 2) * p / 100;
    if (width > 0)
        canvas.gradientFill(plat::Rect{kBarRect.left + 1, kBarRect.top + 1, kBarRect.left + 1 + width, kBarRect.bottom - 1},
                            plat::argb(255, 74, 128, 200), plat::argb(255, 110, 170, 240), false);
}

}  // namespace login::ui
