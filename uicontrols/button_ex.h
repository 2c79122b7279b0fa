#pragma once
// Windowless image buttons drawn by their host: the button with four state
// pictures and a caption; the radio box with a check state and a second
// set of pictures (radio boxes in one panel exclude each other); the check
// box, a radio box that toggles and has no group.
//
// Owners set captions, colours, unchecked pictures and the initial check
// state directly and call Invalidate(&rect, false).

#include <string>

#include "control_base.h"
#include "draw_helpers.h"
#include "skin_images.h"

namespace ui {

class CTalvorButtonEx : public CTalvorWindowlessControl {
public:
    enum State { kNormal = 1, kHover = 2, kDown = 3 };

    // A nonzero `defaultImages` gives the button the library's default
    // pictures (LoadDefaultImages); 0 starts it without pictures, as the
    // derived buttons and the factory's creators do.
    explicit CTalvorButtonEx(int defaultImages = 0);
    ~CTalvorButtonEx() override = default;

    void SetEnabled(bool e) override;
    void OnHostCreate(HWND host) override;
    void CopyFrom(const CTalvorControlBase& source) override;
    void Move(int width, int height, const plat::Point* origin, bool flag) override;
    void Paint(CTalvorPaintArgs& args) override;
    void OnLButtonDown(CTalvorMouseArgs& args) override;
    void OnLButtonUp(CTalvorMouseArgs& args) override;
    void OnMouseEnter(CTalvorMouseArgs& args) override;
    void OnMouseLeave(CTalvorMouseArgs& args) override;
    virtual void OnPressed(CTalvorMouseArgs&) {}
    virtual void OnClicked(CTalvorMouseArgs&) {}
    // The picture for the current state; not owned by the caller.
    virtual const plat::Image* GetCurrentImage() const;

    // Each stores a clone of the picture (null clears) and repaints.
    void SetNormalImage(const plat::Image* picture);
    void SetHoverImage(const plat::Image* picture);
    void SetDownImage(const plat::Image* picture);
    void SetDisabledImage(const plat::Image* picture);
    // The four pictures from skin ids, for owners that build from the skin.
    void SetImages(const std::wstring& normal, const std::wstring& hover, const std::wstring& down,
                   const std::wstring& disabled);
    // The library's default button pictures ("ButtonNormal", "ButtonHover",
    // "ButtonDown", "ButtonDisable").
    void LoadDefaultImages() { SetImages(L"ButtonNormal", L"ButtonHover", L"ButtonDown", L"ButtonDisable"); }
    std::wstring GetText() const { return caption; }
    void SetText(const std::wstring& text);

    // The horizontal three-slice of the picture into the rect: the halves
    // keep their width, the middle column stretches.
    static void DrawImage(plat::Canvas* graphics, const plat::Image* picture, const plat::Rect& rect);
    // The caption in the default font, coloured by state.
    static void DrawText(const plat::Rect& rect, const CTalvorButtonEx& button, plat::Canvas* graphics);
    plat::Color CurrentTextColor() const;

    signal2<CEventObject*, CTalvorArgs&> clickSignal;
    plat::Color textColorNormal = 0x8E614C;
    plat::Color textColorHover = 0x8E614C;
    plat::Color textColorDown = 0x8E614C;
    plat::Color textColorDisabled = 0x808080;
    Picture imageNormal, imageHover, imageDown, imageDisabled;
    int state = kNormal;
    int textAlign = 0;
    std::wstring caption;
    int pressed = 0;

protected:
    // Sets the state and repaints when it changed.
    void SetState(int s);
    void SetPicture(Picture& slot, const plat::Image* picture);
};

class CTalvorRadioBox : public CTalvorButtonEx {
public:
    CTalvorRadioBox();
    void Paint(CTalvorPaintArgs& args) override;
    void OnClicked(CTalvorMouseArgs&) override { Check(); }
    const plat::Image* GetCurrentImage() const override;
    // Checks the box (a radio box cannot be unchecked by a click), tells
    // the parent so the group unchecks the others, raises check-changed.
    void Check();
    // Sets the check state without a signal; repaints on change.
    void SetCheck(bool on);
    int GetCheck() const { return checked; }
    // The unchecked pictures from skin ids.
    void SetUncheckedImages(const std::wstring& normal, const std::wstring& hover, const std::wstring& down,
                            const std::wstring& disabled);
    // The state picture unscaled at the left, vertically centred; returns
    // the picture's rectangle (the given rect without a picture).
    plat::Rect DrawStateImage(plat::Canvas* graphics, plat::Rect rect) const;

    signal2<CEventObject*, CTalvorArgs&> checkChangedSignal;
    int checked = 0;
    Picture uncheckedNormal, uncheckedHover, uncheckedDown, uncheckedDisabled;
};

class CTalvorCheckBox : public CTalvorRadioBox {
public:
    CTalvorCheckBox();
    void OnClicked(CTalvorMouseArgs&) override { Toggle(); }
    void Toggle();
};

}  // namespace ui
