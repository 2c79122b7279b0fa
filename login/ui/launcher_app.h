#pragma once
// The launcher's application object: the start-up sequence and what the
// three windows share (install folder, descriptor, login list, proxy and
// connection settings, the last dialog's place, the pictures).
//
// Threads: fields are written on the UI thread only; workers of the
// dialogs read the connection settings while the UI thread waits in a
// modal dialog.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "data_update.h"
#include "hand_over.h"
#include "http_client.h"
#include "login_list.h"
#include "login_settings.h"
#include "product_descriptor.h"
#include "ui/image.h"
#include "ui/ipc.h"
#include "ui/types.h"

namespace login::ui {

// The main program's single-instance name and window title, and the launcher's own.
inline constexpr const char kMainProgramInstance[] = "Talvor2011-6-7";
inline constexpr const char kLauncherInstance[] = "{F57FE09B-21BC-4025-84E9-BA979FE3CC7A}";
inline constexpr const wchar_t kProductTitle[] = L"新Zerl";

class CTalvorLoginApp {
public:
    CLoginList m_loginList;
    CProductDescriptor m_descriptor;
    std::filesystem::path m_installFolder;
    int m_proxyKind = 0;
    std::string m_proxyAddress, m_proxyUser, m_proxyPassword;
    std::string m_dnsServers = kDefaultDnsServers;
    int m_connectionMode = 0;
    LoginSettings m_settings;
    plat::Image m_loginBackground, m_updateBackground, m_sinaIcon, m_qqIcon;

    // Free bytes for the user on the install folder's file system; tests
    // replace it.
    std::function<std::uint64_t(const std::filesystem::path&)> freeSpace;
    // The data side for the data mode (the program binds the data-point client).
    DataService dataService;
    // The main program, started ahead beside the sign-in (see StartAhead).
    MainProgramAhead m_mainProgramAhead;
    // Installs the crash report handler; tests that run the start-up in
    // their own process replace it.
    std::function<void()> installCrashHandler;
    // Runs the three windows once start-up has passed; tests replace it.
    std::function<void()> runWindows;

    CTalvorLoginApp();
    ~CTalvorLoginApp();
    CTalvorLoginApp(const CTalvorLoginApp&) = delete;
    CTalvorLoginApp& operator=(const CTalvorLoginApp&) = delete;

    // The start-up sequence up to the windows; false when the launcher ends
    // early (another instance, too little space). Then the windows run.
    bool InitInstance();
    int ExitInstance();

    void SetDialogRect(int left, int top, int right, int bottom) { dialogRect_ = {left, top, right, bottom}; }
    plat::Rect GetDialogRect() const { return dialogRect_; }
    void RecheckProxy();

    // The settings of the proxy reader's proxy, and of every connection mode.
    stHttpConnection proxyConnection() const;
    std::array<stHttpConnection, 4> connectionAttempts() const;
    stHttpConnection modeConnection() const { return connectionAttempts()[m_connectionMode & 3]; }

    // The two backgrounds and the two outside-account icons of the install
    // folder. With the picture reader started they are read on its thread,
    // beside the start's steps, the update background first: it is in its
    // field once awaitUpdatePicture has returned (the software check's window
    // awaits it), the login window's three once awaitLoginPictures has (that
    // window awaits them; the icons' reader is a plug-in the loader opens).
    // Without the reader, the update background is read here and the login
    // window's pictures on a thread of their own.
    void loadPictures();
    void awaitUpdatePicture();
    void awaitLoginPictures();
    // Starts the picture reader, which reads the pictures loadPictures names.
    // Made before libcurl's thread takes the loader's lock: a thread made
    // while that lock is held waits for it.
    void startPictureReader();
    // The outside login's page in the browser host: the account it reported,
    // or "" when the user closed it.
    std::string ShowOutsidePage(const std::string& url, const std::wstring& caption);
    // The three windows in their order (what runWindows runs unless a test
    // replaces it).
    void runDefaultWindows();
    // What the end of the sign-in needs, started ahead to start up beside
    // the software check and the sign-in: the data host (the data window's
    // first call) and the main program (the hand-over). Each starts unless
    // it runs already. EndUnusedAhead ends what was started ahead and not
    // used: before an installation replaces their files, after a sign-in
    // that does not succeed, on a stop signal.
    void StartAhead();
    void EndUnusedAhead();

private:
    bool otherInstanceRaised();

    struct LoginPictures {
        plat::Image background, sina, qq;
    };
    struct PictureFiles {
        std::filesystem::path update, login, sina, qq;
        LoginPictures readLogin() const;
    };
    void endPictureReader();
    std::promise<PictureFiles> pictureFiles_;
    bool picturesNamed_ = false;
    std::future<plat::Image> updatePicture_;
    std::future<LoginPictures> loginPictures_;
    std::thread pictureReader_;
    plat::Rect dialogRect_;
    std::unique_ptr<plat::ipc::SingleInstance> ownInstance_;  // held until the launcher ends
};

// Registers the animated-picture control of `folder` in the user's class
// registry (what installing a control does); true when recorded.
bool RegisterControl(const std::filesystem::path& folder, const std::string& name);

// Where a launcher window now at `frame` opens over the last one's
// rectangle: on its centre, so that windows of other sizes follow one
// another where the first was placed, centred on the screen.
plat::Rect OverLastDialog(const plat::Rect& last, const plat::Rect& frame);

// The process's one application object.
CTalvorLoginApp& theApp();

}  // namespace login::ui
