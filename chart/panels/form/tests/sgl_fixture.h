#pragma once
// What the single-stock panel tests share: a recording stand-in of the data
// API for quotes and user blocks, the page window that relays 45426 and
// records what the panel posts, and the installation files the panel reads
// (forms, pictures, title links, theme) in the test binary's home.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "chart_data_api.h"
#include "graph_setting.h"
#include "panelmanager/qvserialize.h"
#include "qvutility.h"
#include "single_stock_content.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/window.h"

namespace sgltest {

namespace fs = std::filesystem;

// The panel's files in the binary's home (kept when already there).
inline void installPanelFiles() {
    const fs::path bin = testkit::testFolders().testBin / "sys";
    const fs::path sys = testkit::testFolders().home / "sys";
    std::error_code ec;
    fs::create_directories(sys / "pic", ec);
    for (const char* item : {"theme.ini", "title_url.xml", "Handle.cur", "PinZhongXinXi.dat", "PinZhongXinXi_Ex.dat",
                             "PinZhongXinXi_Ex_Future.dat", "PinZhongXinXiSpot_Ex.dat", "PanKou_1.dat", "PanKou_5.dat",
                             "PanKou_10.dat", "mult_time.dat"})
        fs::copy_file(bin / item, sys / item, fs::copy_options::skip_existing, ec);
    for (const auto& entry : fs::directory_iterator(bin / "pic", ec))
        fs::copy_file(entry.path(), sys / "pic" / entry.path().filename(), fs::copy_options::skip_existing, ec);
}

// Points the path manager at the binary's home for the test's length.
class HomeRoot {
public:
    HomeRoot() : saved_(CQvPathMgr::Instance().GetRootPath()) {
        CQvPathMgr::Instance().SetRootPath(testkit::testFolders().home.string());
        installPanelFiles();
    }
    ~HomeRoot() { CQvPathMgr::Instance().SetRootPath(saved_); }
    HomeRoot(const HomeRoot&) = delete;
    HomeRoot& operator=(const HomeRoot&) = delete;

private:
    std::string saved_;
};

// Writes a form file with the given entries.
inline void writeForm(const fs::path& file, int rows, int cols, const std::vector<SglLableCell>& cells,
                      const char* root = "qv_form_design") {
    QvSerialize archive(file.string(), 1);
    QvSerializeWrapper top(archive, root, 0);
    top.Set("form_version", std::string("1.0"));
    CSglLable_SerializeData record;
    record.Row_Count = rows;
    record.Col_Count = cols;
    record.cells = cells;
    record.Serialize(archive);
}

// One entry of a form file.
inline SglLableCell entry(int row, int col, int height, int width, int show = 0, int title = 0,
                          std::string label = {}) {
    SglLableCell e;
    e.row = std::to_string(row) + "," + std::to_string(height);
    e.col = std::to_string(col) + "," + std::to_string(width);
    e.merge_xy = "0,0";
    e.line = "0,0";
    e.format = 0x26;
    e.showData = show;
    e.title_id = title;
    e.title_name = std::move(label);
    return e;
}

// A file name no other test of the process uses, so the form cache starts
// empty for it.
inline std::string uniqueFormName(const char* stem) {
    static int counter = 0;
    return std::string(stem) + "_" + std::to_string(++counter) + ".dat";
}

struct TitleValue {
    std::wstring text;
    int direction = 0;
};

// The data API as the panel uses it; signals fired by the tests stand for
// the data API's callback thread.
class QuoteApi {
public:
    QuoteApi() {
        ChartDataApi api;
        api.fetchCommodity = [this](std::uint32_t id) -> std::shared_ptr<stCommodity> {
            auto it = goods.find(id);
            return it == goods.end() ? nullptr : std::make_shared<stCommodity>(it->second);
        };
        api.attendAddRef = [this](std::uint32_t id, eDataType_T, eTimePeriod_T) { attends.push_back(int(id)); };
        api.attendRelease = [this](std::uint32_t id, eDataType_T, eTimePeriod_T) { attends.push_back(-int(id)); };
        api.pullRegister = [this](eDataType_T, const DataArrivalSlot& s) { return pull.connect(s); };
        api.pushRegister = [this](eDataType_T, const DataArrivalSlot& s) { return push.connect(s); };
        api.fetchTitleData = [this](std::vector<stTitleDesc> titles, std::uint32_t id, bool refresh) {
            fetches.push_back({id, refresh, titles.size()});
            auto out = std::make_shared<std::vector<stTitleFetchData>>();
            for (const stTitleDesc& t : titles) {
                stTitleFetchData cell;
                const auto& row = values[id];
                const auto it = row.find(static_cast<int>(t.id));
                cell.text = it == row.end() ? L"--" : it->second.text;
                cell.direction = it == row.end() ? 0 : it->second.direction;
                out->push_back(cell);
            }
            return out;
        };
        api.fetchSubBlock = [this](const wchar_t*) { return std::make_shared<std::vector<stBlock>>(groups); };
        api.fetchBlockCommodity = [this](std::vector<std::uint32_t> ids) {
            auto out = std::make_shared<std::vector<std::uint32_t>>();
            for (auto id : ids) out->insert(out->end(), members[id].begin(), members[id].end());
            return out;
        };
        api.fetchCommodityState = [this](std::vector<std::uint32_t> ids) {
            auto out = std::make_shared<std::vector<stCommodityState>>();
            for (auto id : ids) {
                stCommodityState state;
                state.id = id;
                for (const stBlock& g : groups)
                    if (std::count(members[g.id].begin(), members[g.id].end(), id) != 0) state.blocks.push_back(g);
                out->push_back(state);
            }
            return out;
        };
        api.modifyBlockCommodity = [this](std::uint32_t block, std::vector<std::uint32_t> ids, int, unsigned) {
            modified.push_back(block);
            if (modify_result == 0) members[block].insert(members[block].end(), ids.begin(), ids.end());
            return modify_result;
        };
        setChartDataApi(api);
    }
    ~QuoteApi() { setChartDataApi(ChartDataApi{}); }
    QuoteApi(const QuoteApi&) = delete;
    QuoteApi& operator=(const QuoteApi&) = delete;

