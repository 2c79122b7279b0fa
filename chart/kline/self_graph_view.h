#pragma once
// The view of one indicator graph: turns the formula outputs its data
// object holds into series of points and paints them by line style. Series
// are rebuilt only when the view is dirty (a data change or a new rectangle).
//
// Threads: UI thread only. The data object is not owned.

#include <array>
#include <string>
#include <vector>

#include "basic_view.h"
#include "explain_dialog.h"
#include "indicator_series.h"
#include "ui/image.h"

class CSelfGraph_Data;
class CFormulaResultItem;
class CFncDrawItem;

class CSelfGraph_ViewCore : public CBasic_ViewBase {
public:
    explicit CSelfGraph_ViewCore(CSelfGraph_Data* data);

    void draw(plat::Canvas& dc, const plat::Rect& update) override;
    // Hit test without the bar-only flag; the selected flag follows it.
    bool select_At(const plat::Point& p) override;

    // Rebuilds the series when dirty; true when nothing was needed or the
    // build completed.
    virtual bool build_Series();
    int hit_Series(int x, int y, int& series_number, bool bar_only);
    std::wstring get_SeriesName(int n) const;
    // The explanation entries (EXPLAIN, EXPLAINEX, EXPLAINICON) of absolute
    // bar `bar`; false for a negative bar. Texts are cut at 1023 characters.
    bool get_ExplainEntries(int bar, std::vector<stExplainItem>& out) const;
    bool has_ExplainEntries() const { return !explain_.empty(); }
    std::wstring make_StatusText(int code) const;
    const std::vector<stSeriesItem>& get_Series() const { return series_; }
    // The bar geometry of the layout from the data.
    void calc_Geometry();

    std::array<plat::Color, 10> palette{};
    plat::Color rise = 0, fall = 0, flat = 0;

protected:
    // Points of a trading-system (signals and trade prices) or condition
    // (marked bars) output; false when the output is not kept.
    bool build_Marks(const CFormulaResultItem& item, int kind, int first, int last, stSeriesItem& s) const;
    // The red and green condition pictures, read once.
    const std::array<plat::Image, 2>& condition_pictures();

    CSelfGraph_Data* sdata_;
    std::vector<const CFncDrawItem*> explain_;  // the run's records, valid until the next run
    plat::Image icon_strip_;
    bool icons_loaded_ = false;
    std::array<plat::Image, 2> condition_pictures_;
    bool pictures_loaded_ = false;
    std::vector<stSeriesItem> series_;
    // The range and area the rows were placed for; a new one places them again.
    double placed_high_ = kEmptyDouble;
    double placed_low_ = kEmptyDouble;
    plat::Rect placed_area_;
};

template <class T>
class CSelfGraph_View : public CSelfGraph_ViewCore {
public:
    explicit CSelfGraph_View(T* data) : CSelfGraph_ViewCore(data), data_(data) {}

protected:
    T* data_;
};
