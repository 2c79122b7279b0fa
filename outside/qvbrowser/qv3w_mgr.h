#pragma once
// Qv3wMgr: the browser programs (Qv3W) that live in windows of this
// program. A program that hosts one registers the browser's window; the
// manager hands copy-data records on to them, answers their state checks
// and closes them when the main view goes.
//
// UI thread only.

#include <vector>

#include "ui/message.h"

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

private:
    void dropGone();

    plat::Handle main_ = 0;
    std::vector<plat::Handle> browsers_;
};