    void commodity(std::uint32_t id, int type, std::u16string code, std::u16string name) {
        stCommodity c;
        c.id = id;
        c.type = type;
        for (std::size_t i = 0; i < code.size() && i < 31; ++i) c.code[i] = code[i];
        for (std::size_t i = 0; i < name.size() && i < 31; ++i) c.name[i] = name[i];
        goods[id] = c;
    }
    void group(std::uint32_t id, std::u16string name) {
        stBlock b;
        b.id = id;
        b.kind = 2;
        for (std::size_t i = 0; i < name.size() && i < 31; ++i) b.name[i] = name[i];
        groups.push_back(b);
    }

    struct Fetch {
        std::uint32_t id;
        bool refresh;
        std::size_t titles;
    };
    std::map<std::uint32_t, stCommodity> goods;
    std::map<std::uint32_t, std::map<int, TitleValue>> values;
    std::vector<stBlock> groups;
    std::map<std::uint32_t, std::vector<std::uint32_t>> members;
    int modify_result = 0;
    std::vector<std::uint32_t> modified;
    std::vector<int> attends;
    std::vector<Fetch> fetches;
    boost::signals2::signal<DataArrivalSignature> pull, push;
};

// The page window: relays 45426 to the panel as the page does, paints it,
// and records what the panel posts (quick orders, web pages, block notes).
class SglPage : public plat::Window {
public:
    QvContent* content = nullptr;
    std::vector<QvContent*> others;  // more panes of the page
    struct Posted {
        std::uint32_t id;
        std::uintptr_t wparam;
        std::intptr_t lparam;
    };
    std::vector<Posted> posted;
    std::vector<std::wstring> pages;
    int arrivals = 0;
    int paints = 0;
    int mouse_result = -2;  // the panel's answer to the last mouse message
    plat::LResult handleMessage(plat::Message& m) override;
    // A mouse message sent to the page as the window system would; the
    // page hands it to the panel with its panel code.
    int mouse(std::uint32_t message, plat::Point p);
    bool repaint();
    ~SglPage() override { destroy(); }
};

}  // namespace sgltest
