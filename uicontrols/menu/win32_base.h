#pragma once
// Small window wrappers under the skinned menu: a wrapper owns one
// platform window and routes every message of it to a virtual handler.

#include <memory>
#include <string>

#include "ui/message.h"
#include "ui/window.h"

namespace menu {

class CWin32Base {
public:
    CWin32Base();
    virtual ~CWin32Base();
    CWin32Base(const CWin32Base&) = delete;
    CWin32Base& operator=(const CWin32Base&) = delete;

    virtual plat::LResult WindowProc(plat::Message& m) = 0;
    // Window classes need no registration on this platform; kept so the
    // creation sequence reads as it does on every other.
    void RegisterWindowClass() {}
    // Creates the window (pop-up in mode 2), lays it out (OnCreated) and
    // shows it without activating it unless `activate`. False on failure.
    bool CreateWnd(bool activate = false);
    virtual void OnCreated() {}
    plat::Window* Window() const;
    bool HasWindow() const;
    void DestroyWnd();

    plat::Window* ownerWindow = nullptr;
    int mode = 1;  // 2 = pop-up
    std::wstring className = L"TalvorWinMenuExBase";
    std::wstring title;

private:
    class Host;
    std::unique_ptr<Host> host_;
};

class CWin32BaseDlg : public CWin32Base {
public:
    CWin32BaseDlg() { title = L"Qirvo"; }
    plat::LResult WindowProc(plat::Message& m) override;
    virtual plat::LResult OnDestroy() { return 0; }
    virtual plat::LResult OnKillFocus(plat::Message&) { return 0; }
    virtual plat::LResult OnKeyDown(plat::Message&) { return 0; }
    virtual plat::LResult OnTimer(plat::Message&) { return 0; }
    virtual void Redraw();
    virtual void Close();
    // Looks at a message of the menu's loop; true swallows it.
    virtual bool FilterMessage(plat::Message&) { return false; }

    bool closed = false;
};

}  // namespace menu
