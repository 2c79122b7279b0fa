#pragma once
// Qv3wMgr: the browser programs (Qv3W) that live in windows of this
// program. A program that hosts one registers the browser's window; the
// manager hands copy-data records on to them, answers their state checks
// and closes them when the main view goes.
//
// A record that finds no live browser program starts one, whose
// ready report (QV_3WINITFANISH with its window) comes to a window of the manager's
// own; the records wait for that report and then go to it.
//
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/message.h"
#include "ui/program_messages.h"

namespace plat {
class Window;
namespace sys {
class Process;
}
}  // namespace plat

class Qv3wMgr {
public:
    static Qv3wMgr& Instance();

    // Once, after the main window is shown.
    void init(plat::Handle mainWindow);
    // Closes every registered browser program (posts WM_CLOSE) and forgets
    // them; the main window too.
    void finit();

    void Register(plat::Handle browserWindow);
    void Unregister(plat::Handle browserWindow);
    std::vector<plat::Handle> Browsers() const { return browsers_; }
    plat::Handle MainWindow() const { return main_; }

    // Hands a copy-data record on to every live browser program (the ones
    // gone are forgotten).
    void CopyDataTo(const plat::CopyDataStruct& record);
    // A browser program asks whether the window it lives in (lParam) is
    // still there: 1 when it is a live window, else 0.
    plat::LResult recvstateback(plat::WParam wParam, plat::LParam lParam);

    // The window the started browser programs report to; 0 before the
    // first start.
    plat::Handle ReportWindow() const;
    // Records waiting for a started browser program.
    std::size_t PendingRecords() const { return pending_.size(); }
    // The ready report: the program's window is registered and the waiting
    // records go to it.
    void OnReady(plat::Handle browserWindow);

    ~Qv3wMgr();

private:
    Qv3wMgr();
    void dropGone();
    bool startProgram();

    plat::Handle main_ = 0;
    std::vector<plat::Handle> browsers_;
    std::unique_ptr<plat::Window> reports_;
    // The program started last, ended by finit when it never reported.
    std::unique_ptr<plat::sys::Process> started_;
    std::vector<std::pair<std::uintptr_t, std::string>> pending_;
    bool starting_ = false;
};
