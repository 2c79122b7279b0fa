#include "content_factory.h"

#include "qvcontent.h"

namespace qvpanel {

QvContent* createContent(const std::string& name) {
    return plat::createByName<QvContent>(name).release();
}

namespace {

WebPageMaker& webPageMaker() {
    static WebPageMaker maker;
    return maker;
}

}  // namespace

void setWebPageMaker(WebPageMaker maker) { webPageMaker() = std::move(maker); }

QvContent* createWebPage(const std::wstring& url) { return webPageMaker() ? webPageMaker()(url) : nullptr; }

}  // namespace qvpanel
