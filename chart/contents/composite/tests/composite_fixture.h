#pragma once
// What the composite contents' tests share: a page window that owns one page
// (the current one), paints it, relays the all-contents messages and keeps
// the commands and group notices posted to it; and the stand-in data API of
// the charts extended by blocks: block members, the blocks of a commodity
// and the edits of custom blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/timeshare/tests/minute_fixture.h"
#include "chart_data_api.h"
#include "panelmanager/qvnodepanel.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/window.h"

namespace composite_test {

class CompositePage : public plat::Window {
public:
    ~CompositePage() override {
        panel.reset();
        destroy();
    }
    bool open(int width, int height) {
        if (!create(nullptr, plat::Rect::fromSize(0, 0, width, height), plat::ws::Frameless | plat::ws::Visible))
            return false;
        panel = std::make_unique<QvNodePanel>(this, true);
        panel->SetRect(clientRect());
        return true;
    }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id >= 45421 && m.id <= 45441) {
            if (panel) panel->DealCustomizedMessage(static_cast<int>(m.id), MSG_PARAM{m.wparam, m.lparam}, false);
            return 0;
        }
        if (m.id == 45443) {
            auto* text = reinterpret_cast<wchar_t*>(m.wparam);
            commands.push_back({std::wstring(text), static_cast<int>(m.lparam)});
            delete[] text;
            return 0;
        }
        if (m.id == 46102) {
            group_notices.push_back(static_cast<std::uint32_t>(m.wparam));
            return 0;
        }
        if (m.id == 45446) return 0;  // a chart's request to change the goods: the page host's business
        if (m.id == plat::WM_PAINT) {
            if (plat::Canvas* c = paintCanvas(); c && panel) {
                panel->Paint(c, clientRect());
                ++paints;
            }
            return 0;
        }
        return Window::handleMessage(m);
    }
    // Paints the page now and waits for it.
    bool repaint() {
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; }, std::chrono::seconds(30));
    }
    // Cuts the page's only pane into `rows` rows in the operating mode.
    void cut_Rows(int rows) {
        QvNodePanel::SetAppMode(APPMODE_OPERATE);
        panel->CutActiveNode(UM_CUT2ROWS - 2 + rows);
        QvNodePanel::SetAppMode(APPMODE_VIEW);
        panel->SetRect(clientRect());
    }

    std::unique_ptr<QvNodePanel> panel;
    std::vector<std::pair<std::wstring, int>> commands;
    std::vector<std::uint32_t> group_notices;
    int paints = 0;
};

// The chart data API of the minute stand-in plus blocks.
class BlockApi : public tstest::MinuteApi {
public:
    BlockApi() {
        ChartDataApi api = chartDataApi();
        api.fetchBlockCommodity = [this](std::vector<std::uint32_t> ids) {
            auto out = std::make_shared<std::vector<std::uint32_t>>();
            for (auto id : ids)
                for (auto m : members[id]) out->push_back(m);
            return out;
        };
        api.fetchCommodityBlock = [this](std::uint32_t id, bool) {
            auto out = std::make_shared<std::vector<stBlock>>();
            for (const auto& [block, list] : members)
                if (std::find(list.begin(), list.end(), id) != list.end() && names.count(block)) {
                    stBlock b;
                    b.id = block;
                    plat::text::writeField(b.name, names[block]);
                    out->push_back(b);
                }
            return out;
        };
        api.modifyBlockCommodity = [this](std::uint32_t block, std::vector<std::uint32_t> ids, int type, unsigned) {
            edits.push_back({block, ids.empty() ? 0u : ids.front(), type});
            if (modify_result != 0) return modify_result;
            auto& list = members[block];
            for (auto id : ids) {
                if (type == 0) list.push_back(id);
                else list.erase(std::remove(list.begin(), list.end(), id), list.end());
            }
            return 0;
        };
        api.fetchSubBlock = [this](const wchar_t*) { return std::make_shared<std::vector<stBlock>>(groups); };
        api.fetchCommodityState = [this](std::vector<std::uint32_t> ids) {
            auto out = std::make_shared<std::vector<stCommodityState>>();
            for (auto id : ids) {
                stCommodityState s;
                for (const auto& g : groups) {
                    const auto& list = members[g.id];
                    if (std::find(list.begin(), list.end(), id) != list.end()) s.blocks.push_back(g);
                }
                out->push_back(s);
            }
            return out;
        };
        setChartDataApi(api);
    }
    // A custom group: id, name, members.
    void group(std::uint32_t id, const std::wstring& name, std::vector<std::uint32_t> list) {
        stBlock b;
        b.id = id;
        plat::text::writeField(b.name, name);
        groups.push_back(b);
        members[id] = std::move(list);
    }

    struct Edit {
        std::uint32_t block;
        std::uint32_t goods;
        int type;
    };
    std::map<std::uint32_t, std::vector<std::uint32_t>> members;
    std::map<std::uint32_t, std::wstring> names;  // blocks the commodity-block lookup reports
    std::vector<stBlock> groups;
    std::vector<Edit> edits;
    int modify_result = 0;
};

// Copies what the contents read from the system data folder into the home.
inline void copy_SysData(const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    const fs::path bin = testkit::testFolders().testBin / "sys";
    std::error_code ec;
    for (const char* file : {"Inspect.xml", "cmdinfo.xml", "TitleDef.xml", "TitleGrp.xml"})
        fs::copy_file(bin / file, home / "sys" / file, ec);
    for (const char* folder : {"pic", "scripts"})
        fs::copy(bin / folder, home / "sys" / folder, fs::copy_options::recursive, ec);
}

// The build folder, where tests leave their pictures.
inline std::filesystem::path shot_Folder() { return testkit::testFolders().testBin.parent_path(); }

}  // namespace composite_test
