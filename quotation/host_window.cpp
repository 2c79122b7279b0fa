/*
 * Holds two window handles in atomics, so any thread can read them; without a main window set, the
 * getter derives one from the host.
 */
#include "host_window.h"

#include <atomic>

namespace qvquote {
namespace {
std::atomic<plat::Handle> g_host{0};
}

void SetQuotationHostWnd(plat::Handle window) { g_host.store(window); }
plat::Handle GetQuotationHostWnd() { return g_host.load(); }

}  // namespace qvquote

#include "ui/window.h"

namespace qvquote {
namespace {
std::atomic<plat::Handle> g_main{0};
}

void SetQuotationMainWnd(plat::Handle window) { g_main.store(window); }

plat::Handle GetQuotationMainWnd() {
    if (plat::Handle main = g_main.load()) return main;
    // When fromHandle finds no window the answer is 0.
    plat::Window* w = plat::Window::fromHandle(g_host.load());
    while (w && w->parent()) w = w->parent();
    return w ? w->handle() : 0;
}

}  // namespace qvquote
