/*
 * Turns the data object's document into report seasons, lays them out as columns against the
 * quarter marks of the shown bars, and paints them as picture bars with values, labels and a
 * legend. A load signal of true reads the document again before the layout; false repeats only the
 * layout once a document has been read. Painting must take the bar width and gap from the host
 * first, because the column rectangles are computed from them. When no column can be placed, the
 * current message is drawn instead. A derived view changes single steps through the virtual
 * methods and keeps this flow.
 */
#include "holder_analysis_view.h"

#include <exception>
#include <filesystem>

#include "bar_geometry.h"
#include "financial_data.h"
#include "qvutility.h"
#include "ui/canvas.h"
#include "ui/theme.h"

namespace {

// One row per series: the picture fills the bar, the colour is for its value text and legend
// entry.
struct stAnalysisSeriesRow {
    int key;
    const wchar_t* title;
    // Red sits in the lowest byte: 0x00DEA329 is red 41, green 163, blue 222, the tone of
    // pic/profit.png.
    plat::Color colour;
    const char* picture;
};

// Titles, colours and pictures of every series the analysis views know.
constexpr stAnalysisSeriesRow kAnalysisSeries[] = {
    {kSeriesHolders, L"股东人数", 0x00DEA329, "pic/profit.png"},
    {kSeriesPersonNum, L"人均持股数", 0x000E8ED6, "pic/cash.png"},
    {kSeriesEps, L"每股收益", 0x00E23AB1, "pic/eps.png"},
    {kSeriesRevenue, L"主营收入", 0x00DEA329, "pic/profit.png"},
    {kSeriesProfit, L"主营利润", 0x00DEA329, "pic/profit.png"},
    {kSeriesCashFlow, L"每股现金流", 0x000E8ED6, "pic/cash.png"},
    {kSeriesDebt, L"总负债", 0x0000D2FF, "pic/FundFlow_I.png"},
};

}  // namespace

CHolderAnalysis_View::CHolderAnalysis_View(CFinancial_Data* data) : CBasic_View<CFinancial_Data>(data) {
    // Takes the first two table rows, shareholders and average holding, so the order of
    // kAnalysisSeries matters here.
    load_Series(2);
    connect_Data(data);
}

// Leaves data_ null and nothing connected until connect_Data is called; the series tables are
// filled at once.
CHolderAnalysis_View::CHolderAnalysis_View(WithoutData) : CBasic_View<CFinancial_Data>(nullptr) {
    load_Series(static_cast<int>(std::size(kAnalysisSeries)));
}

// The slot captures this, and connection_ is declared before members such as seasons_, so on its
// own it would be cut only after they are destroyed.
CHolderAnalysis_View::~CHolderAnalysis_View() { connection_.disconnect(); }

// Fills the three maps by series key, not by row number. The count must not exceed the rows of
// kAnalysisSeries, as the loop indexes the table directly.
void CHolderAnalysis_View::load_Series(int count) {
    const std::filesystem::path folder(CQvPathMgr::Instance().GetPath(1));
    for (int i = 0; i < count; ++i) {
        const auto& row = kAnalysisSeries[i];
        colours_[row.key] = row.colour;
        titles_[row.key] = row.title;
        pictures_[row.key] = plat::Image::load(folder / row.picture);
    }
    font_ = qvtheme::font(L"FINA-WenBenZiTi");
}

void CHolderAnalysis_View::connect_Data(CFinancial_Data* data) {
    data_ = data;
    // Assigning to the scoped connection drops any earlier one, so the view follows one data
    // object at a time.
    if (data != nullptr) connection_ = data->connect_LoadSignal([this](bool reload) { on_DataChanged(reload); });
}

bool CHolderAnalysis_View::set_Rect(int left, int top, int right, int bottom) {
    CBasic_ViewBase::set_Rect(left, top, right, bottom);
    // For a view of (0, 0, 300, 200) the area is (1, 20, 300, 200) and the title line (0, 0, 287,
    // 19), which leaves 13 pixels free at its right end.
    area_ = {left + 1, top + 20, right, bottom};
    title_ = {left, top, right - 13, top + 19};
    return true;
}

void CHolderAnalysis_View::on_DataChanged(bool reload) {
    if (reload) {
        // Cleared before parsing, so after a failed read the next bar change tries the text again
        // instead of laying out old seasons.
        loaded_ = false;
        if (parse_Data()) calc_Layout();
    } else if (loaded_) {
        // Only the bars moved: the seasons stay valid, but the quarter marks and the first index
        // have to be taken anew.
        calc_Layout();
    } else if (parse_Data()) {
        calc_Layout();
    } else {
        // Replaces the error text parse_Data has just set, since a bar change before the answer
        // arrives is no failed download.
        message_ = kAnalysisWaiting;
    }
}

bool CHolderAnalysis_View::parse_Data() {
    if (data_ == nullptr) return false;
    // Emptied before the text is looked at, so seasons of an earlier document do not outlive an
    // empty answer.
    seasons_.clear();
    return read_Document([this](const std::string& text) { read_HolderSeasons(text, seasons_); });
}

