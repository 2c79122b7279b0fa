#pragma once
// RunProgressBar: the flat progress bar of the run windows. Its range is
// 64-bit, so a run over any number of stocks shows its true share.
//
// Threads: UI thread only.

#include <cstdint>

#include "control_base.h"

namespace evaldesk {

class RunProgressBar : public ui::CTalvorWindowlessControl {
public:
    void Paint(ui::CTalvorPaintArgs& args) override;

    void SetRange(std::int64_t low, std::int64_t high);
    void SetPos(std::int64_t value);  // clamped to the range
    void Advance(std::int64_t by = 1) { SetPos(m_pos + by); }
    std::int64_t Pos() const { return m_pos; }
    std::int64_t Low() const { return m_low; }
    std::int64_t High() const { return m_high; }
    // The filled width over a track of `track` pixels (0 for an empty range).
    int FillWidth(int track) const;

private:
    std::int64_t m_low = 0, m_high = 100, m_pos = 0;
};

// Adds a bar of ours to a run window over the place item `itemId` holds in
// the window's template `dialogId` (the template's own progress control);
// null when the template has no such item. The window owns the bar.
RunProgressBar* AddRunProgressBar(ui::CTalvorControlBase& window, int dialogId, int itemId);

}  // namespace evaldesk
