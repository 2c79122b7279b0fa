#pragma once
// The shareholder analysis view of a financial pane: per report season a
// group of two picture bars (number of shareholders, average holding)
// under the K-line bars of the season's quarter, the values above them, the
// season's label in a band under the title line and a legend at the title
// line's right end; a one-line message while no season is placed. Also the
// base of the financial analysis view, which replaces the reading, layout
// and paint.
//
// Threads: UI thread only. The data object is not owned and outlives the view.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "analysis_draw.h"
#include "analysis_seasons.h"
#include "basic_view.h"
#include "ui/font.h"
#include "ui/image.h"

class CFinancial_Data;

inline constexpr const wchar_t* kAnalysisWaiting = L"数据获取中...";
inline constexpr const wchar_t* kAnalysisNetworkError = L"网络异常，请稍候...";
inline constexpr const wchar_t* kAnalysisDocumentError = L"数据获取异常！";

class CHolderAnalysis_View : public CBasic_View<CFinancial_Data> {
public:
    // The shareholder view: series 0 and 1, following the data's load signal.
    explicit CHolderAnalysis_View(CFinancial_Data* data);
    ~CHolderAnalysis_View() override;

    virtual void draw_View(plat::Canvas* dc);
    // Drawing area (left + 1, top + 20, right, bottom); title line above it.
    bool set_Rect(int left, int top, int right, int bottom) override;
    virtual void on_DataChanged(bool reload);

    const std::wstring& message() const { return message_; }
    bool loaded() const { return loaded_; }
    const std::vector<stSeasonColumn>& columns() const { return columns_; }
    const std::vector<stHolderSeason>& seasons() const { return seasons_; }
    const plat::Rect& area() const { return area_; }
    const plat::Rect& title_rect() const { return title_; }

protected:
    // The base of the financial view: all series rows, no data, no connection.
    struct WithoutData {};
    explicit CHolderAnalysis_View(WithoutData);

    virtual bool parse_Data();
    virtual bool calc_Layout();
    // Reads the data's document with `read` and notes it loaded; false, with
    // the message that tells why, when there is no text or it cannot be read
    // (`read` throws).
    bool read_Document(const std::function<void(const std::string&)>& read);
    bool calc_SeasonRects();
    int draw_LegendItem(plat::Canvas& dc, const plat::Rect& r, int series);
    // Bar width and gap as the host K-line computes them; false without bars.
    bool calc_HostGeometry();
    // One season's label band and the message: shared by both paints.
    void draw_Label(plat::Canvas& dc, const stSeasonColumn& column);
    void draw_Message(plat::Canvas& dc);
    void draw_BarText(plat::Canvas& dc, const stSeriesValue& v, const plat::Rect& box, unsigned vertical);
    // What the views paint differently: the zero line's y (0: none), one
    // value's bar within its column's rectangle, and the legend's series
    // from the right.
    virtual int draw_ZeroLine(plat::Canvas& dc);
    virtual void draw_Bar(plat::Canvas& dc, const stSeriesValue& v, plat::Rect bar, const plat::Rect& column, int y0);
    virtual std::vector<int> legend_Series() const;
    void connect_Data(CFinancial_Data* data);

    std::wstring message_ = kAnalysisWaiting;
    bool loaded_ = false;
    std::vector<stSeasonColumn> columns_;
    std::map<int, plat::Color> colours_;
    std::map<int, std::wstring> titles_;
    std::map<int, plat::Image> pictures_;
    boost::signals2::scoped_connection connection_;
    plat::Rect title_;
    plat::Rect area_;
    plat::Font font_;
    std::vector<stHolderSeason> seasons_;

private:
    void load_Series(int count);
};
