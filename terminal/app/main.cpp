// Talvor: the main terminal. The login launcher starts it with its window
// and the launch marker, or starts it ahead and hands those over once the
// user is signed in (login/launch/launch_arguments.h); see
// shell/talvor_app.h for the steps, and composition_root.h for how its
// services are put together.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "composition_root.h"
#include "launch_arguments.h"
#include "system/system.h"
#include "terminal/shell/start_to_board.h"
#include "ui/application.h"
#include "ui/font.h"
#include "ui/soft_check.h"
#include "user_tunables.h"

int main(int argc, char** argv) {
    // The programs this one starts get the user's allocator settings, not
    // the launcher's (before any thread starts: the environment is shared).
    login::RestoreUserTunables();
    // The font configuration is read beside the loading of the libraries:
    // the application's first look at the fonts uses it.
    plat::preloadFontConfiguration();
    const std::filesystem::path folder = plat::sys::programFolder();
    // Kept to the process's end (see ProgramLibraries).
    talvor::ProgramLibraries& libraries = *new talvor::ProgramLibraries;
    talvor::LoadBrowserLibrary(libraries, folder);
    plat::sys::setChinaTimeZone();
    talvor::LoadContentLibraries(libraries, folder);
    plat::Application application(argc, argv);
    application.closeOnStopSignal();

    shell::CTalvorApp::Services services;
    shell::ViewWebDialogs webDialogs;
    talvor::FillServices(services, libraries, webDialogs, folder);

    std::vector<std::string> args(argv, argv + argc);
    const std::vector<std::string> unset = talvor::UnsetHooks(services, libraries);
    // "--unset-hooks": the hooks left empty, one a line, and nothing else.
    if (args.size() == 2 && args[1] == "--unset-hooks") {
        for (const std::string& name : unset) std::printf("%s\n", name.c_str());
        return 0;
    }
    // A hook left empty is a door of the program that no user can open.
    if (!unset.empty()) {
        std::string names;
        for (const std::string& name : unset) names += " " + name;
        plat::softFailure("Talvor", "hooks left empty:" + names);
    }
    // Started ahead by the launcher: loaded beside its sign-in, the program
    // waits here, before anything of its own, for the arguments it would
    // otherwise have been started with. An input that ends first or a stop
    // signal ends it.
    if (args.size() == 2 && args[1] == login::kAwaitLaunchOption) {
        // Meanwhile the face that the theme's every font names loads, with
        // the glyphs of the board's first texts. Its regular weight only: the
        // first screen shows no bold text, and the bold face is a file of its
        // own, which took as long to open as the regular one.
        plat::preloadFaces({plat::Font{}, plat::Font{L"宋体", 14}},
                           L"0123456789.%+-代码名称涨幅现价涨跌买价卖价总量现量换手今开最高最低昨收市盈率");
        const auto waitStart = std::chrono::steady_clock::now();
        std::optional<std::vector<std::string>> handed =
            login::AwaitLaunchArguments(STDIN_FILENO, plat::sys::stopSignalPipe());
        if (!handed) return 0;
        handed->insert(handed->begin(), args[0]);
        args = std::move(*handed);
        shell::NoteWaitForLaunch(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waitStart));
    }
    // The skin's pictures are read on a thread of their own while the data
    // service connects and the frame is made up to the main tab, which loads them.
    talvor::ReadSkinAhead();
    talvor::SweepInterruptedSaves(folder);
    shell::CTalvorApp app(std::move(services));
    const int code = app.InitInstance(args) ? plat::Application::instance()->exec() : 0;
    // A stop signal ended the loop: the close of the window follows without
    // its question (favourites saved, usage reports sent, pages, drawn lines
    // and settings written, the IM client told to end).
    if (shell::CMainFrame* frame = app.MainFrame(); plat::Application::stopSignal() && frame && frame->exists())
        frame->CloseOnStopSignal();
    const int exitCode = app.ExitInstance();
    return code ? code : exitCode;
}
