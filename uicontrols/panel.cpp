/*
 * Paints a box with fill, border and skinned frame, and keeps the controls inside it in step.
 * Moves, painting and mouse events are passed on to the children collection, and changing the
 * frame pictures asks for a repaint.
 */
#include "panel.h"

namespace ui {

CTalvorPanel::CTalvorPanel() { typeName = L"PANEL"; }

void PaintBoxBackground(plat::Canvas* g, const plat::Rect& r, int fill, plat::Color fillColor, int border,
                        plat::Color borderColor) {
    if (!g) return;
    if (fill) g->fillRect(r, fillColor);
    if (border) g->frameRect(r, borderColor);
}

void CTalvorPanel::Move(int width, int height, const plat::Point* origin, bool flag) {
    CTalvorWindowlessControl::Move(width, height, origin, flag);
    // Read after the base class has moved the panel, because the children are placed against the
    // new rectangle.
    const plat::Point o = rect.topLeft();
    children.OnHostSize(rect.width(), rect.height(), &o);
}

SkinFrameImages CTalvorPanel::Frame() const {
    SkinFrameImages f;
    f.topLeft = frameTL.get();
    f.topRight = frameTR.get();
    f.top = frameT.get();
    f.bottomLeft = frameBL.get();
    f.bottomRight = frameBR.get();
    f.bottom = frameB.get();
    f.left = frameL.get();
    f.right = frameR.get();
    f.centre = frameC.get();
    return f;
}

void CTalvorPanel::SetFrameImages(const std::wstring (&ids)[9]) {
    // This order must match the id order that callers use. An empty id clears its slot instead of
    // keeping the old picture.
    Picture* slots[9] = {&frameTL, &frameTR, &frameT, &frameBL, &frameBR, &frameB, &frameL, &frameR, &frameC};
    for (int i = 0; i < 9; ++i) *slots[i] = ids[i].empty() ? nullptr : CloneSkinImage(ids[i]);
    Invalidate(&rect, false);
}

void CTalvorPanel::Paint(CTalvorPaintArgs& args) {
    // Painted from back to front: children drawn earlier would be covered by the fill.
    PaintBoxBackground(args.graphics, rect, fill, fillColor, border, borderColor);
    DrawSkinImage(rect.height(), rect.width(), Frame(), args.graphics, rect.left, rect.top);
    children.Paint(args);
}

void CTalvorPanel::OnChildChecked(CTalvorControlBase* child, int value) {
    children.OnChildChecked(child);
    CTalvorWindowlessControl::OnChildChecked(child, value);
}

void CTalvorPanel::OnMouseMove(CTalvorMouseArgs& args) {
    children.OnMouseMove(args);
    CTalvorWindowlessControl::OnMouseMove(args);
}

void CTalvorPanel::OnLButtonDown(CTalvorMouseArgs& args) {
    children.OnLButtonDown(args);
    SetFocus();
}

}  // namespace ui
