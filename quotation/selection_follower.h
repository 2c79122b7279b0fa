#pragma once
// The selection of a quote grid follows its goods, not its row number: the
// data service re-sorts the rows a grid shows on every push, so the goods
// the user selected may stand in another row of the next page, or on none.
// Used by the quote list for its page and by the ranking board for each of
// its lists.
//
// Threads: UI thread only.

#include <cstdint>

#include "quotation_data.h"

class CGridCtrlEx;

namespace qvquote {

class SelectionFollower {
public:
    // Before a page is asked for: takes the goods of the grid's focus row
    // from the page shown. Without a focus cell the goods stays (it may be
    // off the page shown); a focus row without a goods (not fetched yet)
    // drops it until that row's goods arrives.
    template <class T>
    void note(const CGridCtrlEx* grid, const CQuotationDataBase<T>& data);
    // When a page arrived: moves the focus to the goods' new row, or clears
    // the focus and selection where another goods now shows in its row.
    template <class T>
    void follow(CGridCtrlEx* grid, const CQuotationDataBase<T>& data);
    // The user chose nothing in this grid any more (a new block, another
    // grid's selection).
    void forget() {
        m_nGoods = 0;
        m_nRow = -1;
    }

private:
    // The goods selected and the row it was last seen in.
    std::uint32_t m_nGoods = 0;
    int m_nRow = -1;
};

}  // namespace qvquote
