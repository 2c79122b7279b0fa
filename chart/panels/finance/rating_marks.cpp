/*
 * Reads the rating document into dates with buy and sell lists, ties the dates to K-line bars, and
 * computes and draws their arrows. The steps build on each other: read_Ratings fills the dates,
 * map_RatingDates sets their bar index, and only then can rating_Spot place them. The hit test
 * relies on rating_Spot for the horizontal place and bar extremes, so it must be given the same
 * bars, body, gap and left edge as the painting. Its vertical zones are fixed offsets that have to
 * match the arrow size in marker_Shape.
 */
#include "rating_marks.h"

#include <algorithm>
#include <sstream>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "analysis_seasons.h"
#include "datahelpers/qvtime.h"
#include "k_data.h"
#include "k_view.h"
#include "qvutility.h"
#include "text/property_tree_xml.h"
#include "ui/canvas.h"
#include "ui/region.h"

namespace {

// The whole string must be a number: "12" gives 12, while "", "12a" or " 5" give 0. A bad count
// therefore reads as none instead of failing the document.
int ratingGrade(const std::string& text) {
    try {
        return boost::lexical_cast<int>(text);
    } catch (const boost::bad_lexical_cast&) {
        return 0;
    }
}

}  // namespace

// Appends to out without clearing it. Malformed XML or a missing field throws, so callers need a
// catch.
void read_Ratings(const std::string& text, std::vector<stRatingDate>& out) {
    boost::property_tree::ptree document;
    plat::xml::readPropertyTree(text, document, "ratings answer");
    for (const auto& [name, node] : document.get_child("data.date_indexes")) {
        (void)name;
        stRatingDate date;
        std::string digits = node.get<std::string>("date");
        // "2024-03-15" becomes "20240315" and then the number 20240315, the form the date
        // conversion is given.
        digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
        date.date = qvdate_to_time_t(static_cast<qvdate>(ratingGrade(digits)));
        // Counts down the buys still to come: with 2 here and 5 ratings, the first two go to buy
        // and the other three to sell. The split rests entirely on the order in the document.
        int buys = ratingGrade(node.get<std::string>("buy_grade"));
        // The sell count is not needed (every rating after the buys is a
        // sell), but a date without it is malformed.
        node.get_child("sell_grade");
        // Counts children by position, not by name, so the date and both counts must come before
        // the ratings.
        int position = 0;
        for (const auto& [child_name, child] : node) {
            (void)child_name;
            // The first three children are the date and the two counts.
            if (position++ < 3) continue;
            stRating rating;
            rating.institution_name = string2wstring(child.get<std::string>("institution_name"));
            rating.writer = string2wstring(child.get<std::string>("writer"));
            rating.title = string2wstring(child.get<std::string>("title"));
            rating.url = string2wstring(child.get<std::string>("url"));
            rating.grade = string2wstring(child.get<std::string>("grade"));
            rating.change = string2wstring(child.get<std::string>("change"));
            if (buys > 0) {
                date.buy.push_back(std::move(rating));
                --buys;
            } else {
                date.sell.push_back(std::move(rating));
            }
        }
        out.push_back(std::move(date));
    }
}

// Overwrites each index, so it can run again after every change of the bars. Without bars it
// returns false and leaves the indexes as they were.
bool map_RatingDates(std::vector<stRatingDate>& dates, const std::shared_ptr<stKchartFetchData>& bars) {
    if (!bars || bars->items.empty()) return false;
    for (auto& date : dates) date.index = CK_Data::find_TimeIndex(bars, date.date);
    return true;
}

