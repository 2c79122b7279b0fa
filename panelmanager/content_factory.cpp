/*
 * Makes page contents, by class name through the runtime class registry or, for web addresses,
 * through an installable maker.
 */
#include "content_factory.h"

#include "qvcontent.h"

namespace qvpanel {

QvContent* createContent(const std::string& name) {
    return plat::createByName<QvContent>(name).release();
}

namespace {

PanelHooks& hooks() {
    // Built on first use, so a maker can be installed even during static initialisation.
    static PanelHooks table;
    return table;
}

}  // namespace

const PanelHooks& panelHooks() { return hooks(); }

void setWebPageMaker(WebPageMaker maker) { hooks().makeWebPage = std::move(maker); }

QvContent* createWebPage(const std::wstring& url) {
    const WebPageMaker& make = hooks().makeWebPage;
    return make ? make(url) : nullptr;
}

}  // namespace qvpanel
