#pragma once
// CTalvorApp: the main program's start-up and exit. Started by the login
// launcher with its window and the launch marker, it connects the data
// service, keeps one instance, hands the signed-in user on, opens the
// scripts and the log, creates the frame and view, shows the frame and
// closes the launcher's window. Without the marker it starts the launcher
// and ends.
//
// The data service and the later subsystems are reached through
// Services, so that each step is tested with recording doubles.
//
// UI thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/session_records.h"
#include "main_frame.h"

namespace plat::ipc {
class SingleInstance;
}

namespace shell {

class CTalvorDoc;

class CTalvorApp {
public:
    struct Services {
        std::function<int()> connect;      // FeedportInit
        std::function<bool()> checkDb;     // CheckDB
        std::function<void()> disconnect;  // FeedportFini
        std::function<void(const stUserInfo&)> setUserInfo;
        std::function<void()> logout;      // UserLogout
        // Steps of subsystems loaded into the program (formula store,
        // favourites, usage statistics); skipped when missing.
        std::function<void()> loadFavorites;
        // The formula store, the user's parameters, the engine's data and
        // the usage statistics of the signed-in user: deferFormulas hands
        // their loading to the formula engine, which runs it when first
        // asked for; loadFormulas runs it now unless it has run.
        std::function<void(const stUserInfo&)> deferFormulas;
        std::function<void()> loadFormulas;
        std::function<void()> saveFavorites;
        // Closes the formula-usage statistics (every close attempt).
        std::function<void()> closeStatistics;
        // Starts a program from its argument vector without waiting.
        std::function<bool(const std::vector<std::string>&)> startProcess;
        std::function<int()> imClientCount;
        // Creates the main tab's controller; null without its library.
        std::function<std::unique_ptr<MainTabController>()> createMainTab;
        std::function<std::optional<CMainFrame::ExitAnswer>(int, int)> exitQuestion;
        // Downloads an address into a file (0 on success), off the UI thread.
        std::function<int(const std::string&, const std::filesystem::path&)> download;
        // The data service's event notices (see CTalvorView::Hooks).
        std::function<std::function<void()>(std::function<void(int)>)> registerEventNotice;
        // The user blocks of the data service.
        BlockHooks blocks;
        // The goods id of a market and code (0: none).
        std::function<std::uint32_t(std::uint32_t, const std::wstring&)> findCommodity;
        // The frame's reach into the formula engine, its dialogs and the
        // cloud-indicator catalogue (the rest of the frame's and view's
        // hooks come from the services here).
        CMainFrame::Hooks frame;
        // The browser-pane library: its engine, and the browser programs
        // living in the main window; skipped when missing.
        struct Browser {
            std::function<bool()> startEngine;
            std::function<void()> stopEngine;
            std::function<void(plat::Handle)> initPrograms;
            std::function<void()> finitPrograms;
            std::function<void(const plat::CopyDataStruct&)> copyDataToPrograms;
            std::function<plat::LResult(plat::WParam, plat::LParam)> programState;

            template <class Visit>
            static constexpr void forEachMember(Visit&& visit) {
                using enum plat::hooks::Filler;
                visit("startEngine", &Browser::startEngine, root);
                visit("stopEngine", &Browser::stopEngine, root);
                visit("initPrograms", &Browser::initPrograms, root);
                visit("finitPrograms", &Browser::finitPrograms, root);
                visit("copyDataToPrograms", &Browser::copyDataToPrograms, root);
                visit("programState", &Browser::programState, root);
            }
        } browser;

        // Who fills each member: the composition root, or nobody when a
        // default serves (the exit dialog asks the exit question).
        template <class Visit>
        static constexpr void forEachMember(Visit&& visit) {
            using enum plat::hooks::Filler;
            visit("connect", &Services::connect, root);
            visit("checkDb", &Services::checkDb, root);
            visit("disconnect", &Services::disconnect, root);
            visit("setUserInfo", &Services::setUserInfo, root);
            visit("logout", &Services::logout, root);
            visit("loadFavorites", &Services::loadFavorites, root);
            visit("deferFormulas", &Services::deferFormulas, root);
            visit("loadFormulas", &Services::loadFormulas, root);
            visit("saveFavorites", &Services::saveFavorites, root);
            visit("closeStatistics", &Services::closeStatistics, root);
            visit("startProcess", &Services::startProcess, root);
            visit("imClientCount", &Services::imClientCount, root);
            visit("createMainTab", &Services::createMainTab, root);
            visit("exitQuestion", &Services::exitQuestion, inside);
            visit("download", &Services::download, root);
            visit("registerEventNotice", &Services::registerEventNotice, root);
            visit("blocks", &Services::blocks, root);
            visit("findCommodity", &Services::findCommodity, root);
            visit("frame", &Services::frame, root);
            visit("browser", &Services::browser, root);
        }
    };

    explicit CTalvorApp(Services services);
    // The frame's and view's hooks the services give (all but those tied to
    // the running application object), for a frame made from them.
    static CMainFrame::Hooks FrameHooks(const Services& services);
    ~CTalvorApp();

    // False: the program ends without running its message loop.
    bool InitInstance(const std::vector<std::string>& argv);
    // The exit steps for what InitInstance did; the exit code.
    int ExitInstance();

    CMainFrame* MainFrame() const { return frame_.get(); }
    CTalvorDoc* Document() const { return doc_.get(); }
    // The settings store file and its section of the program's state.
    static std::filesystem::path SettingsStore();
    static const wchar_t* const kWorkSpaceSection;

private:
    void PlaceMainWindow();

    Services services_;
    std::unique_ptr<plat::ipc::SingleInstance> instance_;
    std::unique_ptr<CTalvorDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    bool connected_ = false;
    bool favoritesLoaded_ = false;
    bool browserEngineStarted_ = false;
};
static_assert(plat::hooks::namesEveryMember<CTalvorApp::Services::Browser>());
static_assert(plat::hooks::namesEveryMember<CTalvorApp::Services>());

}  // namespace shell
