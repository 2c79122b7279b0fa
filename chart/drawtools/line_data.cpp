/*
 * Holds the process-wide style defaults and decides which fields of a line record survive a copy.
 * remember_StyleDefaults stores an applied style and the default constructor reads it back, so a
 * new line starts with the look last applied.
 */
#include "line_data.h"

bool is_SameMapping(const st_CoordMapping& a, const st_CoordMapping& b) {
    // Compared exactly, without tolerance, so even a tiny change counts as a new mapping.
    return a.bottom_value == b.bottom_value && a.top_value == b.top_value && a.left_x == b.left_x &&
           a.right_x == b.right_x && a.bar_count == b.bar_count;
}

LineStyleDefaults& line_StyleDefaults() {
    // Built on the first call, so a record constructed during static initialisation still finds
    // its defaults ready.
    static LineStyleDefaults defaults;
    return defaults;
}

void remember_StyleDefaults(const CLineData& applied) {
    LineStyleDefaults& d = line_StyleDefaults();
    if (applied.type == 20 || applied.type == 65) {
        d.text_color = applied.text_color;
        d.text_bk_color = applied.text_bk_color;
        // Only the height is remembered; a new record keeps the default face.
        d.font_height = applied.font.height;
    } else {
        d.color = applied.color;
        d.line_width = applied.line_width;
        d.style = applied.style;
    }
}

CLineData::CLineData() {
    const LineStyleDefaults& d = line_StyleDefaults();
    style = d.style;
    color = d.color;
    line_width = d.line_width;
    font.height = d.font_height;
    text_color = d.text_color;
    text_bk_color = d.text_bk_color;
}

CLineData::CLineData(const CLineData& other) { copyKeptFields(other); }

CLineData& CLineData::operator=(const CLineData& other) {
    if (this != &other) copyKeptFields(other);
    return *this;
}

// A field added to the record must be listed here as well, or copies drop it while the defaulted
// moves carry it.
void CLineData::copyKeptFields(const CLineData& o) {
    type = o.type;
    style = o.style;
    color = o.color;
    control_point_color = o.control_point_color;
    line_width = o.line_width;
    font = o.font;
    text = o.text;
    text_color = o.text_color;
    text_bk_color = o.text_bk_color;
    draw_rect = o.draw_rect;
    visible = o.visible;
    bar_pixels = o.bar_pixels;
    draw_state = o.draw_state;
    pixel_points = o.pixel_points;
    points = o.points;
    // Copies the pointers only, so both records refer to the same points.
    series_points = o.series_points;
    for (int i = 0; i < 8; ++i) label_segments[i] = o.label_segments[i];
    last_pixel_points = o.last_pixel_points;
    last_points = o.last_points;
    move_pixel_points = o.move_pixel_points;
    move_points = o.move_points;
    spare_pixel_points = o.spare_pixel_points;
    anchor_ref = o.anchor_ref;
}
