/*
 * Starts the IM client, runs its main loop and takes it down again. InitInstance loads the options
 * first, since they decide on single-instance mode, then the skin and plugins, and last calls the
 * main window factory, which must be registered beforehand. When it returns false, the caller is
 * to leave with the exit code instead of calling Run. Run ends by releasing what was loaded.
 */
#include "app/qirvo_im_client_app.h"

#include <cstdio>

#include "core/app_options.h"
#include "core/foundation.h"
#include "core/skin_texts.h"
#include "plugin/plugin_mgr.h"
#include "purple/core_setup.h"
#include "skin_images.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/ipc.h"
#include "ui/window.h"

namespace {
// Shared by the free functions below and the application object; an empty factory means no window
// is made.
ImAppSlots g_slots;
}

const ImAppSlots& GetImAppSlots() { return g_slots; }
void SetMainWindowFactory(MainWindowFactory factory) { g_slots.makeMainWindow = std::move(factory); }
bool HasMainWindowFactory() { return static_cast<bool>(g_slots.makeMainWindow); }

namespace ui {
void ReleaseSkinImageTable() { GetSkinImageTable().clear(); }
}  // namespace ui

CQirvoIMClientApp::CQirvoIMClientApp() = default;
CQirvoIMClientApp::~CQirvoIMClientApp() = default;

bool CQirvoIMClientApp::InitInstance(int& argc, char** argv) {
    plat::sys::setChinaTimeZone();
    const std::filesystem::path folder = plat::sys::programFolder();
    // Before anything else reads an option.
    LoadAppOptions(L"imconfig.xml", folder, GetAppOptionTable());
    application_ = std::make_unique<plat::Application>(argc, argv);
    application_->closeOnStopSignal();
    // Any value but "0" keeps the check on.
    if (GetAppOption(L"SingleInstance") != L"0") {
        single_ = std::make_unique<plat::ipc::SingleInstance>("QirvoIM");
        if (!single_->isFirst()) {
            // A later instance asks the first to come forward and then ends: exit code 0 if that
            // worked, 1 if not.
            exitCode_ = single_->activateFirst() ? 0 : 1;
            return false;
        }
    }
    standalone_ = GetAppOption(L"Standalone") == L"1";
    const std::filesystem::path data = GetUserDataFolder();
    // The folder is made before the crash handler is given a file path inside it.
    CreateDirectoryTree(data / "dumps");
    plat::sys::installCrashHandler(data / "dumps" / "QirvoIMClient.crash");

    const std::filesystem::path skin = folder / "pixmaps";
    ui::LoadSkinImagesAt(L"images.xml", skin);
    ui::LoadSkinTexts(L"texts.xml", skin);
    // Before the main window, whose buddy menu lists their entries.
    platform::CPluginMgr::Instance().LoadInstalled();

    if (g_slots.makeMainWindow) {
        const plat::Handle window = g_slots.makeMainWindow();
        mainWindow_ = window;
        if (single_) single_->setMainWindow(window);
        std::fputs("QirvoIMClient: main window ready\n", stdout);
        std::fflush(stdout);
        // The handler keeps the window's handle, not a pointer, and looks it up on each request,
        // so a request arriving after the window is gone only prints the line.
        plat::ipc::setActivationHandler([window] {
            std::fputs("QirvoIMClient: asked to come forward\n", stdout);
            std::fflush(stdout);
            if (plat::Window* w = plat::Window::fromHandle(window)) {
                w->show(plat::ShowCommand::Restore);
                w->bringToFront();
            }
        });
    } else {
        std::fputs("QirvoIMClient: no main window installed\n", stdout);
        std::fflush(stdout);
        plat::ipc::setActivationHandler([] {
            std::fputs("QirvoIMClient: asked to come forward\n", stdout);
            std::fflush(stdout);
        });
    }
    return true;
}

int CQirvoIMClientApp::Run() {
    const int code = application_ ? application_->exec() : exitCode_;
    // A stop signal ended the loop: the main window goes as the terminal's
    // request to end makes it go (the chat core signed off, the live-room
    // pages and tool windows closed).
    if (plat::Application::stopSignal())
        if (plat::Window* window = plat::Window::fromHandle(mainWindow_)) window->destroy();
    // The chat core is shut down first; plugins, skin pictures and options then go in the reverse
    // of the order InitInstance loaded them.
    ShutdownLibpurple();
    platform::CPluginMgr::Instance().UnloadAll();
    ui::ReleaseSkinImageTable();
    FreeAppOptionTable(GetAppOptionTable());
    return code;
}

void CQirvoIMClientApp::QuitMainLoop() { plat::Application::quit(0); }
