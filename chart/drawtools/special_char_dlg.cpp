/*
 * Paints the symbol table and turns a double click into one of its entries. Painting lays the grid
 * out for the current client rectangle and stores it in grid; the double click is resolved against
 * that stored layout, so the cells that answer are the ones last painted. Both sides number the
 * cells as row times ten plus column, so kSymbols, the paint loop and pick must change together.
 */
#include "special_char_dlg.h"

#include <algorithm>

#include "ui/canvas.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

// Row by row, ten to a row; L1 to L9 are two plain characters each.
const wchar_t* const kSymbols[90] = {
    L"Ⅰ", L"Ⅱ", L"Ⅲ", L"Ⅳ", L"Ⅴ", L"Ⅵ", L"Ⅶ", L"Ⅷ", L"Ⅸ", L"Ⅹ",
    L"ⅰ", L"ⅱ", L"ⅲ", L"ⅳ", L"ⅴ", L"ⅵ", L"ⅶ", L"ⅷ", L"ⅸ", L"ⅹ",
    L"⑴", L"⑵", L"⑶", L"⑷", L"⑸", L"Ａ", L"Ｂ", L"Ｃ", L"Ｘ", L"α",
    L"①", L"②", L"③", L"④", L"⑤", L"ａ", L"ｂ", L"ｃ", L"ｘ", L"β",
    L"㈠", L"㈡", L"㈢", L"㈣", L"㈤", L"￥", L"＄", L"￡", L"﹌", L"﹋",
    L"L1", L"L2", L"L3", L"L4", L"L5", L"L6", L"L7", L"L8", L"L9", L"≈",
    L"←", L"↑", L"→", L"↓", L"↖", L"↗", L"↘", L"↙", L"∧", L"∨",
    L"■", L"□", L"▲", L"△", L"▼", L"▽", L"◆", L"◇", L"○", L"●",
    L"◢", L"◣", L"◤", L"◥", L"★", L"☆", L"♀", L"♂", L"√", L"╳",
};

}  // namespace

CSpecialCharDlg::Grid CSpecialCharDlg::grid_In(const plat::Rect& r) {
    Grid g;
    // Ten cells must fit both ways, since the caption takes a tenth row above the nine symbol
    // rows. For a 248 x 220 client the two sides allow 23 and 21, so the cell is 21, grid_left 19
    // and grid_top 5 + 21 = 26; the last row ends at 215.
    g.cell_size = std::min((r.right - r.left - 10) / 10, (r.bottom - r.top - 10) / 10);
    g.grid_left = r.left + (r.right - r.left) / 2 - (g.cell_size * 10) / 2;
    const int ym = r.top + (r.bottom - r.top) / 2;
    g.grid_top = static_cast<int>(ym - g.cell_size * 10 * 0.5) + g.cell_size;
    return g;
}

std::wstring CSpecialCharDlg::symbol_At(int index) {
    return index >= 0 && index < 90 ? kSymbols[index] : L"";
}

std::wstring CSpecialCharDlg::pick(const Grid& g, const plat::Point& p) {
    // Before the first paint there are no cells.
    if (g.cell_size <= 0 || p.y <= g.grid_top || p.x <= g.grid_left) return {};
    // With cell 21, left 19 and top 26 the point (60, 50) gives row 1 and column 1, hence index
    // 11.
    const int row = (p.y - g.grid_top) / g.cell_size, column = (p.x - g.grid_left) / g.cell_size;
    if (row > 8 || column > 9) return {};
    return symbol_At(row * 10 + column);
}

plat::LResult CSpecialCharDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT: {
            plat::Canvas* dc = paintCanvas();
            const plat::Rect r = clientRect();
            if (!dc || r.isEmpty()) return 0;
            dc->save();
            dc->fillRect(r, 0x00000000);
            dc->setPen({plat::PenStyle::Solid, 1, plat::Color(0x000000B5)});
            dc->setFont(plat::Font{L"宋体", 12});
            dc->setBkMode(plat::BkMode::Transparent);
            grid = grid_In(r);
            const int g = grid.cell_size, left = grid.grid_left, top = grid.grid_top;
            for (int i = 0; i <= 10; ++i) dc->line(left + i * g, top, left + i * g, top + 9 * g);
            for (int j = 0; j <= 9; ++j) dc->line(left, top + j * g, left + 10 * g, top + j * g);
            dc->setTextColor(0x00FF00FF);
            const unsigned centred = plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE;
            dc->drawText(L"双击选取符号", plat::Rect{left, top - g, left + 10 * g, top}, centred);
            for (int k = 0; k < 90; ++k)
                dc->drawText(kSymbols[k], plat::Rect::fromSize(left + (k % 10) * g, top + (k / 10) * g, g, g), centred);
            dc->restore();
            return 0;
        }
        case plat::WM_LBUTTONDBLCLK: {
            const std::wstring picked = pick(grid, plat::pointFromLParam(m.lparam));
            // An empty pick leaves symbol as it was.
            if (!picked.empty()) symbol = picked;
            endDialog(plat::IDOK);
            return 0;
        }
        default: return plat::Dialog::handleMessage(m);
    }
}
