// The library's entries for the main program, which loads it by name: the
// web panes' maker, the engine's start and stop and the browser programs'
// manager.

#include "browser_library.h"

#include "cef_content.h"
#include "content_factory.h"
#include "qv3w_mgr.h"

void QvBrowserRegisterPages() {
    qvpanel::setWebPageMaker([](const std::wstring& url) -> QvContent* { return new CefContent(url); });
}
bool QvBrowserInitCef() { return CefContent::initcef(); }
void QvBrowserShutdownCef() { CefContent::shutdowncef(); }
void QvBrowserInit3w(plat::Handle mainWindow) { Qv3wMgr::Instance().init(mainWindow); }
void QvBrowserFinit3w() { Qv3wMgr::Instance().finit(); }
void QvBrowserCopyDataTo(const plat::CopyDataStruct* record) {
    if (record) Qv3wMgr::Instance().CopyDataTo(*record);
}
plat::LResult QvBrowserStateBack(plat::WParam wParam, plat::LParam lParam) {
    return Qv3wMgr::Instance().recvstateback(wParam, lParam);
}
