#include "quantcore/store/formula.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../menu_hand.h"
#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "chart/core/self_graph_data.h"
#include "chart/kline/graphs.h"
#include "chart/kline/indicator_series.h"
#include "chart/kline/legend.h"
#include "chart/kline/self_graph_view.h"
#include "evaldesk/formula_edit_dlg.h"
#include "evaldesk/input_dialogs.h"
#include "input_spirit.h"
#include "k_content.h"
#include "k_data.h"
#include "k_formula_dialogs.h"
#include "quantcore/store/formula_tree.h"
#include "select_goods_dlg.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "ui/application.h"
#include "ui/controls/edit.h"
#include "ui/key_filter.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

const wchar_t kMaEditFormulaItem[] = L"修改当前指标公式";
constexpr int kMaFirstParamField = 398;     // the editor's field of parameter 1's value
constexpr int kMaStockFirstParam = 5;
constexpr int kMaChangedFirstParam = 8;  // not 10: MA2 already averages ten days

CK_Content* maKLine(TourContext& tour) {
    CK_Content* k = findContent<CK_Content>(tour.page());
    const auto c = k ? k->get_currentCommodity() : nullptr;
    return c && c->id == tour.chosenGoods && k->data_Shown() && k->main_Block() ? k : nullptr;
}

CSelf_GraphCore* maGraph(CK_Content* k) {
    if (!k || !k->main_Block()) return nullptr;
    for (const auto& g : k->main_Block()->indicators())
        if (g->data() && std::wstring(g->data()->get_IndexName()) == L"MA") return g.get();
    return nullptr;
}

// The world's daily closes up to today's live price, oldest first, `count` of them.
std::vector<double> maWorldCloses(TourContext& tour, int count, double scale) {
    const world::Quote q = tour.world.quoteNow(tour.chosenGoods);
    std::vector<double> closes{static_cast<double>(q.last) / scale};
    int day = q.tradingDay;
    while (static_cast<int>(closes.size()) < count) {
        day = tour.world.world().previousTradingDay(day);
        const auto bar = tour.world.world().dailyBar(tour.chosenGoods, day);
        if (!bar) break;
        closes.insert(closes.begin(), static_cast<double>(bar->close) / scale);
    }
    return closes;
}

// Compares the chart's MA1 line over its newest bars with the average of
// the world's closes over `n` days; empty when they agree.
std::string maCompareFirstLine(TourContext& tour, CK_Content* k, int n) {
    CSelf_GraphCore* ma = maGraph(k);
    if (!ma || !ma->view()) return "the chart shows no MA";
    const stSeriesItem* line = nullptr;
    for (const auto& s : ma->view()->get_Series())
        if (s.name == L"MA1") line = &s;
    if (!line || line->points.empty()) return "MA has no MA1 line";
    constexpr int kChecked = 12;
    const double scale = std::pow(10.0, k->main_Data()->get_PriceDigits());
    const std::vector<double> closes = maWorldCloses(tour, n + kChecked, scale);
    if (static_cast<int>(closes.size()) < n + kChecked) return "the world has too few bars";
    for (int back = 0; back < kChecked; ++back) {
        const std::size_t at = line->points.size() - 1 - static_cast<std::size_t>(back);
        const double shown = line->points[at].value;
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += closes[closes.size() - 1 - static_cast<std::size_t>(back + i)];
        const double expected = sum / n;
        if (is_EmptyValue(shown) || std::abs(shown - expected) > 0.001)
            return "MA1 " + std::to_string(back) + " bars back shows " +
                   (is_EmptyValue(shown) ? std::string("nothing") : std::to_string(shown)) + ", MA(CLOSE," +
                   std::to_string(n) + ") of the world's closes is " + std::to_string(expected);
    }
    return {};
}

// One run of MA's editor, driven from tasks that the editor's modal loop
// runs: set parameter 1 to `value`, run `whileOpen`, confirm with OK. Shared
// with the queued task, which stops once the step has let go of the run.
struct MaEditorRun {
    int value = 0;
    std::function<void(CFormulaEditDlg&)> whileOpen;
    std::chrono::steady_clock::time_point deadline;
    std::string failure;
    bool done = false;
    bool abandoned = false;
};

