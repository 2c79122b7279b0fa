#pragma once
// The common base of the breakeven and fund-flow views: the view's areas, a
// column set with rows of text cells, a colour table for legend swatches and
// pie slices, the view font, a status text shown while there is no data,
// and the subscription to the data object's update signal. It also draws
// the parts both views share: column sizing, the header line, table rows
// with swatches, the separator and the pie.
//
// Threads: UI thread only (the update signal is emitted there).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/types.h"

namespace plat {
class Window;
}
class CBreakeven_Data;

// A column of the column set or a cell of a row. Keys: "TuShi" swatch,
// "MingCheng" name, "JinE" amount, "JunJia" average price, "ZhanBi" share.
struct stViewCell {
    std::wstring key;
    std::wstring text;
    std::int64_t value = 0;
    std::wstring sample;
    int width = 0;
    bool show = false;
    stViewCell() = default;
    stViewCell(std::wstring k, std::wstring t, std::wstring s, int w, bool sh)
        : key(std::move(k)), text(std::move(t)), sample(std::move(s)), width(w), show(sh) {}
    // An amount cell.
    stViewCell(std::wstring k, std::int64_t v) : key(std::move(k)), value(v) {}
};
using ViewRow = std::vector<stViewCell>;

struct stPieSlice {
    plat::Color colour = 0;
    double amount = 0;
    double sweep = 0;    // degrees
    double percent = 0;
};

class CFinancial_View {
public:
    CFinancial_View(plat::Window* host, CBreakeven_Data* data);
    virtual ~CFinancial_View();
    CFinancial_View(const CFinancial_View&) = delete;
    CFinancial_View& operator=(const CFinancial_View&) = delete;

    virtual void Paint(plat::Canvas& dc);
    virtual void set_Rect(const plat::Rect& area);
    virtual void update_Data();
    virtual void init_Columns();

    void calc_ColumnWidth();
    int draw_Header(plat::Canvas& dc, int left, int top);
    int draw_Separator(plat::Canvas& dc, plat::Point from, plat::Point to);
    int draw_Rows(plat::Canvas& dc, const plat::Rect& rect);
    static void draw_Swatch(plat::Canvas& dc, const plat::Rect& rect, plat::Color colour);
    static void draw_Pie(plat::Canvas& dc, const plat::Rect& rect, std::vector<stPieSlice> slices);
    // The status text centred in the rectangle.
    void draw_Status(plat::Canvas& dc, const plat::Rect& rect);

    const std::wstring& status_Text() const { return status_; }
    const std::vector<stViewCell>& columns() const { return columns_; }
    const std::vector<ViewRow>& rows() const { return rows_; }
    const plat::Rect& view_Area() const { return view_area_; }
    const plat::Rect& table_Area() const { return table_area_; }
    const plat::Rect& chart_Area() const { return chart_area_; }
    int text_Height() const { return text_height_; }
    plat::Color total_Colour() const { return total_colour_; }
    plat::Color colour_Of(const std::wstring& name) const;

protected:
    std::wstring status_ = L"数据获取中...";
    int text_height_ = 0;
    plat::Color total_colour_ = 0;
    plat::Rect view_area_, table_area_, chart_area_;
    plat::Font font_;
    std::vector<stViewCell> columns_;
    std::vector<ViewRow> rows_;
    std::map<std::wstring, plat::Color> colours_;
    boost::signals2::connection update_connection_;
    plat::Window* host_ = nullptr;
    CBreakeven_Data* data_ = nullptr;
};

// Text drawing flags of the views.
inline constexpr unsigned kViewCentredNoClip = 0x125;  // centre, vcentre, single line, no clip
inline constexpr unsigned kViewCentred = 0x25;
inline constexpr unsigned kViewLeftMiddle = 0x24;
