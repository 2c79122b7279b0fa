#pragma once
// Spin button (up-down control): two arrows that step a position within a
// range, optionally writing it into a buddy edit (UDS_SETBUDDYINT). A step
// by the user first sends UDN_DELTAPOS (NotifyUpDown) through WM_NOTIFY,
// where a non-zero answer cancels it, then WM_VSCROLL (SB_THUMBPOSITION,
// position in the high word, the control's handle in lparam) to the parent.

#include <cstdint>

#include "control.h"

namespace plat {

class Edit;

inline constexpr std::uint32_t UDS_WRAP = 0x0001;
inline constexpr std::uint32_t UDS_SETBUDDYINT = 0x0002;
inline constexpr std::uint32_t UDS_ALIGNRIGHT = 0x0004;
inline constexpr std::uint32_t UDS_ARROWKEYS = 0x0020;
inline constexpr std::int32_t UDN_DELTAPOS = -722;
inline constexpr std::uint16_t SB_THUMBPOSITION = 4;

struct NotifyUpDown {
    NotifyHeader hdr;
    int iPos = 0;
    int iDelta = 0;
};

class SpinButton : public Control {
public:
    ~SpinButton() override;
    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    void setPos(int pos);  // clamped to the range
    int pos() const { return pos_; }
    // The edit beside the arrows; with UDS_ALIGNRIGHT the control moves to
    // its right edge and takes its height.
    void setBuddy(Edit* buddy);
    Edit* buddy() const { return buddy_; }
    // Plays a click on the upper (+1) or lower (-1) arrow as the user does.
    void step(int direction);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    void showInBuddy();
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
    Edit* buddy_ = nullptr;
};

}  // namespace plat
