#pragma once
// Progress bar: a filled share of a track for a position within a range
// (PBM_SETRANGE, PBM_SETPOS). Reports nothing.

#include "control.h"

namespace plat {

class ProgressBar : public Control {
public:
    ~ProgressBar() override;
    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    void setPos(int pos);  // clamped to the range
    int pos() const { return pos_; }

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    void showPos();
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
};

}  // namespace plat
