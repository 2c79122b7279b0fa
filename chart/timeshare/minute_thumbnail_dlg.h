#pragma once
// The minute-chart thumbnail: a 344 x 233 pop-up with five quote values in
// its caption above a small chart of the commodity's current day. The
// status-bar ticker makes one, places it beside the item under the mouse,
// hands it the item's commodity (RecvLinkInfo) and shows or hides it
// (SetShowWindow). Five seconds after a hide the chart is freed; the next
// commodity makes a new one.
//
// Threads: UI thread only. The chart's minute data posts its messages to
// this window, which relays them to its panel.

#include <cstdint>
#include <memory>
#include <vector>

#include "feedgate/api/title_records.h"
#include "panelmanager/qvcontent.h"
#include "transparent_dlg_base.h"

class QvNodePanel;
class QvTimer;

class CQvMinuteTimeThumbnailDlg : public CTransparentDlgBase {
public:
    static constexpr int kTemplateId = 2001;
    static constexpr int kWidth = 344;
    static constexpr int kHeight = 233;
    static constexpr unsigned kHideDelayMs = 5000;

    // Creates the hidden window with its chart.
    CQvMinuteTimeThumbnailDlg();
    ~CQvMinuteTimeThumbnailDlg() override;

    bool OnInitDialog() override;
    bool PreTranslateMessage(plat::Message& msg) override;
    void DrawContent(plat::Canvas& dc, const plat::Rect& content) override;
    void DrawCaption(plat::Canvas& dc, const plat::Rect& caption) override;
    plat::LResult handleMessage(plat::Message& msg) override;

    // Switches the chart (made anew when freed) and refreshes the caption.
    virtual void RecvLinkInfo(const link_message_info& info);
    virtual void DeletePanel();
    virtual void CreatePanel();
    // Shown topmost without activation, or hidden with the chart freed
    // after the hide delay.
    void SetShowWindow(bool show);
    void do_Timer();

    QvNodePanel* panel() const { return panel_.get(); }
    const std::vector<stTitleDesc>& title_Descriptors() const { return titles_; }
    const std::vector<stTitleFetchData>& title_Data() const;
    bool hide_TimerRunning() const;

private:
    std::unique_ptr<QvNodePanel> panel_;
    bool tracking_ = false;
    std::vector<stTitleDesc> titles_;
    std::shared_ptr<std::vector<stTitleFetchData>> title_data_;
    std::unique_ptr<QvTimer> hide_timer_;
};
