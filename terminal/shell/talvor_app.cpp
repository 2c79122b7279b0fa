#include "talvor_app.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "context_menus.h"
#include "countdown_notice.h"
#include "datahelpers/qvlog.h"
#include "launch.h"
#include "login_info.h"
#include "logout_request.h"
#include "qvutility.h"
#include "shell_ids.h"
#include "start_to_board.h"
#include "system/ini_file.h"
#include "system/system.h"
#include "talvor_doc.h"
#include "terminal/lua/lua_scripts.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/ipc.h"
#include "ui/message_ids.h"
#include "ui/soft_check.h"

namespace shell {
namespace fs = std::filesystem;

const wchar_t* const CTalvorApp::kWorkSpaceSection = L"Software\\Qirvo新ZerlV3\\Talvor\\WorkSpace";

namespace {

// When the formula store loads if no board has been painted by then.
constexpr std::chrono::seconds kFormulaLoadAtTheLatest{5};

fs::path userDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : ".") / ".local" / "share";
}

// "<user>_Talvor_<yyyymmdd>_<hhmmss>.dmp" of UTC plus 8 hours, the hour not
// wrapped at 24.
std::string crashReportName() {
    const char* user = std::getenv("USER");
    std::string name = user && *user ? user : "user";
    if (name.size() > 63) name.resize(63);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[128];
    std::snprintf(text, sizeof text, "%s_Talvor_%04d%02d%02d_%02d%02d%02d.dmp", name.c_str(), utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour + 8, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace

CTalvorApp::CTalvorApp(Services services) : services_(std::move(services)) {}

CTalvorApp::~CTalvorApp() {
    frame_.reset();
    doc_.reset();
    instance_.reset();
}

fs::path CTalvorApp::SettingsStore() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const fs::path config = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : ".") / ".config";
    return config / "talvor" / "settings.ini";
}

bool CTalvorApp::InitInstance(const std::vector<std::string>& argv) {
    // The formula store loads in the loop's next turn after the first board
    // is painted (see step 17-20).
    LogStartToBoard([load = services_.loadFormulas] {
        if (load) plat::Application::postTask(load);
    });
    const fs::path folder = plat::sys::programFolder();
    // 1. Only the launcher starts the main program.
    if (!HasLaunchMarker(JoinCommandLine(argv))) {
        if (services_.startProcess) services_.startProcess({(folder / kLauncherFile).string()});
        return false;
    }
    // 3. The favourite formulas.
    if (services_.loadFavorites) {
        services_.loadFavorites();
        favoritesLoaded_ = true;
    }
    // 4. The data service and its local stores.
    if (services_.connect) services_.connect();
    connected_ = true;
    if (services_.checkDb && !services_.checkDb()) {
        if (services_.disconnect) services_.disconnect();
        connected_ = false;
        plat::messageBox(0, L"盘前数据损坏，请重新启动软件以进行同步", L"错误", plat::MB_OK);
        return false;
    }
    // 5. The embedded browser engine.
    if (services_.browser.startEngine) browserEngineStarted_ = services_.browser.startEngine();
    // 7. A crash leaves a backtrace where the user keeps dumps; the folder
    // is never made by the program.
    plat::sys::installCrashHandler(userDataFolder() / "TalvorDump" / crashReportName());
    // 9. One instance: a second start brings the first forward and ends.
    instance_ = std::make_unique<plat::ipc::SingleInstance>(kInstanceName);
    if (!instance_->isFirst()) {
        instance_->activateFirst();
        return false;
    }
    // 11. The signed-in user, for the data service.
    stUserInfo userInfo;
    {
        LoginInfoMgr login;
        const std::vector<std::string> info = login.getcurrentinfo();
        TokenUser user;
        if (info.size() > 0) user.name = info[0];
        if (info.size() > 1) user.autoLoginCookie = info[1];
        if (info.size() > 2) user.snapCookie = info[2];
        userInfo = MakeUserInfo(user);
        if (services_.setUserInfo) services_.setUserInfo(userInfo);
    }
    // 13. The shared pop-up menus.
    ContextMenus::Instance().RegisterProgramMenus();
    // 14, 15. Scripts and the script log.
    OpenLuaState();
    RegisterLuaBindings();
    InitLog(1, "script", "log", nullptr, 0x300000, 2);
    // 17-20. The formula store, the engine's data and the usage statistics:
    // nothing the first board shows reads them, so they load once it is
    // painted, or first when something asks for them sooner.
    if (services_.deferFormulas) services_.deferFormulas(userInfo);
    // A first page without a quote list paints no board: the store, the
    // cloud indicators' notices and the usage statistics load all the same.
    if (services_.loadFormulas) plat::Application::postTaskAfter(kFormulaLoadAtTheLatest, services_.loadFormulas);
    // 16, 21. The document of the single-document template, then its
    // frame and view.
    doc_ = std::make_unique<CTalvorDoc>();
    if (!doc_->OnNewDocument()) return false;
    std::unique_ptr<MainTabController> tab = services_.createMainTab ? services_.createMainTab() : nullptr;
    CMainFrame::Hooks hooks = FrameHooks(services_);
    hooks.view.kickedOutNotice = [this] {
        CountdownNotice notice(L"您的帐户在异地登录,你当前的新Zerl账号已经退出.\r\n如果这不是你本人的操作,请注意账号安全!",
                               kMainTitle);
        notice.Run(frame_.get());
    };
    frame_ = std::make_unique<CMainFrame>();
    if (!frame_->Create(plat::Rect{0, 0, 1280, 800}, std::move(tab), std::move(hooks))) return false;
    instance_->setMainWindow(frame_->handle());
    // A second start brings this one forward, out of the tray as well.
    CMainFrame* frame = frame_.get();
    plat::ipc::setActivationHandler([frame] { frame->ShowFromTray(); });
    // 24. Place and show the frame.
    PlaceMainWindow();
    frame_->GetView()->OnInitialUpdate();
    if (services_.browser.initPrograms) services_.browser.initPrograms(frame_->handle());
    // 25. The launcher's window goes.
    if (const plat::Handle launcher = LauncherWindowFromArguments(JoinArguments(argv))) {
        // The launcher carries it out in its own time; the frame paints meanwhile.
        plat::ipc::dismissWindow(launcher);
    }
    return true;
}

