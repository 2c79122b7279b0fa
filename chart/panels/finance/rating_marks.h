#pragma once
// The institutional ratings of a goods by day: read from the rating
// document, mapped onto the K-line bars of exactly that day, and placed as
// arrows under (buy) or over (sell) the bar. Headless apart from
// draw_Marker, which only draws.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/types.h"

namespace plat {
class Canvas;
}
struct stKchartFetchData;
struct stBarRecord;

struct stRating {
    std::wstring institution_name;
    std::wstring writer;
    std::wstring title;
    std::wstring url;
    std::wstring grade;
    std::wstring change;
};

struct stRatingDate {
    std::int64_t date = 0;
    int index = -1;  // the bar of exactly this time; -1 none or not mapped yet
    std::vector<stRating> buy;
    std::vector<stRating> sell;
};

// Appends the dates of a rating document (data.date_indexes): the first
// `buy_grade` ratings of a date are buy ratings, the rest sell ratings.
// Throws std::exception when the text is no such document; the dates read
// before stay in the list.
void read_Ratings(const std::string& text, std::vector<stRatingDate>& out);
// Sets every date's bar index; false without bars.
bool map_RatingDates(std::vector<stRatingDate>& dates, const std::shared_ptr<stKchartFetchData>& bars);

// Where a rated bar stands among the shown bars.
struct stRatingSpot {
    int left = 0;
    int right = 0;
    int y_high = 0;
    int y_low = 0;
};
// False when the date's bar is not shown.
bool rating_Spot(const stRatingDate& date, int first_shown, const std::vector<stBarRecord>& shown, float body, int gap,
                 int view_left, stRatingSpot& spot);

enum class eRatingSide { Buy, Sell };
// The date and side of the arrow under the point: the buy arrow spans
// (left, y_low + 20, right, y_low + 52), the sell arrow
// (left, y_high - 52, right, y_high - 20). The bar index, -1 when none.
int hit_RatingArrow(const std::vector<stRatingDate>& dates, int first_shown, const std::vector<stBarRecord>& shown,
                    float body, int gap, int view_left, plat::Point p, const stRatingDate** hit, eRatingSide* side);

// An arrow in the rectangle, pointing up or down, filled in `colour` with
// a dark edge; answers the shaft's bottom (up) or top (down).
int draw_Marker(plat::Canvas& dc, const plat::Rect& r, bool up, plat::Color colour);
// The shaft and head of an arrow (for hit tests and tests).
struct stMarkerShape {
    plat::Rect shaft;
    plat::Point head[3];
};
stMarkerShape marker_Shape(const plat::Rect& r, bool up);
