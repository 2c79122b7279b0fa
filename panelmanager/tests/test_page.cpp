/*
 * Implements a recording content and the fixture that hosts a page for it. Probes write the
 * messages they get through note() into one journal shared by the whole process, which the fixture
 * empties before a test body runs. fillWithProbes hands new probes to the leaves, and probe()
 * finds them again by leaf position, so a test need not keep pointers that a replacement could
 * outdate.
 */
#include "test_page.h"

#include "qvserialize.h"
#include "ui/canvas.h"

namespace paneltest {

IMPLEMENT_QV_CONTENT(ProbeContent, QvContent)

int ForeignObject::constructed = 0;
const plat::RuntimeClass ForeignObject::classInfo{"ForeignObject", &plat::Object::classInfo,
                                                  plat::RuntimeClass::factory<ForeignObject>};

plat::Application& app() {
    static int argc = 1;
    static char name[] = "panelmanager_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the window system must outlive every static object.
    static auto* application = new plat::Application(argc, argv, plat::Application::Options{false});
    return *application;
}

std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}

namespace {

void note(const std::string& who, const std::string& what) {
    std::string line = who;
    line += ':';
    line += what;
    journal().push_back(std::move(line));
}

}  // namespace

ProbeContent::ProbeContent(std::string probeName, int type) : name(std::move(probeName)) { contentType = type; }

void ProbeContent::Serialize(QvSerialize& archive) {
    QvContent::Serialize(archive, "Visible");
    QvSerializeWrapper scope(archive, "Probe", 1);
    if (!scope.IsOK()) return;
    unsigned int c = color;
    // Archive type 0 is reading, so values flow into the probe; otherwise they are written out.
    if (scope.ArchiveType() == 0) {
        scope.Get("Name", name);
        scope.Get("Color", c);
        color = c;
    } else {
        scope.Set("Name", name);
        scope.Set("Color", c);
    }
}

// Only the name goes into the memory form; the colour is left out.
void ProbeContent::SaveToMemory(QvSerialize& archive) {
    QvContent::SaveToMemory(archive, "Visible");
    QvSerializeWrapper scope(archive, "Probe", 1);
    if (scope.IsOK()) scope.MemSet("Name", name);
}

void ProbeContent::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    QvContent::Paint(dc, clip);
    if (dc) dc->fillRect(rect, color);
}

void ProbeContent::fetchgoodsdata(link_message_info info) {
    QvContent::fetchgoodsdata(info);
    ++fetches;
    note(name, "fetch");
}

void ProbeContent::RecvLinkInfo(const link_message_info& info) {
    received.push_back(info);
    note(name, "link");
}

int ProbeContent::DealStandardMessage(int code, WINDOWS_MSG) {
    note(name, std::to_string(code));
    return -1;
}

int ProbeContent::DealCommandMessage(int code) {
    note(name, "cmd" + std::to_string(code));
    return 7;
}

int ProbeContent::DealCustomizedMessage(int code, MSG_PARAM param) {
    note(name, "msg" + std::to_string(code) + "/" + std::to_string(param.wParam));
    return -1;
}

// The application is needed before the host window, and the host before the page, which gets its
// address. Clearing the journal last drops whatever the setup logged.
PageTest::PageTest() {
    app();
    host.create(nullptr, plat::Rect::fromSize(0, 0, 800, 600), plat::ws::Frameless);
    panel = std::make_unique<QvNodePanel>(&host, false);
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    panel->SetRect(host.clientRect());
    journal().clear();
}

// The page goes first because it was built on the host's address. The mode is static and would
// otherwise carry over into the next test.
PageTest::~PageTest() {
    panel.reset();
    host.destroy();
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
}

// Null when the leaf holds another kind of content, such as the placeholder left by clearNode.
ProbeContent* PageTest::probe(int leaf) const {
    return dynamic_cast<ProbeContent*>(panel->GetContentByIndex(leaf));
}

void PageTest::fillWithProbes() {
    int i = 0;
    for (QvNode* leaf : panel->GetLeafNodes()) {
        std::string name = "p";
        name += std::to_string(i++);
        auto* p = new ProbeContent(name);
        p->Create(&host);
        leaf->SetContent(p);
    }
    journal().clear();
}

}  // namespace paneltest
