#pragma once
// The windowless panel: a painted rectangle (fill, border, nine-piece
// frame) that holds other controls. Radio boxes among its children form a
// group. A copy keeps children and anchoring but not colours or pictures.

#include "control_base.h"
#include "skin_images.h"

namespace ui {

class CTalvorPanel : public CTalvorWindowlessControl {
public:
    CTalvorPanel();
    void OnHostCreate(HWND host) override { children.OnHostCreate(host); }
    void OnHostDestroy() override { children.OnHostDestroy(); }
    void Move(int width, int height, const plat::Point* origin, bool flag) override;
    void Paint(CTalvorPaintArgs& args) override;
    void OnChildChecked(CTalvorControlBase* child, int value) override;
    void OnMouseMove(CTalvorMouseArgs& args) override;
    void OnLButtonDown(CTalvorMouseArgs& args) override;
    void OnLButtonUp(CTalvorMouseArgs& args) override { children.OnLButtonUp(args); }
    void OnMouseLeave(CTalvorMouseArgs& args) override { children.OnMouseLeave(args); }

    // Frame pictures from nine skin ids (top-left, top-right, top,
    // bottom-left, bottom-right, bottom, left, right, centre); "" = none.
    void SetFrameImages(const std::wstring (&ids)[9]);
    SkinFrameImages Frame() const;

    plat::Color borderColor = 0xFFFFFF;
    plat::Color fillColor = 0xFFFFFF;
    int border = 0;
    int fill = 0;
    Picture frameTL, frameTR, frameT, frameBL, frameBR, frameB, frameL, frameR, frameC;
};

// Fill and 1-pixel border of a windowless box, shared by panel and picture.
void PaintBoxBackground(plat::Canvas* graphics, const plat::Rect& rect, int fill, plat::Color fillColor, int border,
                        plat::Color borderColor);

}  // namespace ui
