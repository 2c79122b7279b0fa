/*
 * Passes the pane's window and rectangle on to the one shared QvKeyBordSpirit, so the pane keeps
 * no picker state and a new pane simply takes over.
 */
#include "keyboard_fairy.h"

#include "keyboard_spirit.h"

IMPLEMENT_QV_CONTENT(QvKeyBordFairy, QvContent)

QvKeyBordFairy::~QvKeyBordFairy() = default;

bool QvKeyBordFairy::Create(plat::Window* parent) {
    QvContent::Create(parent);
    QvKeyBordSpirit::Instance().Create(parent);
    return true;
}

void QvKeyBordFairy::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    QvKeyBordSpirit::Instance().SetRect(r);
}

void QvKeyBordFairy::Paint(plat::Canvas*, const plat::Rect&) {}

int QvKeyBordFairy::GetFixedWidth() { return spirit::kPaneWidth; }
