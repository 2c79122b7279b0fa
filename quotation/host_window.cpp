#include "host_window.h"

#include <atomic>

namespace qvquote {
namespace {
std::atomic<plat::Handle> g_host{0};
}

void SetQuotationHostWnd(plat::Handle window) { g_host.store(window); }
plat::Handle GetQuotationHostWnd() { return g_host.load(); }

}  // namespace qvquote
