#pragma once
// Push button, check box and radio button. Clicks report BN_CLICKED.
// An owner-drawn button paints itself through drawItem (by default a
// WM_DRAWITEM to the parent); the native face is not drawn.

#include "control.h"

namespace plat {

// Control styles of Button, at the BS_* values.
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x9;
inline constexpr std::uint32_t BS_OWNERDRAW = 0xB;

class Button : public Control {
public:
    ~Button() override;
    void setText(const std::wstring& text);
    std::wstring text() const;
    void setChecked(bool on);
    bool isChecked() const;
    bool isPressed() const;  // held down now
    // Programmatic click: the same notification as the user's.
    void click();

    // Draws the owner-drawn face. The default sends WM_DRAWITEM to the
    // parent (ODT_BUTTON; ODS_SELECTED while pressed).
    virtual void drawItem(DrawItem& item);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    std::wstring pendingText_;
};

}  // namespace plat
