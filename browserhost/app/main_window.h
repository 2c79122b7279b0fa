#pragma once
// The main window: the one window of the host that other programs see. It
// sits in the parent's place, holds the page view, takes requests from the
// parent and from pages (messages and typed texts) and passes the page's
// reports on to the parent.
//
// Threads: the UI thread.

#include <functional>
#include <memory>
#include <vector>

#include "app/floating_page.h"
#include "app/formula_loader.h"
#include "app/holder_follow.h"
#include "app/page_view.h"
#include "app/popup_page.h"
#include "app/room_view.h"
#include "ui/window.h"

namespace browserhost {

class MainWindow : public plat::Window {
public:
    explicit MainWindow(HostContext& context);
    ~MainWindow() override;

    // With a parent: a frameless window that the parent places with
    // QV_3WMOVEWINDOW; without one an ordinary top-level window. Hidden in
    // page mode 3.
    bool createMain();
    plat::LResult handleMessage(plat::Message& m) override;

    // Called when the window is destroyed (the program ends its loop).
    std::function<void()> onDestroyed;

    CViewManager& views() { return views_; }
    CPopPageManager& popups() { return popups_; }
    CRoomManager& rooms() { return rooms_; }
    CFloatingPage& floating() { return floating_; }

private:
    void copyData(const plat::CopyDataStruct& data);
    void closeRequest();
    void formulaDialog();
    PageBrowser* currentBrowser();

    HostContext& context_;
    CViewManager views_;
    CPopPageManager popups_;
    CRoomManager rooms_;
    CFloatingPage floating_;
    CTalvorFormula formula_;
    int menuHeight_ = 0;  // the menu bar of a window without a parent
    HolderFollower holder_;
};

}  // namespace browserhost
