#pragma once
// What the composite contents' tests share: a page window that owns one page
// (the current one), paints it, relays the all-contents messages and keeps
// the commands and group notices posted to it; and the stand-in data API of
// the charts extended by blocks: block members, the blocks of a commodity
// and the edits of custom blocks.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/kline/tests/walk_bars.h"
#include "chart/timeshare/tests/minute_fixture.h"
#include "chart_data_api.h"
#include "owned_messages.h"
#include "panelmanager/qvnodepanel.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/support/page_window.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/window.h"

namespace composite_test {

class CompositePage : public testkit::PageWindow {
public:
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == 45443) {
            if (const auto text = qvpanel::TakeOwnedText(m.wparam))
                commands.push_back({*text, static_cast<int>(m.lparam)});
            return 0;
        }
        if (m.id == 46102) {
            group_notices.push_back(static_cast<std::uint32_t>(m.wparam));
            return 0;
        }
        if (m.id == 45446) {  // a chart's request to change the goods: the page host's business
            qvpanel::OwnedRecords<qvpanel::StockChangeRecord>::Take(m.wparam);
            return 0;
        }
        return PageWindow::handleMessage(m);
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

    std::vector<std::pair<std::wstring, int>> commands;
    std::vector<std::uint32_t> group_notices;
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
        // Every commodity has daily bars of its own walk and, once served,
        // the same minutes for every request.
        api.fetchKchart = [this](std::uint32_t id, eTimePeriod_T, stDividedInfo_T, std::int64_t time, int count,
                                 bool) { return bars_Answer(id, time, count); };
        api.fetchMinchart2 = [this](std::uint32_t id, std::int64_t, int, bool, unsigned,
                                    bool) -> std::shared_ptr<stMinchartFetchData> {
            auto it = minutes.find(id);
            return it == minutes.end() ? nullptr : std::make_shared<stMinchartFetchData>(*it->second);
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
    // Five days of minutes for the commodity.
    void serve_Minutes(std::uint32_t id, int start) {
        std::vector<stMinute_T> list;
        for (int i = 0; i < 5; ++i) {
            const auto d = tstest::walk(tstest::kDates[i], tstest::kDay, start + i * start / 100, id * 10 + i);
            list.insert(list.end(), d.begin(), d.end());
        }
        auto a = std::make_shared<stMinchartFetchData>();
        a->items.assign(list.begin(), list.end());
        a->count = static_cast<int>(list.size());
        a->last_close = start;
        a->high = a->low = INT32_MAX;
        a->end_time = list.back().time;
        minutes[id] = a;
    }
    std::shared_ptr<stKchartFetchData> bars_Answer(std::uint32_t id, std::int64_t time, int count) {
        auto& walk = bars[id];
        if (walk.empty()) walk = klinetest::walkBars(300, id);
        auto answer = std::make_shared<stKchartFetchData>();
        std::vector<std::size_t> picked;
        if (count < 0) {
            for (std::size_t i = walk.size(); i-- > 0 && static_cast<int>(picked.size()) < -count;)
                if (qvtime_to_time_t(walk[i].time) <= time) picked.insert(picked.begin(), i);
        } else {
            for (std::size_t i = 0; i < walk.size() && static_cast<int>(picked.size()) < count; ++i)
                if (qvtime_to_time_t(walk[i].time) >= time) picked.push_back(i);
        }
        for (auto i : picked) answer->items.push_back(walk[i]);
        answer->count = static_cast<int>(answer->items.size());
        answer->fetch_begin = !picked.empty() && picked.front() == 0;
        answer->fetch_end = !picked.empty() && picked.back() == walk.size() - 1;
        return answer;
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
    std::map<std::uint32_t, std::wstring> names;
    std::map<std::uint32_t, std::shared_ptr<stMinchartFetchData>> minutes;
    std::map<std::uint32_t, std::vector<stHistory_T>> bars;  // blocks the commodity-block lookup reports
    std::vector<stBlock> groups;
    std::vector<Edit> edits;
    int modify_result = 0;
};

// The system formulas, loaded once per process for the K-line charts.
inline void load_Formulas() {
    static const bool loaded = [] {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        return CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())) > 0;
    }();
    EXPECT_TRUE(loaded);
}

// Copies what the contents read from the system data folder into the home.
inline void copy_SysData(const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    const fs::path bin = testkit::testFolders().testBin / "sys";
    std::error_code ec;
    for (const char* file : {"Inspect.xml", "cmdinfo.xml", "TitleDef.xml", "TitleGrp.xml", "custom_para.xml", "title_url.xml"})
        fs::copy_file(bin / file, home / "sys" / file, ec);
    for (const char* folder : {"pic", "scripts", "formula_Icon"})
        fs::copy(bin / folder, home / "sys" / folder, fs::copy_options::recursive, ec);
}

// The build folder, where tests leave their pictures.
inline std::filesystem::path shot_Folder() { return testkit::testFolders().testBin.parent_path(); }

}  // namespace composite_test
