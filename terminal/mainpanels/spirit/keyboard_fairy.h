#pragma once
// QvKeyBordFairy: the status-bar pane of the keyboard spirit. It draws
// nothing itself; it hands its window and rectangle to the spirit, whose
// picker edit box sits over the pane. Made by class name by the status bar.
//
// UI thread only.

#include "content_factory.h"
#include "qvcontent.h"

class QvKeyBordFairy : public QvContent {
public:
    DECLARE_QV_CONTENT(QvKeyBordFairy)
    ~QvKeyBordFairy() override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    int GetFixedWidth() override;
};
