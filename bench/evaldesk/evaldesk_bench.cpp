// 1. FillTree of the formula tree window over a store of 3000 formulas (four
// kinds, 30 groups each), and as the reference the same number of items
// inserted into a bare tree view under 30 groups, so ratio = fill /
// reference is what the formula tree adds (grouping, texts, pictures,
// colours). Target: a fill under 50 ms (the Time column, in milliseconds).
//
// 2. Colouring a 40,000-character formula source in the source box after
// setting it, beside setting the same text alone, so ratio = (set and
// colour) / set is what the colouring adds. Target: the colouring under
// 20 ms (difference of the two Time columns).
//
//   QT_QPA_PLATFORM=offscreen build/bin/evaldesk_bench --benchmark_min_time=0.5

#include <string>

#include <benchmark/benchmark.h>

#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/source_box.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tree_view.h"
#include "ui_home.h"

namespace {

constexpr int kFormulas = 3000, kGroups = 30;

void fillStore() {
    static const bool filled = [] {
        // The tree's change signal lives with the data managers: no data service here.
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        CFormulaTree* store = CFormulaTree::instance();
        for (int kind = 0; kind < 4; ++kind)
            for (int g = 0; g < kGroups; ++g) store->AddGroupName(L"组" + std::to_wstring(g), kind);
        for (int i = 0; i < kFormulas; ++i) {
            CFormula* f = new_formula_of_kind(i % 3);
            f->set_name(L"公式" + std::to_wstring(i));
            f->SetGroup(L"组" + std::to_wstring(i % kGroups));
            f->m_strDescription = L"说明文字" + std::to_wstring(i);
            f->m_bSystem = i % 5 != 0;
            store->AddFormula(f);
        }
        return true;
    }();
    (void)filled;
}

struct Frame {
    plat::Window window;
    plat::TreeView tree;
    Frame() {
        testkit::uiApp();
        window.create(nullptr, plat::Rect{0, 0, 320, 900}, plat::ws::Frameless);
        tree.create(window, 383, plat::Rect{0, 0, 320, 900});
    }
};

void BM_FormulaTreeFill(benchmark::State& state) {
    fillStore();
    Frame frame;
    CFmlTreeWnd wnd;
    wnd.Attach(&frame.tree);
    wnd.SetTreeMode(2, eTree_Chart_All);
    for (auto _ : state) wnd.FillTree();
    state.counters["items"] = frame.tree.count();
}
BENCHMARK(BM_FormulaTreeFill)->Unit(benchmark::kMillisecond);

void BM_BareTreeReference(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        frame.tree.setRedraw(false);
        frame.tree.deleteAllItems();
        plat::TreeItem groups[kGroups];
        for (int g = 0; g < kGroups; ++g) groups[g] = frame.tree.insertItem(L"组" + std::to_wstring(g));
        for (int i = 0; i < kFormulas; ++i) frame.tree.insertItem(L"公式" + std::to_wstring(i), groups[i % kGroups]);
        frame.tree.setRedraw(true);
    }
}
BENCHMARK(BM_BareTreeReference)->Unit(benchmark::kMillisecond);

std::wstring longSource() {
    std::wstring text;
    const wchar_t* lines[] = {L"DIF:EMA(CLOSE,12)-EMA(CLOSE,26);{快线}\n", L"DEA:EMA(DIF,9); // 慢线\n",
                              L"MACD:(DIF-DEA)*2,COLORSTICK;\n", L"DRAWTEXT(CROSS(DIF,DEA),L,\"金叉\");\n"};
    for (int i = 0; text.size() < 40000; ++i) text += lines[i % 4];
    text.resize(40000);
    return text;
}

struct SourceFrame {
    plat::Window window;
    plat::RichEdit edit;
    CFncScriptEdit box;
    SourceFrame() {
        testkit::uiApp();
        window.create(nullptr, plat::Rect{0, 0, 800, 600}, plat::ws::Frameless);
        edit.create(window, 434, plat::Rect{0, 0, 800, 600});
        box.Attach(&edit);
        box.Setup();
    }
};

void BM_SourceSetAndColour(benchmark::State& state) {
    SourceFrame frame;
    const std::wstring text = longSource();
    for (auto _ : state) {
        frame.edit.setText(text);
        frame.box.Recolour(0, frame.edit.length());
    }
}
BENCHMARK(BM_SourceSetAndColour)->Unit(benchmark::kMillisecond);

void BM_SourceSetReference(benchmark::State& state) {
    SourceFrame frame;
    const std::wstring text = longSource();
    for (auto _ : state) frame.edit.setText(text);
}
BENCHMARK(BM_SourceSetReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