CMainFrame::Hooks CTalvorApp::FrameHooks(const Services& services) {
    CMainFrame::Hooks hooks = services.frame;
    hooks.view.startProcess = services.startProcess;
    hooks.view.imClientCount = services.imClientCount;
    hooks.view.findCommodity = services.findCommodity;
    hooks.view.blocks = services.blocks;
    hooks.view.registerEventNotice = services.registerEventNotice;
    hooks.view.browserState = services.browser.programState;
    hooks.view.browserCopyData = services.browser.copyDataToPrograms;
    hooks.exitQuestion = services.exitQuestion;
    hooks.beforeClose = [save = services.saveFavorites, close = services.closeStatistics] {
        if (save) save();
        if (close) close();
    };
    hooks.newsDownload = services.download;
    hooks.view.logoutRequest = [](const std::string& address) { SendLogoutRequest(address); };
    const fs::path terminalIni = fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "talvor.ini";
    hooks.view.accountHost = plat::text::toUtf8(
        plat::sys::getPrivateProfileString(L"Terminal", L"account_host", L"http://passport.talvor.cn", terminalIni));
    hooks.webHost = plat::sys::getPrivateProfileString(L"Terminal", L"web_host", hooks.webHost, terminalIni);
    hooks.view.blogHost = plat::sys::getPrivateProfileString(L"Terminal", L"blog_host", hooks.view.blogHost, terminalIni);
    return hooks;
}

void CTalvorApp::PlaceMainWindow() {
    const fs::path store = SettingsStore();
    const int first = plat::sys::getPrivateProfileInt(kWorkSpaceSection, L"ApplicationFirst", 1, store);
    // Maximised at the first start, and later as the frame was at its last exit.
    const bool maximized =
        first != 0 || plat::sys::getPrivateProfileInt(kWorkSpaceSection, L"Maximized", 0, store) != 0;
    plat::Rect r = frame_->windowRect();
    if (r.width() < kMinWidth || r.height() < kMinHeight) r = plat::Rect{0, 0, kMinWidth, kMinHeight};
    const plat::Rect area = plat::Window::workArea({r.left + r.width() / 2, r.top + r.height() / 2});
    const int x = area.left + (area.width() - r.width()) / 2;
    const int y = area.top + (area.height() - r.height()) / 2;
    frame_->move(plat::Rect{x, y, x + r.width(), y + r.height()});
    frame_->show(maximized ? plat::ShowCommand::Maximize : plat::ShowCommand::Show);
    frame_->update();
    // Noted once: every later start finds it noted, and a write (flushed to
    // disk) at each of them would come before the first board. The state
    // is noted with it, for a first run that never reaches its exit.
    if (first == 0) return;
    std::error_code ec;
    fs::create_directories(store.parent_path(), ec);
    plat::sys::writePrivateProfileString(kWorkSpaceSection, L"ApplicationFirst", L"0", store);
    plat::sys::writePrivateProfileString(kWorkSpaceSection, L"Maximized", L"1", store);
}

int CTalvorApp::ExitInstance() {
    if (frame_) {
        const fs::path store = SettingsStore();
        std::error_code ec;
        fs::create_directories(store.parent_path(), ec);
        plat::sys::writePrivateProfileString(kWorkSpaceSection, L"Maximized", frame_->WasMaximized() ? L"1" : L"0",
                                             store);
        plat::ipc::setActivationHandler({});
        // The browser programs go with the view.
        if (services_.browser.finitPrograms) services_.browser.finitPrograms();
        frame_.reset();
        if (services_.logout) services_.logout();
    }
    if (connected_ && services_.disconnect) services_.disconnect();
    connected_ = false;
    if (browserEngineStarted_ && services_.browser.stopEngine) services_.browser.stopEngine();
    browserEngineStarted_ = false;
    // No script runs after the frame and view are gone.
    CloseLuaState();
    // Saving rewrites the whole file: only favourites loaded in this run.
    if (favoritesLoaded_ && services_.saveFavorites) services_.saveFavorites();
    return 0;
}

}  // namespace shell
