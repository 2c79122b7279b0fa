/*
 * Keeps track of windows in two ways: by ownership and by lookup. CTalvorWindowManager holds raw
 * pointers and deletes them, while the name and title maps hold handles and own nothing. A lookup
 * turns the stored handle back into a window at the moment of asking, so callers should ask again
 * rather than keep the pointer. SendCommandToMainWindow stands apart and passes an encoded command
 * to another window.
 */
#include "app/window_registry.h"

#include <chrono>
#include <cstdio>
#include <map>

#include "core/copy_data.h"
#include "ui/message.h"
#include "ui/window.h"

void CTalvorWindowManager::Add(plat::Window* window) {
    if (window != nullptr) windows_.insert(window);
}

void CTalvorWindowManager::Destroy(plat::Window* window) {
    if (window == nullptr) {
        std::fputs("assert: pWnd != NULL\n", stderr);
        return;
    }
    windows_.erase(window);
    if (window->exists()) window->destroy();
    delete window;
}

// The set is moved to a local first, so the loop's iterator stays valid if destroying a window
// changes windows_.
void CTalvorWindowManager::DestroyAll() {
    const auto windows = std::move(windows_);
    windows_.clear();
    for (plat::Window* window : windows) {
        if (window->exists()) window->destroy();
        delete window;
    }
}

namespace {

// Handles, so that a window that went is simply not found.
std::map<std::wstring, plat::Handle>& named() {
    static std::map<std::wstring, plat::Handle> windows;
    return windows;
}
std::map<std::wstring, plat::Handle>& titled() {
    static std::map<std::wstring, plat::Handle> windows;
    return windows;
}

}  // namespace

// The handle is read now, so the window must already be created. Registering a name again replaces
// the earlier handle.
void RegisterNamedWindow(const std::wstring& name, plat::Window* window) {
    if (window != nullptr) named()[name] = window->handle();
}

plat::Window* FindNamedWindow(const std::wstring& name) {
    const auto it = named().find(name);
    return it == named().end() ? nullptr : plat::Window::fromHandle(it->second);
}

void RegisterTitledWindow(const std::wstring& title, plat::Window* window) {
    if (window != nullptr) titled()[title] = window->handle();
}

plat::Window* FindTitledWindow(const std::wstring& title) {
    const auto it = titled().find(title);
    return it == titled().end() ? nullptr : plat::Window::fromHandle(it->second);
}

bool SendCommandToMainWindow(plat::Handle terminal, plat::Handle from, int type, const std::wstring& context) {
    return plat::copyData(terminal, from, 0, EncodeCopyData(type, context), std::chrono::milliseconds(3000));
}
