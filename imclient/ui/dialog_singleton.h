#pragma once
// ui::CTalvorDialogSingleton<T>: the one instance per process of a skinned
// modeless dialog class (room list, create circle, circle list, the pages
// in the browser program).
//
// Instance() makes the object on first use, without its window; Show()
// creates the window the first time (parent: the given window, else the
// desktop), centres it on the screen, then shows and raises it; later
// Shows only show and raise it. Close (Escape, the caption's close button,
// WM_CLOSE) destroys the window, clears the instance and lets the UI
// dispatcher free the object after the current message, so a handler of
// the dialog may close it and a new instance can be made at once.
//
// Threads: UI thread only.
#include <algorithm>
#include <memory>
#include <vector>

#include "net/ui_dispatcher.h"
#include "talvor_dialog.h"
#include "ui/dialog_parts.h"

namespace ui {

// Every one-instance dialog class registers how to close its instance the
// first time one is made; the main window closes them all with its tool
// windows (sign-off, shutdown).
void RegisterDialogSingletonCloser(void (*closer)());
void CloseDialogSingletons();

template <class T>
class CTalvorDialogSingleton : public CTalvorDialog {
public:
    using CTalvorDialog::CTalvorDialog;

    // The instance, made (without its window) when there is none.
    static T* Instance() {
        static const bool registered = (RegisterDialogSingletonCloser(&CloseInstance), true);
        (void)registered;
        std::shared_ptr<T>& held = Holder();
        if (!held) held.reset(new T());
        return held.get();
    }
    // The instance when there is one, else null.
    static T* GetInstance() { return Holder().get(); }
    // Closes the instance when there is one (the main window's sweep).
    static void CloseInstance() {
        if (T* instance = GetInstance()) instance->Close();
    }

    bool Show(plat::Window* parent = nullptr) {
        if (!exists()) {
            parentWindow = parent;
            if (!Create()) return false;
            CentreOnDesktop();
        }
        show();
        bringToFront();
        return true;
    }

    void Close() {
        std::shared_ptr<T>& held = Holder();
        std::shared_ptr<T> self;
        if (held.get() == this) self = std::move(held);
        held.reset();
        destroy();
        // The object goes after the current message: the call holds it.
        if (self) utils::CAsyncFuncWndDispatcherImpl::Instance().Post([self] {});
    }

protected:
    void onCancel() override { Close(); }

private:
    static std::shared_ptr<T>& Holder() {
        static std::shared_ptr<T> instance;
        return instance;
    }

    void CentreOnDesktop() { imui::CentreOnDesktop(*this); }
};

}  // namespace ui
