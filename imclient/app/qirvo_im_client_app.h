#pragma once
// The IM client program: start-up (options, single instance, skin), the
// UI thread's loop, which also runs the chat library (Qt runs on glib's
// default context), and the end of the run.
//
// Threads: UI thread only.
#include <functional>
#include <memory>

#include "system/hook_table.h"
#include "ui/types.h"

namespace plat::ipc {
class SingleInstance;
}
namespace plat {
class Application;
}

// Makes the main window and returns its handle. The IM windows install it
// before InitInstance; without one the program runs without a window.
using MainWindowFactory = std::function<plat::Handle()>;
void SetMainWindowFactory(MainWindowFactory factory);
bool HasMainWindowFactory();

// The program's own slot, for its list of hooks left empty.
struct ImAppSlots {
    MainWindowFactory makeMainWindow;

    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        visit("makeMainWindow", &ImAppSlots::makeMainWindow, plat::hooks::Filler::root);
    }
};
static_assert(plat::hooks::namesEveryMember<ImAppSlots>());
const ImAppSlots& GetImAppSlots();

namespace ui {
// Forgets every picture of the skin image table.
void ReleaseSkinImageTable();
}  // namespace ui

class CQirvoIMClientApp {
public:
    CQirvoIMClientApp();
    ~CQirvoIMClientApp();

    // False when the program should end at once with ExitCode(): a second
    // instance that asked the first to come forward (0), or one that could
    // not reach it (1).
    bool InitInstance(int& argc, char** argv);
    int Run();
    int ExitCode() const { return exitCode_; }
    bool IsStandalone() const { return standalone_; }

    // Ends the loop of Run; the clean-up follows there.
    static void QuitMainLoop();

private:
    std::unique_ptr<plat::Application> application_;
    std::unique_ptr<plat::ipc::SingleInstance> single_;
    plat::Handle mainWindow_ = 0;
    bool standalone_ = false;
    int exitCode_ = 0;
};
