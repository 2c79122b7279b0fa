#pragma once
// The institutional rating graph of a day K-line: red arrows under the bars
// of days with buy ratings (their count below), green arrows over the bars
// of days with sell ratings (their count above), and a floating data window
// listing that day's ratings of one side while the pointer rests on an
// arrow. The K-line block makes it through its rating hook on command 45452
// and deletes it on the next one or when the period leaves the day.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "basic_view.h"
#include "kline_block_hooks.h"
#include "rating_marks.h"
#include "ui/font.h"

class CFinancial_Data;
class CK_Data;
class CK_ViewCore;
class CInspectWndDraw;
namespace plat {
class Window;
}

class COrgRating_View : public CBasic_View<CFinancial_Data> {
public:
    COrgRating_View(CFinancial_Data* data, CK_ViewCore* kview);
    ~COrgRating_View() override;

    void Paint(plat::Canvas& dc);
    void on_DataLoaded(bool reload);
    bool parse_Ratings();
    bool map_Dates();
    // The bar index of the arrow under the point, -1 when none.
    int hit_Test(plat::Point p, const stRatingDate** hit, eRatingSide* side) const;

    bool parsed() const { return parsed_; }
    const std::vector<stRatingDate>& dates() const { return dates_; }

private:
    bool parsed_ = false;
    std::vector<stRatingDate> dates_;
    boost::signals2::scoped_connection load_connection_;
    plat::Font axis_font_;
    CK_ViewCore* kview_;
};

// The data window's rows for one date and side: the day, then one row per
// rating (institution padded to 8 characters, then the change; the grade).
struct stInspectRow;
std::vector<stInspectRow> rating_Rows(const stRatingDate& date, eRatingSide side);

class COrgRating_Graph : public CKlineRatingGraph {
public:
    COrgRating_Graph();
    ~COrgRating_Graph() override;

    void init_Graph(plat::Window* host, CK_Data* source, CK_ViewCore* kview);
    // Fetches the rating document of the source's goods; false when nothing started.
    bool fetch();

    void set_Rect(const plat::Rect& rect) override;
    void Paint(plat::Canvas& dc, const plat::Rect& update) override;
    bool on_MouseMove(int x, int y) override;
    void take_Data(std::intptr_t wparam) override;

    CFinancial_Data* data() const { return data_.get(); }
    COrgRating_View* view() const { return view_.get(); }
    CInspectWndDraw* data_window() const { return window_.get(); }
    int last_hit() const { return last_hit_; }

private:
    void on_SourceChanged(int code);

    int last_hit_ = -1;
    plat::Rect rect_;
    plat::Window* host_ = nullptr;
    CK_Data* source_ = nullptr;
    std::unique_ptr<CFinancial_Data> data_;
    std::unique_ptr<COrgRating_View> view_;
    std::unique_ptr<CInspectWndDraw> window_;
    boost::signals2::scoped_connection source_connection_;
};

// Installs the rating graph into the K-line block's hooks, keeping the others.
void register_RatingGraph();