bool CHolderAnalysis_View::read_Document(const std::function<void(const std::string&)>& read) {
    const std::string text = data_->get_XmlText();
    if (text.empty()) {
        message_ = kAnalysisNetworkError;
        return false;
    }
    try {
        read(text);
    } catch (const std::exception&) {
        // The exception ends here, so a malformed document costs a message and never reaches the
        // signal's sender.
        message_ = kAnalysisDocumentError;
        return false;
    }
    loaded_ = true;
    return true;
}

bool CHolderAnalysis_View::calc_Layout() {
    if (data_ == nullptr) {
        columns_.clear();
        return false;
    }
    return layout_HolderColumns(seasons_, data_->get_QuarterMarks(), data_->get_FirstIndex(), columns_);
}

bool CHolderAnalysis_View::calc_SeasonRects() {
    // The :: is needed because the member of the same name hides the free function. It reads body
    // and gap, so calc_HostGeometry has to run before it.
    return ::calc_SeasonRects(columns_, area_, body, gap, data_ ? data_->get_FirstIndex() : 1);
}

int CHolderAnalysis_View::draw_LegendItem(plat::Canvas& dc, const plat::Rect& r, int series) {
    // Returns the right edge for the next legend item. The series must be one load_Series filled
    // in, as [] would add an empty entry for an unknown key.
    return ::draw_LegendItem(dc, r, colours_[series], titles_[series]);
}

bool CHolderAnalysis_View::calc_HostGeometry() {
    if (data_ == nullptr) return false;
    const bool add_two = data_->is_AtEnd();
    const int slots = data_->get_ShowCapacity();
    // Two extra places are counted when the view is at the end of the data. With no places at all,
    // body and gap keep their former values.
    if (slots + (add_two ? 2 : 0) <= 0) return false;
    calc_BarWidth(add_two, body, gap, get_DrawRect().width(), slots);
    return true;
}

void CHolderAnalysis_View::draw_BarText(plat::Canvas& dc, const stSeriesValue& v, const plat::Rect& box,
                                        unsigned vertical) {
    dc.setTextColor(colours_[v.series]);
    dc.drawText(v.defined ? format_Value(v.value, v.series) : std::wstring(L"--"), box,
                plat::DT_CENTER | plat::DT_SINGLELINE | vertical);
}

void CHolderAnalysis_View::draw_Label(plat::Canvas& dc, const stSeasonColumn& column) {
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(IGetColor(L"ZuoBiaoYanSe"));
    dc.drawText(column.label, plat::Rect{column.rect.left, title_.bottom, column.rect.right, title_.bottom + 16},
                plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

void CHolderAnalysis_View::draw_Message(plat::Canvas& dc) {
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(IGetColor(L"ZuoBiaoYanSe"));
    dc.drawText(message_, plat::Rect{area_.left, area_.top + 20, area_.right, area_.bottom},
                plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

int CHolderAnalysis_View::draw_ZeroLine(plat::Canvas&) { return 0; }

void CHolderAnalysis_View::draw_Bar(plat::Canvas& dc, const stSeriesValue& v, plat::Rect bar, const plat::Rect& column,
                                    int) {
    // A ratio of 0.5 in a bar 100 pixels high gives h = 50; the value text then ends 3 pixels
    // above the bar's top and may reach up to the column's top.
    const int h = static_cast<int>(v.ratio * static_cast<float>(bar.bottom - bar.top));
    draw_PictureBar(h, bar, dc, pictures_[v.series], true);
    draw_BarText(dc, v, {bar.left, column.top, bar.right, bar.bottom - h - 3}, plat::DT_BOTTOM);
}

std::vector<int> CHolderAnalysis_View::legend_Series() const { return {kSeriesPersonNum, kSeriesHolders}; }

void CHolderAnalysis_View::draw_View(plat::Canvas* dc) {
    if (dc == nullptr) return;
    calc_HostGeometry();
    dc->save();
    dc->setFont(font_);
    // Values sit on the pane's own background, never on a text box.
    dc->setBkMode(plat::BkMode::Transparent);
    if (calc_SeasonRects()) {
        const int y0 = draw_ZeroLine(*dc);
        for (const auto& column : columns_) {
            // Each column gets its own saved state: clip rectangles intersect, so without the
            // restore the second column would be clipped by the first.
            dc->save();
            dc->intersectClipRect(column.rect);
            const int n = static_cast<int>(column.values.size());
            for (int i = 0; i < n; ++i)
                draw_Bar(*dc, column.values[static_cast<std::size_t>(i)], calc_ColumnRect(i, n, column.rect),
                         column.rect, y0);
            draw_Label(*dc, column);
            dc->restore();
        }
        // Moves left with each item drawn, so the first series of legend_Series stands rightmost.
        int right = title_.right;
        for (int series : legend_Series())
            right = draw_LegendItem(*dc, {title_.left, title_.top, right, title_.bottom}, series);
    } else {
        draw_Message(*dc);
    }
    dc->restore();
}
