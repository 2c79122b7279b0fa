#pragma once
// QvMarketMonitorSimple: the status bar's market monitor: the picture
// button "市场监控" followed by a one-line, transparent market-monitor
// strip. The button gives the command ID_MARKETMONITOR, which the program answers by
// showing the full list in CMarketMonitorDlg above the status bar at the
// main window's right edge (ShowMonitorDialog on the remembered content).
//
// UI thread only.

#include <memory>
#include <optional>

#include "content_factory.h"
#include "qvcontent.h"
#include "ui/controls/button.h"
#include "ui/font.h"
#include "ui/image.h"

class CMarketMonitor;
class CMarketMonitorDlg;

// The picture button: draws its picture (magenta transparent) and no
// caption; the caption stays its window text.
class MonitorPictureButton : public plat::Button {
public:
    ~MonitorPictureButton() override;
    void SetPicture(const plat::Image& picture) { picture_ = picture; }
    const plat::Image& Picture() const { return picture_; }
    void drawItem(plat::DrawItem& item) override;

private:
    plat::Image picture_;
};

class QvMarketMonitorSimple : public QvContent {
public:
    DECLARE_QV_CONTENT(QvMarketMonitorSimple)

    // The button's width without its picture.
    static constexpr int kPlainButtonWidth = 24;

    QvMarketMonitorSimple();
    ~QvMarketMonitorSimple() override;

    // The content made last (null once it is gone); the command acts on it.
    static QvMarketMonitorSimple* Remembered();

    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    int GetFixedWidth() override;
    int DealCustomizedMessage(int code, MSG_PARAM param) override;
    // Makes the dialog on first use, puts it at the bottom-right corner of
    // the main window's view area and shows it; whether it shows.
    bool ShowMonitorDialog();

    CMarketMonitor* Monitor() const { return monitor_.get(); }
    MonitorPictureButton* Button() const { return button_.get(); }
    CMarketMonitorDlg* Dialog() const { return dialog_.get(); }

private:
    int ButtonWidth() const;

    std::unique_ptr<CMarketMonitor> monitor_;
    std::optional<plat::Rect> placed_;  // the last place given
    std::unique_ptr<MonitorPictureButton> button_;
    plat::Font font_;
    plat::Image picture_;
    bool dialogOpen_ = false;
    std::unique_ptr<CMarketMonitorDlg> dialog_;
};
