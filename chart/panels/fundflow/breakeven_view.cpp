/*
 * Turns the order service's JSON answer into a table of order sizes with a pie beside it, for the
 * one group that is chosen. The base class's subscription calls update_Data, which parses the text
 * into groups_, copies the chosen group into rows_, derives slices_ from those rows and asks the
 * host to repaint. Paint works from these stored results and parses nothing. After a change of
 * group the colours and rows have to be rebuilt before the slices, because the slices copy both.
 */
#include "breakeven_view.h"

#include <algorithm>
#include <cwchar>

#include <boost/property_tree/ptree.hpp>

#include "breakeven_data.h"
#include "qvutility.h"
#include "text/property_tree_json.h"
#include "theme.h"
#include "ui/soft_check.h"
#include "ui/window.h"

namespace {

// COLORREF keeps red in its lowest byte, so 0x0000F0 is a red and 0x00EA3D a green. The names must
// match the answer's "type" texts exactly, since those texts are the lookup keys.
struct BreakevenColourRow {
    const wchar_t* name;
    COLORREF loss;
    COLORREF profit;
};
constexpr BreakevenColourRow kBreakevenColours[] = {
    {L"散单", 0x5FFF88, 0x0000F0},
    {L"小单", 0x00EA3D, 0x0000C8},
    {L"大单", 0x00A62B, 0x00008C},
    {L"超大单", 0x078523, 0x000064},
};
constexpr COLORREF kBreakevenLossTotal = 0x00A62B;
constexpr COLORREF kBreakevenProfitTotal = 0x0000BE;

// One group's rows from an array of {type, Amount, Average, Rate}; throws
// on a missing key.
std::vector<ViewRow> breakevenRows(const boost::property_tree::ptree& list) {
    std::vector<ViewRow> rows;
    for (const auto& [unused, element] : list) {
        (void)unused;
        // The type text goes into two cells: as the colour key of the swatch and as the visible
        // name.
        const std::wstring type = utf8string2wstring(element.get<std::string>("type"));
        rows.push_back({stViewCell(L"TuShi", type, L"", 0, true), stViewCell(L"MingCheng", type, L"", 0, true),
                        stViewCell(L"JinE", utf8string2wstring(element.get<std::string>("Amount")), L"", 0, true),
                        stViewCell(L"JunJia", utf8string2wstring(element.get<std::string>("Average")), L"", 0, true),
                        stViewCell(L"ZhanBi", utf8string2wstring(element.get<std::string>("Rate")), L"", 0, true)});
    }
    return rows;
}

}  // namespace

CBreakeven_View::CBreakeven_View(plat::Window* host, CBreakeven_Data* data) : CFinancial_View(host, data) {
    init_Columns();
}

CBreakeven_View::~CBreakeven_View() = default;

void CBreakeven_View::init_Columns() {
    columns_ = {stViewCell(L"TuShi", L"", L"", 15, false),
                stViewCell(L"MingCheng", L"显示名称", L"显示名称", 0, false),
                stViewCell(L"JinE", L"金额（万）", L"0000.00", 0, true),
                stViewCell(L"JunJia", L"均价", L"000.00", 0, true),
                stViewCell(L"ZhanBi", L"占比%", L"000.0", 0, true)};
    build_Colors();
}

// Uses the current group, and build_Slices copies colours out of this table, so it has to run
// first when the group changes.
void CBreakeven_View::build_Colors() {
    colours_.clear();
    for (const auto& row : kBreakevenColours) colours_[row.name] = group == 1 ? row.profit : row.loss;
    colours_[L"合计"] = IGetColor(L"BeiJingYanSe");
    total_colour_ = group == 1 ? kBreakevenProfitTotal : kBreakevenLossTotal;
}

// Splits the width into thirds, two for the table and one for the pie. An area 306 wide gives a
// view of 300 and k = 100: the table is 200 wide, and the pie's area starts 6 pixels after it and
// is 90 wide.
void CBreakeven_View::set_Rect(const plat::Rect& area) {
    view_area_ = {area.left + 3, area.top + 10, area.right - 3, area.bottom - 3};
    const int k = view_area_.width() / 3;
    table_area_ = {view_area_.left, view_area_.top, view_area_.right - k, view_area_.bottom - 3};
    chart_area_ = {view_area_.left + 2 * k + 6, view_area_.top, view_area_.right - 4, view_area_.bottom - 6};
    calc_ColumnWidth();
}

