/*
 * Runs the launcher from its first checks to its exit. InitInstance finds the folder, reads the
 * settings, gives way to a running instance and checks the disk, then calls runWindows, which by
 * default shows the software check, the sign-in and the data update in turn. Pictures are read on
 * other threads and reach the UI thread through futures, so a window has to call the matching
 * await method before it uses them. ExitInstance, or failing that the destructor, finishes the
 * picture thread.
 */
#include "launcher_app.h"

#include <future>
#include <memory>
#include <system_error>

#include "crash_dump.h"
#include "folder_migration.h"
#include "free_space.h"
#include "login_dialog.h"
#include "login_exchange.h"
#include "login_log.h"
#include "stale_processes.h"
#include "system/atomic_file.h"
#include "system/system.h"
#include "third_login_dialog.h"
#include "ui/application.h"
#include "ui/com_registry.h"
#include "ui/dialogs.h"
#include "ui/ipc.h"
#include "update_dialog.h"

namespace fs = std::filesystem;

namespace login::ui {

namespace {

std::wstring wide(const std::string& utf8) { return Utf8ToWide(utf8); }

std::string orDefault(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

}  // namespace

// False when the library does not load, lacks the entry point or returns anything but 0 from it.
bool RegisterControl(const fs::path& folder, const std::string& name) {
    // As a silent regsvr32: the control's library records its own classes.
    plat::sys::Library library(folder / ("lib" + name + ".so"));
    using RegisterFn = std::int32_t (*)();
    const auto registerServer = library.loaded() ? library.function<RegisterFn>("DllRegisterServer") : nullptr;
    return registerServer != nullptr && registerServer() == 0;
}

CTalvorLoginApp& theApp() {
    static CTalvorLoginApp app;
    return app;
}

// Sets the default hooks, which can be replaced until InitInstance calls them. The lambda may keep
// "this" because the object can be neither copied nor moved.
CTalvorLoginApp::CTalvorLoginApp() {
    freeSpace = [](const fs::path& folder) { return plat::sys::freeDiskSpace(folder); };
    runWindows = [this] { runDefaultWindows(); };
    installCrashHandler = [] { InstallCrashHandler(true); };
}

stHttpConnection CTalvorLoginApp::proxyConnection() const {
    stHttpConnection c;
    c.proxyKind = m_proxyKind;
    c.proxyAddress = m_proxyAddress;
    c.proxyUser = m_proxyUser;
    c.proxyPassword = m_proxyPassword;
    return c;
}

std::array<stHttpConnection, 4> CTalvorLoginApp::connectionAttempts() const {
    return ConnectionAttempts(proxyConnection(), m_dnsServers);
}

void CTalvorLoginApp::RecheckProxy() {
    // The reader writes up to 259 bytes and the terminator.
    char text[260] = {};
    plat::sys::Library proxywatch(m_installFolder / "libProxywatch.so");
    using GetConfigFn = bool (*)(std::int32_t*, char*);
    if (const auto get = proxywatch.loaded() ? proxywatch.function<GetConfigFn>("GetCurrentConfig") : nullptr) {
        std::int32_t kind = 0;
        // The kind counts only when the reader reports success; otherwise it is 0.
        m_proxyKind = get(&kind, text) ? kind : 0;
    }
    m_proxyAddress = text;
    launcherLog().Write(L"ReCheck, Type=%d, Proxy=%ls", m_proxyKind, AnsiToWide(m_proxyAddress).c_str());
}

CTalvorLoginApp::LoginPictures CTalvorLoginApp::PictureFiles::readLogin() const {
    return LoginPictures{plat::Image::load(login), plat::Image::load(sina), plat::Image::load(qq)};
}

// Starts a thread that blocks until pictureFiles_ is given its paths, then answers through two
// promises. A second call returns while the thread is there, since a promise hands out its future
// only once.
void CTalvorLoginApp::startPictureReader() {
    if (pictureReader_.joinable()) return;
    std::promise<plat::Image> update;
    std::promise<LoginPictures> login;
    std::future<plat::Image> updateRead = update.get_future();
    std::future<LoginPictures> loginRead = login.get_future();
    try {
        pictureReader_ = std::thread([files = pictureFiles_.get_future(), update = std::move(update),
                                      login = std::move(login)]() mutable {
            PictureFiles named;
            // get throws future_error when the promise went away without a value. The paths then
            // stay empty, but both answers are still given, as a waiter would otherwise meet an
            // exception of its own.
            try {
                named = files.get();
            } catch (const std::future_error&) {
                // Nothing named: nothing read.
            }
            // Answered before the login pictures are read, so that the software window does not
            // wait for them.
            update.set_value(plat::Image::load(named.update));
            login.set_value(named.readLogin());
        });
    } catch (const std::system_error&) {
        return;  // no thread to spare: loadPictures reads them itself
    }
    // The members receive the futures only once the thread runs. After a failed start they stay
    // without a state, and the await methods return at once instead of waiting for an answer
    // nobody gives.
    updatePicture_ = std::move(updateRead);
    loginPictures_ = std::move(loginRead);
}

// Needs the install folder and the opened descriptor, which supplies the background names; an
// empty name falls back to the default.
void CTalvorLoginApp::loadPictures() {
    const std::string login = orDefault(m_descriptor.GetBkgndLogin(), "bg-login.gif");
    const std::string update = orDefault(m_descriptor.GetBkgndUpdate(), "bg-update.gif");
    const PictureFiles files{m_installFolder / update, m_installFolder / login,
                             m_installFolder / "sys" / "pic" / "sina.ico", m_installFolder / "sys" / "pic" / "qq.ico"};
    if (pictureReader_.joinable() && !picturesNamed_) {
        // Marked before the value is set because a promise takes only one: a second set_value,
        // here or in endPictureReader, would throw.
        picturesNamed_ = true;
        pictureFiles_.set_value(files);
        return;
    }
    m_updateBackground = plat::Image::load(files.update);
    try {
        // The lambda has its own copy of the paths, as this function may return before the thread
        // has read them. The future has to be kept: one from std::async waits in its destructor,
        // which would turn this into a read on the spot.
        loginPictures_ = std::async(std::launch::async, [files] { return files.readLogin(); });
    } catch (const std::system_error&) {
        // No thread to spare: read here, as the window would need them.
        std::promise<LoginPictures> now;
        // Puts the finished result into a future too, so awaitLoginPictures works the same way on
        // every route.
        now.set_value(files.readLogin());
        loginPictures_ = now.get_future();
    }
}

// get leaves the future without a state, so a later call finds it invalid and keeps the picture
// already stored.
void CTalvorLoginApp::awaitUpdatePicture() {
    if (updatePicture_.valid()) m_updateBackground = updatePicture_.get();
}

// Blocks until the three pictures are read, then moves them into their fields; further calls do
// nothing.
void CTalvorLoginApp::awaitLoginPictures() {
    if (!loginPictures_.valid()) return;
    LoginPictures pictures = loginPictures_.get();
    m_loginBackground = std::move(pictures.background);
    m_sinaIcon = std::move(pictures.sina);
    m_qqIcon = std::move(pictures.qq);
}

// True tells InitInstance to end this start, as the main program is already running.
bool CTalvorLoginApp::otherInstanceRaised() {
    if (plat::sys::isInstanceRunning(kMainProgramInstance)) {
        // The main program raises its own main window when asked.
        plat::ipc::SingleInstance main(kMainProgramInstance);
        if (!main.isFirst()) main.activateFirst();
        return true;
    }
    return false;
}

// Every path returns false, also the one on which the windows have run, so the result does not
// tell an early end from a complete run.
bool CTalvorLoginApp::InitInstance() {
    if (installCrashHandler) installCrashHandler();
    plat::sys::setChinaTimeZone();
    // Comes before the descriptor, the settings and the pictures, which are all looked up in this
    // folder.
    m_installFolder = plat::sys::programFolder();
    launcherLog().Init(L"Talvor");
    m_descriptor.Open(m_installFolder / "talvor.xml");
    m_settings = loadLoginSettings(m_installFolder);
    m_dnsServers = m_settings.dnsServers;
    // Called this early so that the pictures are read while the steps below go on.
    loadPictures();

    const auto migration = MigrateInstallation(m_installFolder, DefaultShortcutPlaces(), RegisterControl);
    if (migration.shortcutReplaced)
        plat::messageBox(0, L"QirvoOstrel更名为Qirvo新Zerl，软件程序现已完成更新！\n谢谢您的支持！",
                         AnsiToWide(m_descriptor.GetTitle()), plat::MB_ICONWARNING);

    // Without its runtime folder no program of the suite can reach another:
    // the user is told why instead of meeting a launcher that does nothing.
    if (const std::wstring fault = plat::sys::runtimeFolderFault(); !fault.empty()) {
        launcherLog().Write(L"%ls", fault.c_str());
        plat::messageBox(0, fault, kProductTitle, plat::MB_ICONERROR);
        return false;
    }
    if (otherInstanceRaised()) return false;
    // Kept in a member so that the claim lasts beyond this function, until ExitInstance gives it
    // up.
    ownInstance_ = std::make_unique<plat::ipc::SingleInstance>(kLauncherInstance);
    if (!ownInstance_->isFirst()) {
        ownInstance_->activateFirst();
        return false;
    }

    // Has to follow the instance checks: a main program in use has ended this start by then, and
    // is raised instead of being killed by its name.
    KillProcessesByNames({"Talvor", "Qv3W", "QirvoIMClient", "Feedhost"}, m_installFolder,
                         {m_mainProgramAhead.pid()});

    std::error_code ec;
    // With an error code the call does not throw; a folder that cannot be made does not stop the
    // start.
    fs::create_directories(m_installFolder / "QvTemp", ec);
    // What saves cut short in an earlier run left where the launcher keeps
    // the user's files (the login list, tokens, settings).
    for (const fs::path& f : {m_installFolder, m_installFolder / "login", m_installFolder / "sys"})
        plat::sys::removeStaleTemporaries(f);

    launcherLog().Write(L"检查磁盘空间");
    const std::string folder = m_installFolder.string() + "/";
    launcherLog().Write(L"检查: %ls", wide(folder).c_str());
    const std::uint64_t available = freeSpace(m_installFolder);
    launcherLog().Write(L"Available=%llu, Free=%llu", static_cast<unsigned long long>(available),
                        static_cast<unsigned long long>(available));
    if (!HasEnoughFreeSpace(available)) {
        plat::messageBox(0, L"磁盘空闲空间太小，至少100M以上.\n请清理磁盘空间", kProductTitle,
                         plat::MB_ICONWARNING);
        return false;
    }

    // Opened before the windows run, since ShowOutsidePage hands this list to the page.
    m_loginList.Open(m_installFolder / m_descriptor.GetLogin());
    runWindows();
    return false;
}

// Shows the three windows one after the other. The first two have a scope of their own, so each is
// destroyed before the next one is made.
void CTalvorLoginApp::runDefaultWindows() {
    // A package to install ends what starts here before its download (the
    // software window), a sign-in that does not succeed ends it, and the
    // accepted sign-in starts again what ended.
    StartAhead();
    {
        CUpdateDlg software(*this, UPDATE_MODE_SOFTWARE);
        software.run(ownInstance_.get());
    }
    // A stop signal ended the window: no other comes up.
    if (plat::Application::stopSignal()) {
        EndUnusedAhead();
        return;
    }
    {
        CTalvorLoginDlg dialog(*this);
        // Links the sign-in dialog to the browser page; the first argument is not used here.
        dialog.showOutsidePage = [this](const std::string&, const std::string& url, const std::wstring& caption) {
            return ShowOutsidePage(url, caption);
        };
        // Any result but IDOK ends the run without the data window, so the host and the main
        // program started ahead are ended as well.
        if (dialog.run(ownInstance_.get()) != plat::IDOK) {
            EndUnusedAhead();
            return;
        }
    }
    CUpdateDlg data(*this, UPDATE_MODE_DATA);
    data.dataService = dataService;
    data.run(ownInstance_.get());
    // A data window that ended before its hand-over (a stop signal) leaves
    // the main program unused.
    m_mainProgramAhead.endUnused();
}

// The host hook is optional and is tested before the call; the main program is started either way.
void CTalvorLoginApp::StartAhead() {
    if (dataService.startHost) dataService.startHost();
    m_mainProgramAhead.start(m_installFolder);
}

void CTalvorLoginApp::EndUnusedAhead() {
    if (dataService.endUnusedHost) dataService.endUnusedHost();
    m_mainProgramAhead.endUnused();
}

std::string CTalvorLoginApp::ShowOutsidePage(const std::string& url, const std::wstring& caption) {
    CThirdLoginDlg page(m_installFolder, m_loginList);
    page.m_caption = caption;
    page.m_url = url;
    // Every way of closing the page other than IDOK gives an empty name.
    return page.run() == plat::IDOK ? page.userName() : std::string();
}

// Destroying a std::thread that is still joinable ends the process, so the reader is joined here
// even if ExitInstance never ran. After ExitInstance this does nothing.
CTalvorLoginApp::~CTalvorLoginApp() { endPictureReader(); }

// A start that ended early never opened the windows; one that ended before
// it named the pictures leaves the reader nothing to read.
void CTalvorLoginApp::endPictureReader() {
    if (!pictureReader_.joinable()) return;
    if (!picturesNamed_) {
        picturesNamed_ = true;
        // The reader may still be blocked waiting for its paths. Empty ones let it run to its end;
        // without them the waits below would never return.
        pictureFiles_.set_value({});
    }
    awaitUpdatePicture();
    awaitLoginPictures();
    pictureReader_.join();
}

int CTalvorLoginApp::ExitInstance() {
    endPictureReader();
    // Collects the login pictures when they were read without the picture reader, in which case
    // endPictureReader has returned at once.
    awaitLoginPictures();
    launcherLog().Write(L"TalvorLogin Exited.\n");
    HttpGlobalCleanup();
    // Given up last, so a launcher started during the clean-up still finds this one. The
    // application object is static and would otherwise hold the claim until the process's static
    // objects are destroyed.
    ownInstance_.reset();
    return 0;
}

// Uses only the size of "frame", not its place. With "last" at 100,100 to 500,400 and a frame of
// 320 by 120, left is 100 + (400 - 320) / 2 = 140 and top is 100 + (300 - 120) / 2 = 190. A larger
// frame gets a negative offset and reaches out evenly on both sides: 600 wide starts at 0.
plat::Rect OverLastDialog(const plat::Rect& last, const plat::Rect& frame) {
    const int left = last.left + (last.width() - frame.width()) / 2;
    const int top = last.top + (last.height() - frame.height()) / 2;
    return plat::Rect::fromSize(left, top, frame.width(), frame.height());
}

}  // namespace login::ui
