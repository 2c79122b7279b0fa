#pragma once
// CMarketMonitorDlg: the skinned pop-up "市场监控" holding the full,
// selectable market-monitor list. Its frame is the dialog's own pictures
// (pic/mm_outside.png around, pic/mm_inside.png inside); it can only be
// resized in height, in whole rows of the list. The close button hides it;
// the status bar's monitor content shows it again.
//
// UI thread only.

#include <memory>

#include "talvor_dialog.h"

class CMarketMonitor;

class CMarketMonitorDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 32837;
    // Room around the list: 20 pixels left, right and bottom, 35 on top
    // (the caption band).
    static constexpr int kSide = 20;
    static constexpr int kTop = 35;
    static constexpr plat::Color kListBackground = 0x00231713;

    CMarketMonitorDlg();
    ~CMarketMonitorDlg() override;

    CMarketMonitor* Monitor() const { return monitor_.get(); }
    // How far the top edge moves down so that a client height holds whole
    // rows (0 when it does, or without a row height).
    static int RowSnap(int clientHeight, int rowHeight);

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onCancel() override;

private:
    void OnSize(int cx, int cy, plat::Message& m);
    void OnPaint();

    std::unique_ptr<CMarketMonitor> monitor_;
};
