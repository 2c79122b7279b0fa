#pragma once
// Text notes (20) and signs (65): the record's text, in its font and text
// colours, with its top-left corner at the one anchor. The line pens, the
// highlight and XOR play no part.


#include "draw_line_funcs.h"

class CTextComment : public CDrawLineFuncs {
public:
    // The rectangle the text takes, laid out on several lines from the anchor.
    static plat::Rect text_Rect(plat::Canvas& dc, const CLineData& line, const plat::Point& anchor);
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
};

// A sign never shows the background box of a note.
class CSignComment : public CTextComment {};

