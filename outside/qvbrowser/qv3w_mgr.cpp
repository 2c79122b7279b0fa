#include "qv3w_mgr.h"

#include <algorithm>

#include "ui/message_ids.h"

Qv3wMgr& Qv3wMgr::Instance() {
    static Qv3wMgr manager;
    return manager;
}

void Qv3wMgr::init(plat::Handle mainWindow) { main_ = mainWindow; }

void Qv3wMgr::finit() {
    for (plat::Handle browser : browsers_)
        if (plat::isWindow(browser)) plat::post(browser, plat::WM_CLOSE);
    browsers_.clear();
    main_ = 0;
}

void Qv3wMgr::Register(plat::Handle browserWindow) {
    if (browserWindow && std::find(browsers_.begin(), browsers_.end(), browserWindow) == browsers_.end())
        browsers_.push_back(browserWindow);
}

void Qv3wMgr::Unregister(plat::Handle browserWindow) { std::erase(browsers_, browserWindow); }

void Qv3wMgr::dropGone() {
    std::erase_if(browsers_, [](plat::Handle h) { return !plat::isWindow(h); });
}

void Qv3wMgr::CopyDataTo(const plat::CopyDataStruct& record) {
    dropGone();
    for (plat::Handle browser : browsers_)
        plat::copyData(browser, main_, record.dwData, record.lpData, record.cbData);
}

plat::LResult Qv3wMgr::recvstateback(plat::WParam, plat::LParam lParam) {
    const auto host = static_cast<plat::Handle>(lParam);
    return host && plat::isWindow(host) ? 1 : 0;
}