void CBreakeven_View::update_Data() {
    if (parse_Data()) {
        build_Rows();
        build_Slices();
    }
    if (host_) host_->invalidate(view_area_);
}

int parse_BreakevenText(const std::string& text, std::map<int, std::vector<ViewRow>>& groups) {
    if (text.empty()) return 1;
    boost::property_tree::ptree root;
    try {
        plat::json::readPropertyTree(text, root, "breakeven answer");
    } catch (const boost::property_tree::ptree_error& e) {
        plat::softFailure("breakeven", e.what());
        return 2;
    }
    // Cleared only once the JSON has been read, so an empty or unreadable answer leaves the
    // earlier groups in place.
    groups.clear();
    try {
        const auto& loss = root.get_child("Data.losedata");
        if (loss.empty()) return 3;
        // The right side is evaluated before groups[2] is created, so a throw while reading the
        // rows leaves no empty entry behind.
        groups[2] = breakevenRows(loss);
        groups[1] = breakevenRows(root.get_child("Data.earndata"));
    } catch (const boost::property_tree::ptree_error&) {
        // A missing loss list, or a loss element without a key, leaves no
        // group; a broken profit list keeps the loss group.
        return 2;
    }
    return 0;
}

// True only for an answer read whole. An empty loss list (3) returns false too but leaves the
// status text as it was.
bool CBreakeven_View::parse_Data() {
    if (data_ == nullptr) return false;
    const int result = parse_BreakevenText(data_->get_Text(), groups_);
    if (result == 1) status_ = L"网络异常！";
    if (result == 2) status_ = L"数据获取异常！";
    return result == 0;
}

void CBreakeven_View::build_Rows() {
    rows_.clear();
    // Indexing adds an empty group when the chosen one is absent; the table then has no rows,
    // while groups_ stays non-empty.
    if (!groups_.empty()) rows_ = groups_[group];
}

// Amounts of 30, 10, 40 and 20 sum to 100 and give sweeps of 108, 36, 144 and 72 degrees. The
// total row is left out because it would count the same money twice. With a sum of 0 the sweeps
// stay 0 and draw_Pie draws nothing.
void CBreakeven_View::build_Slices() {
    slices_.clear();
    double sum = 0;
    for (const auto& row : rows_) {
        if (row.size() < 3 || row[1].text == L"合计") continue;
        stPieSlice slice;
        slice.amount = std::wcstod(row[2].text.c_str(), nullptr);
        slice.colour = colour_Of(row[1].text);
        sum += slice.amount;
        slices_.push_back(slice);
    }
    if (sum > 0)
        for (auto& slice : slices_) {
            slice.sweep = slice.amount / sum * 360;
            slice.percent = slice.amount / sum * 100;
        }
}

void CBreakeven_View::Paint(plat::Canvas& dc) {
    const plat::Rect& t = table_area_;
    if (groups_.empty()) {
        draw_Status(dc, t);
        return;
    }
    dc.save();
    dc.intersectClipRect(t);
    dc.setBkMode(plat::BkMode::Transparent);
    const int hb = draw_Header(dc, t.left, t.top);
    const int y = draw_Separator(dc, {t.left, hb}, {t.right, hb});
    draw_Rows(dc, {t.left, y, t.right, t.bottom});
    // The table's clip has to be lifted here, because the pie lies outside table_area_.
    dc.restore();
    const plat::Rect& p = chart_area_;
    // The pie is the largest square that fits below the separator, less one pixel, centred in its
    // area.
    const int side = std::min(p.width(), p.bottom - y) - 1;
    if (side <= 0) return;
    const int left = p.left + (p.width() - side) / 2;
    const int top = y + (p.bottom - y - side) / 2;
    draw_Pie(dc, {left, top, left + side, top + side}, slices_);
}
