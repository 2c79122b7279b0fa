// The XML archive of page layouts. The first byte picks what the rest is:
//  0: a whole page, loaded into a page on a hidden host window (the node
//     tree, split lines, contents by class name), then laid out;
//  1: a layout whose Root/Node element holds a content's record, loaded by
//     every record class, each then updated in the archive and saved.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "chart_content_data.h"
#include "fuzz_support.h"
#include "panel_content_data.h"
#include "qvnodepanel.h"
#include "qvserialize.h"
#include "ui/application.h"
#include "ui/window.h"

namespace {

plat::Application& app() {
    static int argc = 1;
    static char name[] = "fuzz_panel_xml";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the window system must outlive every static object.
    static auto* application = new plat::Application(argc, argv, plat::Application::Options{false});
    return *application;
}

const std::function<QvContentData*()> kRecords[] = {
    [] { return new CSglStock_SerializeData; },  [] { return new CSglLable_SerializeData; },
    [] { return new CPriVol_SerializeData; },    [] { return new CWeb_SerializeData; },
    [] { return new CQuotation_SerializeData; }, [] { return new CBreakeven_SerializeData; },
    [] { return new CCmdSerializeData; },        [] { return new CTitle_SerializeData; },
    [] { return new CSpotTrade_SerializeData; }, [] { return new CK_SerializeData; },
    [] { return new CTimeSerializeData; },       [] { return new CK_Time_MutliData; },
    [] { return new CMultStock_SerializeData; },
};

void loadPage(const std::string& path) {
    plat::Window host;
    host.create(nullptr, plat::Rect::fromSize(0, 0, 800, 600), plat::ws::Frameless);
    {
        QvNodePanel panel(&host, false);
        panel.SetRect(host.clientRect());
        QvSerialize archive(path, 0);
        if (panel.Serialize(archive)) panel.SetRect(plat::Rect::fromSize(0, 0, 640, 480));
    }
    host.destroy();
}

void loadRecords(const std::string& path) {
    for (const auto& make : kRecords) {
        std::unique_ptr<QvContentData> record(make());
        QvSerialize archive(path, 0);
        {
            QvSerializeWrapper root(archive, "Root", 0);
            QvSerializeWrapper node(archive, "Node", 1);
            if (!node.IsOK()) return;
            record->Serialize(archive);
        }
        {
            QvSerializeWrapper root(archive, "Root", 0);
            QvSerializeWrapper node(archive, "Node", 1);
            record->SaveToMemory(archive);
        }
        archive.Text();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fuzz::processHome();
    app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string path = fuzz::writeScratch("layout.pag", data + 1, size - 1).string();
    if (data[0] % 2 == 0)
        loadPage(path);
    else
        loadRecords(path);
    return 0;
}

// Seeds: a page of split panes as the page stores it, and each record class
// stored into a layout node.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    LLVMFuzzerInitialize(nullptr, nullptr);
    auto fileText = [](const std::string& path) {
        const std::wstring w(path.begin(), path.end());
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string bytes;
        if (!f) return bytes;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
        return bytes;
    };
    const std::string path = (fuzz::processHome() / "seed.pag").string();
    {
        plat::Window host;
        host.create(nullptr, plat::Rect::fromSize(0, 0, 800, 600), plat::ws::Frameless);
        {
            QvNodePanel panel(&host, false);
            panel.SetRect(host.clientRect());
            panel.CutActiveNode(UM_CUT2ROWS);
            panel.CutActiveNode(UM_CUT2COLS);
            QvSerialize archive(path, 1);
            panel.Serialize(archive);
        }
        host.destroy();
    }
    sink("page-split", std::string(1, '\0') + fileText(path));
    int n = 0;
    for (const auto& make : kRecords) {
        std::unique_ptr<QvContentData> record(make());
        {
            QvSerialize archive(path, 1);
            QvSerializeWrapper root(archive, "Root", 0);
            QvSerializeWrapper node(archive, "Node", 1);
            record->Serialize(archive);
        }
        sink("record-" + std::to_string(n++), std::string(1, '\1') + fileText(path));
    }
}
