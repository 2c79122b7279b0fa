// The library's entries for the main program, which loads it by name: the
// engine's start and stop and the browser programs' manager.

#include "cef_content.h"
#include "content_factory.h"
#include "qv3w_mgr.h"

namespace {

// Web panes of an address for the contents that open pages (the command
// bar), from the moment the library is loaded.
const bool g_webPagesInstalled = [] {
    qvpanel::setWebPageMaker([](const std::wstring& url) -> QvContent* { return new CefContent(url); });
    return true;
}();

}  // namespace

#define QVBROWSER_EXPORT extern "C" __attribute__((visibility("default")))

QVBROWSER_EXPORT bool QvBrowserInitCef() { return CefContent::initcef(); }
QVBROWSER_EXPORT void QvBrowserShutdownCef() { CefContent::shutdowncef(); }
QVBROWSER_EXPORT void QvBrowserInit3w(plat::Handle mainWindow) { Qv3wMgr::Instance().init(mainWindow); }
QVBROWSER_EXPORT void QvBrowserFinit3w() { Qv3wMgr::Instance().finit(); }
QVBROWSER_EXPORT void QvBrowserCopyDataTo(const plat::CopyDataStruct* record) {
    if (record) Qv3wMgr::Instance().CopyDataTo(*record);
}
QVBROWSER_EXPORT plat::LResult QvBrowserStateBack(plat::WParam wParam, plat::LParam lParam) {
    return Qv3wMgr::Instance().recvstateback(wParam, lParam);
}
