#pragma once
// The base of every chart view: a graph pairs one data object with one view
// that turns the data's shown bars into pixels inside the graph rectangle.
// It holds the rectangle, the bar geometry, the value range, the axis kind
// and the flags, marks itself dirty on every data change and maps values
// and bar positions to pixels.
//
// Threads: UI thread only. The data object is not owned and must outlive
// the view (the view disconnects from it in its destructor).

#include <cstdint>

#include <boost/signals2/connection.hpp>

#include "chart_values.h"
#include "ui/types.h"

namespace plat {
class Canvas;
}
class CGraphBasicData;

// Override colour meaning "none": bars keep their direction colours.
inline constexpr plat::Color kNoOverrideColour = static_cast<plat::Color>(-1);
inline constexpr int kLogAxisKind = 3;

// calc_Points flags.
inline constexpr int kPointRows = 1;
inline constexpr int kPointColumns = 2;

// A value at a bar position counted from the first shown bar.
struct stValueItem {
    double value = 0;
    int position = 0;
};

// The area bars use inside a view rectangle: below the title line (1 pixel
// when thin, else 20) and above the bottom margin (|height| / 80, at least 2).
plat::Rect view_DrawRect(const plat::Rect& view, bool title_line, bool thin_title, bool bottom_margin);

// The pixel mapping of a view, apart from the view so tests can call it.
struct stViewMapping {
    plat::Rect area;  // the drawing area
    int gap = 0;
    float body = 0;
    double high = kEmptyDouble;
    double low = kEmptyDouble;
    bool log = false;
};
// Column of the middle of the bar at `position`.
int view_Column(const stViewMapping& m, int position);
// Row of a value; kNoValueRow (the lowest int32) for the empty marker, for
// logarithms of values not above 0 and for an unusable range.
int view_Row(const stViewMapping& m, double value);

class CBasic_ViewBase {
public:
    explicit CBasic_ViewBase(CGraphBasicData* data);
    virtual ~CBasic_ViewBase();
    CBasic_ViewBase(const CBasic_ViewBase&) = delete;
    CBasic_ViewBase& operator=(const CBasic_ViewBase&) = delete;

    virtual void draw(plat::Canvas& dc, const plat::Rect& update);
    // Stores left + 1, top, right, bottom and marks the view dirty.
    virtual bool set_Rect(int left, int top, int right, int bottom);
    virtual bool select_At(const plat::Point& p);
    virtual int hit_Bar(int x, int y, bool loose);
    virtual plat::Point get_Point(std::int64_t time, double value);

    void set_Dirty() { dirty = true; }
    plat::Rect get_DrawRect() const { return view_DrawRect(rect, title_line, thin_title, bottom_margin); }
    // Stores the range only when it differs; the bar cache stays valid.
    void set_Range(double high_value, double low_value);
    // Maps n values to pixels with the current geometry (kPointRows, kPointColumns).
    void calc_Points(int n, const stValueItem* items, plat::Point* out, int flags) const;
    stViewMapping mapping() const;

    plat::Rect rect;
    int gap = 0;
    int axis_kind = 1;
    float body = 0;
    plat::Color override_colour = kNoOverrideColour;
    double high = kEmptyDouble;
    double low = kEmptyDouble;
    bool selected = false;
    bool dirty = true;
    bool thin_title = false;
    bool visible = true;
    bool bottom_margin = true;
    bool title_line = true;

protected:
    // The bars' body and gap for `slots` bars across the drawing area, two
    // empty slots more at the right when `add_two`; none without a slot (the
    // pitch would divide by zero).
    void calc_BarGeometry(bool add_two, int slots);

    boost::signals2::scoped_connection data_connection_;
};

template <class T>
class CBasic_View : public CBasic_ViewBase {
public:
    explicit CBasic_View(T* data) : CBasic_ViewBase(data), data_(data) {}
    T* get_Data() const { return data_; }

protected:
    T* data_;
};
