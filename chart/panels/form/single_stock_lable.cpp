/*
 * Turns the text entries of a form record into numeric cells and answers size and lookup questions
 * about them. A goods id selects one of two kind classes; a change of class takes the layout from
 * the shared cache or, on a miss, reads the file through load_Form and make_Cell and stores the
 * result. Row count, column count and cells are replaced together. Set the file name before the
 * first successful set_StockId, because a later name takes effect only at the next change of
 * class.
 */
#include "single_stock_lable.h"

#include <cwchar>

#include "chart_data_api.h"
#include "form_defs.h"
#include "graph_setting.h"
#include "panelmanager/qvserialize.h"
#include "qvutility.h"

namespace {

// "a,b": the first piece gives the first number, the last piece the second.
void sglPair(const std::string& text, int& first, int& second) {
    // A text without a comma is a single piece and feeds both numbers: "5" gives 5 and 5, "2,30"
    // gives 2 and 30. An empty text gives 0 and 0, since wcstol returns 0 when it finds no digits.
    const std::wstring wide = string2wstring(text);
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = wide.find(L',', start);
        pieces.push_back(wide.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    const auto toInt = [](const std::wstring& s) { return static_cast<int>(std::wcstol(s.c_str(), nullptr, 10)); };
    first = toInt(pieces.front());
    second = toInt(pieces.back());
}

std::filesystem::path sglResourceFolder() { return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)); }

}  // namespace

CSingleStock_Lable::CSingleStock_Lable() = default;
CSingleStock_Lable::~CSingleStock_Lable() = default;

stSglCell CSingleStock_Lable::make_Cell(const SglLableCell& entry) {
    stSglCell cell;
    sglPair(entry.row, cell.row, cell.height);
    sglPair(entry.col, cell.col, cell.width);
    cell.title_id = entry.title_id;
    // The flags come from exact matches, so a spelling such as "1, 1" with a space draws neither
    // line.
    cell.line_below = entry.line == "1,0" || entry.line == "1,1";
    cell.line_right = entry.line == "0,1" || entry.line == "1,1";
    cell.high_light = entry.High_Light;
    cell.label = string2wstring(entry.title_name);
    // The label holds 75 characters; a longer one is cut rather than spill.
    if (cell.label.size() > sglform::kMaxLabelChars) cell.label.resize(sglform::kMaxLabelChars);
    cell.format = entry.format;
    cell.font = entry.font;
    sglPair(entry.merge_xy, cell.merge_rows, cell.merge_cols);
    cell.showData = entry.showData;
    return cell;
}

bool CSingleStock_Lable::set_StockId(std::uint32_t id) {
    const auto& api = chartDataApi();
    const auto goods = api.fetchCommodity ? api.fetchCommodity(id) : nullptr;
    if (!goods) return false;
    const int kind = (goods->type == 3 || goods->type == 4 || goods->type == 5) ? 1 : 0;
    // kind_ starts at -1, so the first goods found load a layout whatever their class. Later a
    // move from type 3 to type 5 stays in class 1 and returns false without touching the cells.
    if (kind == kind_) return false;
    kind_ = kind;
    const std::wstring key = string2wstring(file_name_);
    CGraphSetting& settings = CGraphSetting::instance();
    if (!settings.find_FormLayout(key, rows_, cols_, cells_)) {
        // A failed load is cached as an empty layout and still ends in true, so the caller
        // rebuilds its grid with no cells instead of keeping the old ones.
        if (load_Form(file_name_.empty() ? std::filesystem::path() : sglResourceFolder() / file_name_) == 0) {
            rows_ = cols_ = 0;
            cells_.clear();
        }
        settings.add_FormLayout(key, rows_, cols_, cells_);
    }
    return true;
}

int CSingleStock_Lable::load_Form(const std::filesystem::path& path) {
    // The old layout goes before anything can fail, so each return of 0 leaves an empty form.
    rows_ = cols_ = 0;
    cells_.clear();
    if (path.empty()) return 0;
    QvSerialize archive(path.string(), 0);
    if (!archive.IsOK()) return 0;
    QvSerializeWrapper root(archive, "qv_form_design", 0);
    if (!root.IsOK()) return 0;
    std::string version;
    root.Get("form_version", version);
    record_ = CSglLable_SerializeData{};
    record_.Serialize(archive);
    rows_ = record_.Row_Count;
    cols_ = record_.Col_Count;
    if (record_.cells.empty()) rows_ = cols_ = 0;  // counts the record refused to load
    cells_.reserve(record_.cells.size());
    for (const SglLableCell& entry : record_.cells) cells_.push_back(make_Cell(entry));
    return 1;
}

int CSingleStock_Lable::get_FormWidth(int n) const {
    if (cols_ <= 0 || cells_.empty()) return 0;
    const std::size_t count =
        n < 0 || static_cast<std::size_t>(n) >= cells_.size() ? cells_.size() : static_cast<std::size_t>(n);
    int width = 0;
    // The row test makes an n above the column count harmless: with 4 columns, n = 6 still adds
    // just the four row-0 widths.
    for (std::size_t i = 0; i < count; ++i)
        if (cells_[i].row == 0) width += cells_[i].width;
    return width;
}

int CSingleStock_Lable::get_FormHeight() const {
    if (rows_ <= 0 || cells_.empty()) return 0;
    int height = 0;
    for (const stSglCell& cell : cells_)
        if (cell.col == 0) height += cell.height;
    return height;
}

bool CSingleStock_Lable::get_ActiveCells(std::vector<stSglCell>& out) const {
    out.clear();
    for (const stSglCell& cell : cells_)
        if ((cell.showData & sglform::kActiveBits) != 0) out.push_back(cell);
    return !out.empty();
}

LOGFONTW CSingleStock_Lable::get_CellFont(int index) const { return IGetFont(sglform::form_FontName(index)); }

bool CSingleStock_Lable::is_PanKou() const { return sglform::is_OrderBookFile(file_name_); }
