// One keystroke of the picker: the spirit's search over the full world's
// commodities and 2,000 formulas, the list laid out and both windows
// painted. The reference is a plain prefix scan of the same codes, so
// ratio = keystroke / scan shows what the picker adds. Target: a keystroke
// under 1 ms (the Time column, in microseconds).
//
//   QT_QPA_PLATFORM=offscreen build/bin/qvutility_bench --benchmark_min_time=0.5

#include <stdlib.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "select_goods_dlg.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "ui_home.h"

namespace {

struct Database {
    std::vector<SpiritCommodity> commodities;
    std::vector<std::string> keys, names;
    Database() {
        testkit::world::World world(testkit::world::WorldConfig::full());
        for (const auto& c : world.commodities())
            commodities.push_back({c.id, plat::text::fromUtf8(c.code), plat::text::fromUtf8(c.name), c.market});
        for (int i = 0; i < 2000; ++i) {
            // Appended in place: g++ 12 warns (-Wrestrict) about the
            // temporaries of "F" + to_string(i) + "MA".
            std::string key = "F";
            key += std::to_string(i);
            key += "MA";
            keys.push_back(std::move(key));
            names.push_back(plat::text::toGbk(L"自编指标" + std::to_wstring(i)));
        }
    }
};

const Database& database() {
    static Database db;
    static const bool built = [] {
        testkit::uiApp();
        CInputSpirit::SetCommoditySource([] { return database().commodities; });
        const auto before = CInputSpirit::BuildCount();
        CInputSpirit::InitDB(db.keys, db.names);
        return testkit::pumpUntil([&] { return CInputSpirit::BuildCount() > before; }, std::chrono::seconds(60));
    }();
    (void)built;
    return db;
}

// The typed texts of a session: codes and initials, growing and shrinking.
const std::vector<std::wstring> kTyped = {L"6", L"60", L"600", L"0", L"00", L"P", L"PA", L"Z", L"ZG", L"F1", L"3"};

void BM_PickerKeystroke(benchmark::State& state) {
    database();
    CSelectGoodsDlg picker(nullptr, true, true);
    picker.set_max_visible_rows(8);
    picker.set_show_list_vertbar(true);
    picker.create(0);
    picker.move(plat::Rect::fromSize(100, 100, 207, 22));
    std::size_t i = 0, listed = 0;
    for (auto _ : state) {
        const std::wstring& typed = kTyped[i++ % kTyped.size()];
        picker.close();
        picker.key_down(typed);
        picker.update();
        picker.listWindow()->update();
        listed += picker.matches().size();
    }
    benchmark::DoNotOptimize(listed);

    state.counters["entries"] = static_cast<double>(CInputSpirit::CommodityCount() + CInputSpirit::FormulaCount());
}

void BM_Reference_PlainPrefixScan(benchmark::State& state) {
    const Database& db = database();
    std::vector<std::wstring> codes;
    for (const auto& c : db.commodities) codes.push_back(c.code);
    for (const auto& k : db.keys) codes.push_back(plat::text::fromGbk(k));
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const std::wstring& typed = kTyped[i++ % kTyped.size()];
        for (const auto& code : codes) hits += code.compare(0, typed.size(), typed) == 0;
    }
    benchmark::DoNotOptimize(hits);
}

BENCHMARK(BM_Reference_PlainPrefixScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("TZ", "CST-8", 0);
    testkit::UiHome home;
    qvtheme::load(qvtheme::installedThemeFile());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CInputSpirit::UninitDB();
    benchmark::Shutdown();
    return 0;
}