bool rating_Spot(const stRatingDate& date, int first_shown, const std::vector<stBarRecord>& shown, float body, int gap,
                 int view_left, stRatingSpot& spot) {
    // With first_shown 100 and 50 shown bars, indexes 100 to 149 pass. This check also keeps the
    // access to shown[t] in range.
    if (date.index < first_shown || date.index - first_shown >= static_cast<int>(shown.size())) return false;
    const int t = date.index - first_shown;
    const float pitch = static_cast<float>(gap) + body;
    const float x0 = static_cast<float>(view_left) + pitch * 0.5f;
    // The centre of the bar: with body 6, gap 2, view_left 10 and t 3, pitch is 8, x0 is 14 and w
    // is 38, which makes left 35 and right 41.
    const int w = static_cast<int>(static_cast<float>(t) * pitch + x0);
    spot.left = static_cast<int>(static_cast<float>(w) - body * 0.5f);
    spot.right = static_cast<int>(static_cast<float>(spot.left) + body);
    const auto& bar = shown[static_cast<std::size_t>(t)];
    // Point 1 holds the bar's high and point 2 its low, in screen coordinates where y grows
    // downwards.
    spot.y_high = bar.points[1].y;
    spot.y_low = bar.points[2].y;
    return true;
}

// The first date in list order that contains the point wins, buy before sell. On a hit, *hit
// points into dates and is valid only until that vector changes; on a miss both outputs are left
// untouched.
int hit_RatingArrow(const std::vector<stRatingDate>& dates, int first_shown, const std::vector<stBarRecord>& shown,
                    float body, int gap, int view_left, plat::Point p, const stRatingDate** hit, eRatingSide* side) {
    for (const auto& date : dates) {
        stRatingSpot spot;
        if (!rating_Spot(date, first_shown, shown, body, gap, view_left, spot)) continue;
        const auto inside = [&](int top, int bottom) { return plat::Rect{spot.left, top, spot.right, bottom}.contains(p); };
        // The zone starts at the marker box, 20 below the low, and ends at 52, where the shaft
        // ends; the count below it does not react.
        if (!date.buy.empty() && inside(spot.y_low + 20, spot.y_low + 52)) {
            if (hit) *hit = &date;
            if (side) *side = eRatingSide::Buy;
            return date.index;
        }
        if (!date.sell.empty() && inside(spot.y_high - 52, spot.y_high - 20)) {
            if (hit) *hit = &date;
            if (side) *side = eRatingSide::Sell;
            return date.index;
        }
    }
    return -1;
}

// Only the width and the vertical middle of r shape the arrow; its shaft is 22 and its head 6
// pixels long whatever the height of r, so it can reach beyond r.
stMarkerShape marker_Shape(const plat::Rect& r, bool up) {
    const int hw = (r.right - r.left) / 2, hh = (r.bottom - r.top) / 2, cx = (r.right + r.left) / 2;
    const int y0 = r.top + hh;
    const int shaft_top = up ? y0 : y0 - 22;
    const int shaft_bottom = up ? y0 + 22 : y0;
    stMarkerShape shape;
    // A box 24 wide has hw 12 and s 2, giving a shaft 6 and a head 14 wide. Below hw 5 the
    // smallest arrow is used, with a shaft 2 and a head 6 wide.
    const int s = hw >= 5 ? hw / 6 : 0;
    const int half_shaft = hw >= 5 ? s + 1 : 1;
    const int half_head = hw >= 5 ? 2 * s + 3 : 3;
    shape.shaft = {cx - half_shaft, shaft_top, cx + half_shaft, shaft_bottom};
    const int base = up ? shaft_top : shaft_bottom;
    shape.head[0] = {cx, up ? shaft_top - 6 : shaft_bottom + 6};
    shape.head[1] = {cx - half_head, base};
    shape.head[2] = {cx + half_head, base};
    return shape;
}

// Returns the y of the shaft's end away from the bar, where the caller places the count.
int draw_Marker(plat::Canvas& dc, const plat::Rect& r, bool up, plat::Color colour) {
    const stMarkerShape shape = marker_Shape(r, up);
    // Shaft and head are joined into one region, so the dark edge follows the outline of the whole
    // arrow and draws no line between the two.
    const plat::Region region = plat::Region::rect(shape.shaft).combined(
        plat::Region::polygon({shape.head[0], shape.head[1], shape.head[2]}), plat::Region::Combine::Or);
    // A dark edge, then the arrow one pixel left and down over it.
    dc.fillRegion(region, 0x000000);
    dc.fillRegion(region.offset(-1, 1), colour);
    return up ? shape.shaft.bottom : shape.shaft.top;
}
