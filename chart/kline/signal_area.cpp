#include "signal_area.h"

#include <filesystem>

#include "graphs.h"
#include "qvutility.h"
#include "quantcore/store/formula.h"
#include "self_graph_data.h"
#include "theme.h"

namespace {
constexpr plat::Color kDotColour = 0x00FFFF;  // yellow
}

const std::array<plat::Image, 3>& CSignal_Area::pictures() {
    static const std::array<plat::Image, 3> images = [] {
        const std::filesystem::path folder = std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "pic";
        return std::array<plat::Image, 3>{plat::Image::load(folder / std::filesystem::u8path("卖.png")),
                                          plat::Image::load(folder / std::filesystem::u8path("买.png")),
                                          plat::Image::load(folder / std::filesystem::u8path("选.png"))};
    }();
    return images;
}

CSignal_Area::CSignal_Area() { pictures(); }

void CSignal_Area::assign_Graphs(const std::vector<std::unique_ptr<CSelf_GraphCore>>& graphs) {
    if (graphs.empty()) return;
    for (const auto& g : graphs) {
        const CSelfGraph_Data* data = g->data();
        if (data == nullptr || std::wstring(data->get_IndexName()).empty()) continue;
        const CFormula* formula = find_Formula(data->get_IndexName(), *data);
        if (formula == nullptr) continue;
        if (formula->type() == FORMULA_EXPLORATION) selection_graph = g.get();
        if (formula->type() == FORMULA_TRADE_SYSTEM) trading_graph = g.get();
    }
}

void CSignal_Area::forget(const CSelf_GraphCore* graph) {
    if (selection_graph == graph) selection_graph = nullptr;
    if (trading_graph == graph) trading_graph = nullptr;
}

void CSignal_Area::paint(plat::Canvas& dc) {
    draw_Marks(dc, selection_graph, FORMULA_EXPLORATION);
    draw_Marks(dc, trading_graph, FORMULA_TRADE_SYSTEM);
    dc.save();
    dc.setPen({plat::PenStyle::Solid, 0, IGetColor(L"BianKuangYanSe")});
    dc.polyline({{rect.right, rect.top}, {rect.left, rect.top}, {rect.left, rect.bottom}});
    dc.polyline({{rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left - 1, rect.bottom}});
    dc.restore();
}

void CSignal_Area::draw_Marks(plat::Canvas& dc, const CSelf_GraphCore* graph, int kind) {
    if (graph == nullptr || graph->view() == nullptr) return;
    const auto& images = pictures();
    for (const auto& series : graph->view()->get_Series()) {
        const plat::Image* picture = nullptr;
        if (kind == FORMULA_EXPLORATION) picture = &images[2];
        if (kind == FORMULA_TRADE_SYSTEM && series.signal == 0) picture = &images[1];
        if (kind == FORMULA_TRADE_SYSTEM && series.signal == 1) picture = &images[0];
        for (const auto& p : series.points) {
            if (p.y < 0) continue;
            for (int y = p.y + 2; y < rect.top; y += 3) dc.setPixel(p.x, y, kDotColour);
            if (picture != nullptr && !picture->isNull())
                dc.drawImage(*picture, p.x - picture->width() / 2, rect.top + 2);
        }
    }
}
