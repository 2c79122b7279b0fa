// The main tab's strip rebuilt from the standard edition's tab script, on
// a 1280-pixel strip window.
//   BM_MaintabLoadFromScript  the controller's Load: the strip emptied, the
//                             script's categories, items and sub-items
//                             added through the Lua object, the custom-stock
//                             and cloud editors made, the first custom-stock
//                             tab selected;
//   BM_MaintabDirectBuild     reference: the same strip (9 categories, 28
//                             items, 26 sub-items, the editors) built by
//                             direct calls on the strip.
// Ratio: Time of BM_MaintabLoadFromScript / Time of BM_MaintabDirectBuild
// of the same run. The script path must stay under 20 ms a rebuild.
//
//   QT_QPA_PLATFORM=offscreen build/bin/maintab_bench --benchmark_min_time=0.5

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "maintab/main_tab_ctrl_evnet_handler.h"
#include "maintab/main_tab_strip.h"
#include "tabstrip/main_tab_ctrl.h"
#include "terminal/lua/lua_scripts.h"
#include "testkit/support/ui_home.h"

namespace {

constexpr int kMaintabBenchWidth = 1280;

struct MaintabBenchTab {
    plat::Window frame;
    maintab::MainTabStrip* strip = nullptr;
    std::unique_ptr<MainTabCtrlEvnetHandler> controller;
    MaintabBenchTab() {
        testkit::uiApp();
        OpenLuaState();
        RegisterLuaBindings();
        // The shipped scripts beside the program: <bin>/sys/scripts.
        LuaScripts::Instance().SetFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sys" /
                                         "scripts");
        frame.create(nullptr, plat::Rect::fromSize(0, 0, kMaintabBenchWidth, 300), plat::ws::Frameless);
        auto owned = std::make_unique<maintab::MainTabStrip>();
        strip = owned.get();
        controller = std::make_unique<MainTabCtrlEvnetHandler>(std::move(owned), maintab::MainTabServices{});
        strip->Window().SetEventHandler(controller.get());
        strip->Window().Create(&frame, plat::Rect::fromSize(0, 0, kMaintabBenchWidth, 79));
        frame.show();
    }
};

MaintabBenchTab& maintabBenchTab() {
    static MaintabBenchTab* tab = new MaintabBenchTab;
    return *tab;
}

void BM_MaintabLoadFromScript(benchmark::State& state) {
    MaintabBenchTab& tab = maintabBenchTab();
    for (auto _ : state) tab.controller->Load("main_tab.lua", 1);
    state.counters["categories"] = static_cast<double>(tab.strip->Window().Categories().size());
}
BENCHMARK(BM_MaintabLoadFromScript)->Unit(benchmark::kMillisecond);

void BM_MaintabDirectBuild(benchmark::State& state) {
    MaintabBenchTab& tab = maintabBenchTab();
    ui::CTalvorMainTabCtrl& strip = tab.strip->Window();
    const int itemCounts[] = {6, 3, 3, 2, 2, 0, 1, 1, 1};
    const int ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 12};
    for (auto _ : state) {
        strip.RemoveAll();
        for (int c = 0; c < 9; ++c) {
            strip.AddCategory(ids[c], L"分类" + std::to_wstring(c), ids[c] == 6 ? 580 : ids[c] == 7 ? 392 : 0);
            for (int i = 1; i <= itemCounts[c]; ++i) {
                strip.AddItem(i, ids[c], L"栏目" + std::to_wstring(i));
                if (ids[c] == 3)
                    for (int s = 0; s < (i == 1 ? 12 : i == 2 ? 8 : 6); ++s)
                        strip.AddSubItem(3, i, 100 * i + s, L"子项" + std::to_wstring(s));
            }
        }
        strip.AddItemSeparater(1);
        strip.CreateSelfBlockEditors(6);
        strip.CreateCloudEditors(7);
        strip.SetCurrent(6, 1, -1, 0);
    }
    state.counters["categories"] = static_cast<double>(strip.Categories().size());
}
BENCHMARK(BM_MaintabDirectBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