void maDriveEditor(const std::shared_ptr<MaEditorRun>& run) {
    if (run->abandoned || run->done) return;
    auto* editor = dynamic_cast<CFormulaEditDlg*>(chart_FormulaDialog());
    if (editor == nullptr || !editor->isVisible()) {
        if (std::chrono::steady_clock::now() >= run->deadline) {
            run->failure = "the menu's item opened no formula editor";
            run->done = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        plat::Application::postTask([run] { maDriveEditor(run); });
        return;
    }
    plat::Edit* field = editor->Item<plat::Edit>(kMaFirstParamField);
    const CFormula* edited = editor->WorkingFormula();
    if (!field || !edited || edited->GetName() != L"MA") {
        run->failure = "the editor is not MA's or shows no first parameter";
    } else {
        click(field, field->clientRect().center());
        pressKeyIn(*field, 'A', true);
        typeKeys(*field, std::to_wstring(run->value));
        try {
            if (run->whileOpen) run->whileOpen(*editor);
        } catch (const TourStepFailure& f) {
            run->failure = f.why;
        }
    }
    if (run->failure.empty()) {
        plat::Rect cancel, ok;
        editor->GetBottomButtonRects(cancel, ok);
        click(editor, {(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
        if (!pumpUntil([&] { return !editor->isVisible(); }, kUiLimit))
            run->failure = "OK did not close the editor: " + narrow(editor->ResultText());
    }
    if (!run->failure.empty() && editor->isVisible()) editor->EndDialog(plat::IDCANCEL);
    run->done = true;
}

// Opens MA's editor from the chart's right-button menu ("修改当前指标公式")
// and edits parameter 1 as MaEditorRun does. Answers what went wrong, empty
// when the editor closed with OK.
std::string maEditFirstParam(TourContext& tour, int value, std::function<void(CFormulaEditDlg&)> whileOpen) {
    CK_Content* k = maKLine(tour);
    if (k == nullptr) return "the K-line is gone";
    auto run = std::make_shared<MaEditorRun>();
    run->value = value;
    run->whileOpen = std::move(whileOpen);
    run->deadline = std::chrono::steady_clock::now() + kUiLimit;
    struct MaEditorRunRelease {
        std::shared_ptr<MaEditorRun> run;
        ~MaEditorRunRelease() { run->abandoned = true; }
    } release{run};
    // The entry is picked in the pop-up menu as a user picks it: MA is the
    // main chart's indicator.
    MenuHand menu({L"当前主图指标", kMaEditFormulaItem});
    plat::Application::postTask([run] { maDriveEditor(run); });
    const plat::Rect graph = k->main_Block()->main_graph()->rect();
    const plat::Point at{(graph.left + graph.right) / 2, graph.bottom - 4};
    rightClick(*tour.view(), at);
    if (!menu.picked()) return "the chart's right-button menu offers no \"当前主图指标 > 修改当前指标公式\"" + menu.offered();
    if (!pumpUntil([&] { return run->done && chart_FormulaDialog() == nullptr; }, kUiLimit + kUiLimit))
        return "the formula editor did not close";
    return run->failure;
}

}  // namespace

// ---- MA's formula editor: a changed parameter, the chart follows -------------
fs::path stepFormulaEditor(TourContext& tour) {
    expectTrue(tour.chosenGoods != 0, "no K-line was opened");
    CK_Content* k = nullptr;
    expectTrue(pumpUntil([&] { return (k = maKLine(tour)) != nullptr; }, kDataLimit),
               "the chosen goods' K-line is not shown");
    // A click on the candles makes the chart the active pane with no
    // indicator pane chosen; the main-chart indicator list puts MA on it.
    const plat::Rect kr = k->main_Block()->block_rect;
    click(tour.view(), {(kr.left + kr.right) / 2, kr.top + 30});
    expectTrue(pumpUntil([&] { return tour.page()->GetActiveContent() == k && k->selected_Pane() < 0; }, kUiLimit),
               "a click on the candles did not make the K-line the active pane");
    if (maGraph(k) == nullptr) {
        // "MA" typed on the chart: the keyboard spirit's formula entry puts
        // it on the active chart, chosen with the arrow keys and Enter.
        typeKeys(*tour.view(), L"MA");
        CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
        const auto maRow = [&] {
            const std::vector<SpiritEntry>& rows = picker->matches();
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].id == CInputSpirit::kFormulaEntry && rows[i].code == L"MA") return static_cast<int>(i);
            return -1;
        };
        expectTrue(picker && pumpUntil([&] { return picker->isVisible() && maRow() >= 0; }, kUiLimit),
                   "the keyboard spirit does not offer the formula MA");
        for (int moves = 0; picker->selectedRow() < maRow() && moves < 50; ++moves) pressKeyIn(*picker, plat::VK_DOWN);
        expectTrue(picker->selectedRow() == maRow(), "the arrow keys did not reach MA in the keyboard spirit");
        pressKeyIn(*picker, plat::VK_RETURN);
    }
    std::string differs;
    const bool stock = pumpUntil([&] { return (differs = maCompareFirstLine(tour, k, kMaStockFirstParam)).empty(); }, kDataLimit);
    expectTrue(stock, "before the edit: " + differs);

    fs::path shot;
    const std::string edit = maEditFirstParam(tour, kMaChangedFirstParam, [&](CFormulaEditDlg& editor) {
        shot = tour.pictureOf(&editor, "formula-editor");
    });
    expectTrue(edit.empty(), "changing MA's parameter: " + edit);
    const bool followed = pumpUntil(
        [&] {
            k = maKLine(tour);
            return (differs = maCompareFirstLine(tour, k, kMaChangedFirstParam)).empty();
        },
        kDataLimit);
    if (followed) tour.picture("formula-chart");

    // The stock formula comes back for the steps after this one, whatever
    // the check above found.
    const std::string restore = maEditFirstParam(tour, kMaStockFirstParam, {});
    expectTrue(followed, "after the edit: " + differs);
    expectTrue(restore.empty(), "restoring MA's parameter: " + restore);
    const bool restored = pumpUntil(
        [&] {
            k = maKLine(tour);
            return (differs = maCompareFirstLine(tour, k, kMaStockFirstParam)).empty();
        },
        kDataLimit);
    expectTrue(restored, "after restoring: " + differs);
    return shot;
}

// ---- Alt+R: the usage note of the indicator chosen on the K-line ---------------
namespace {

// Where the legend shows an indicator's title (view coordinates); none when
// it shows no such title.
std::optional<plat::Point> legendTitleOf(CK_Block& block, const std::wstring& name) {
    CGraphLegendControlBase* legend = block.legend();
    if (legend == nullptr) return std::nullopt;
    const plat::Rect r = legend->get_Rect();
    for (int y = r.top + 1; y < r.bottom; y += 3)
        for (int x = r.left + 1; x < r.right; x += 3)
            if (legend->name_At({x, y}) == name) return plat::Point{x, y};
    return std::nullopt;
}

// The note's modal window, looked at from a task its modal loop runs.
struct NoteRun {
    TourContext* tour = nullptr;
    std::wstring usage;
    std::chrono::steady_clock::time_point deadline;
    std::filesystem::path picture;
    std::string failure;
    bool done = false;
    bool abandoned = false;
};

void lookAtNote(const std::shared_ptr<NoteRun>& run) {
    if (run->abandoned || run->done) return;
    auto* note = dynamic_cast<CInputTextsDlg*>(chart_FormulaDialog());
    if (note == nullptr || !note->isVisible()) {
        if (std::chrono::steady_clock::now() >= run->deadline) {
            run->failure = "Alt+R opened no usage note";
            run->done = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        plat::Application::postTask([run] { lookAtNote(run); });
        return;
    }
    const plat::Edit* text = note->Item<plat::Edit>(392);
    // The edit keeps its own line ends.
    std::wstring shown = text ? text->text() : std::wstring();
    std::erase(shown, L'\r');
    if (note->caption().rfind(L"MA", 0) != 0 || note->caption().find(L"用法") == std::wstring::npos)
        run->failure = "the note's title is " + narrow(note->caption());
    else if (text == nullptr || shown != run->usage)
        run->failure = "the note does not show MA's usage: " + (text ? narrow(text->text()) : std::string("no text"));
    else
        try {
            run->picture = run->tour->pictureOf(note, "formula-note");
        } catch (const TourStepFailure& f) {
            run->failure = f.why;
        }
    // Closed with its cancel button, as the user closes it.
    if (const ui::CTalvorControlBase* cancel = note->FindControl(plat::IDCANCEL)) click(note, cancel->rect.center());
    if (!pumpUntil([&] { return !note->isVisible(); }, kUiLimit)) {
        if (run->failure.empty()) run->failure = "the note's cancel button did not close it";
        note->EndDialog(plat::IDCANCEL);
    }
    run->done = true;
}

}  // namespace

fs::path stepFormulaNote(TourContext& tour) {
    expectTrue(tour.chosenGoods != 0, "no K-line was opened");
    CK_Content* k = nullptr;
    expectTrue(pumpUntil([&] { return (k = maKLine(tour)) != nullptr && maGraph(k) != nullptr; }, kDataLimit),
               "the chosen goods' K-line with MA is not shown");
    const CFormula* ma = CFormulaTree::instance()->GetFoumulaByName(L"MA");
    expectTrue(ma != nullptr && !ma->m_strUsage.empty(), "the installation's MA has no usage note");
    // MA's title in the legend, clicked, chooses MA.
    std::optional<plat::Point> title;
    expectTrue(pumpUntil([&] { return (title = legendTitleOf(*k->main_Block(), L"MA")).has_value(); }, kUiLimit),
               "the K-line's legend shows no MA title");
    click(tour.view(), *title);
    expectTrue(pumpUntil([&] { return k->main_Block()->selected_Indicator() == L"MA"; }, kUiLimit),
               "a click on MA's title did not choose MA");

    auto run = std::make_shared<NoteRun>();
    run->tour = &tour;
    run->usage = ma->m_strUsage;
    std::erase(run->usage, L'\r');
    run->deadline = std::chrono::steady_clock::now() + kUiLimit;
    struct NoteRunRelease {
        std::shared_ptr<NoteRun> run;
        ~NoteRunRelease() { run->abandoned = true; }
    } release{run};
    plat::Application::postTask([run] { lookAtNote(run); });
    // Alt+R as the keyboard gives it; the chart acts as R is let go.
    plat::Window& view = *tour.view();
    plat::playKey(view, plat::VK_MENU, true);
    plat::playKey(view, 'R', true);
    plat::playKey(view, 'R', false);
    plat::playKey(view, plat::VK_MENU, false);
    expectTrue(pumpUntil([&] { return run->done && chart_FormulaDialog() == nullptr; }, kUiLimit + kUiLimit),
               "the usage note did not close");
    expectTrue(run->failure.empty(), run->failure);
    return run->picture;
}

}  // namespace testkit::tour
