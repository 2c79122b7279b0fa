#pragma once
// The minute dialog of one day: a 620 x 380 floating window that shows the
// quotes of one past or current trading day above that day's minute chart.
// The K-line block shows it for a clicked bar (show_Day); Page Up and Page
// Down ask the block for the previous and next bar (45479), Escape and the
// close box hide it, a press outside the chart drags it.
//
// The quote pane above the chart is a content made by class name
// ("CSingleStock_Content"); while no library offers that class the pane
// stays empty. What the dialog hands the quote pane goes through the hooks
// below, which the dialog's creator passes in (the single-stock panel's,
// chart/panels/form/quote_pane_hooks.h).
//
// Threads: UI thread only. The minute data of the chart posts its messages
// to this window, which relays them to its panel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/title_records.h"
#include "panelmanager/qvcontent.h"
#include "transparent_dlg_base.h"

class CK_Block;
class CTimeChartContent;
class QvNodePanel;

// What the dialog asks of its quote pane. A missing function does nothing.
struct MinuteQuotePaneHooks {
    // The pane's saved properties: its layout file and whether it draws on
    // a pasted picture.
    std::function<void(QvContent& pane, const std::wstring& file_name, bool pasted_picture)> configure;
    // Live quotes of the commodity (the bar is today's).
    std::function<void(QvContent& pane, const link_message_info& info)> show_Live;
    // Fixed cells of a past day (the pane neither fetches nor takes pushes).
    std::function<void(QvContent& pane, std::uint32_t id, const std::vector<stTitleFetchData>& cells)> show_Past;
};

class CMinuteTimeDlg : public CTransparentDlgBase {
public:
    static constexpr int kTemplateId = 2000;
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 380;

    // Creates the hidden window with both panes, at the bottom-right corner
    // of the parent's top-level window (of the screen without a parent);
    // `quote_pane` serves the quote pane.
    CMinuteTimeDlg(plat::Window* parent, MinuteQuotePaneHooks quote_pane);
    ~CMinuteTimeDlg() override;

    bool OnInitDialog() override;
    bool PreTranslateMessage(plat::Message& msg) override;
    void DrawContent(plat::Canvas& dc, const plat::Rect& content) override;
    void DrawCaption(plat::Canvas& dc, const plat::Rect& caption) override;
    plat::LResult handleMessage(plat::Message& msg) override;

    virtual void create_Panes();
    virtual void DeletePanel();
    // Switches both panes to the day of the bar (a time of the K-line data)
    // and shows the window topmost without activating it. Nothing changes
    // when the K-line data has no bar at that time.
    virtual void show_Day(const link_message_info& info, std::int64_t bar_time, int period, CK_Block* block,
                          int bar_index);

    QvNodePanel* panel() const { return panel_.get(); }
    // The quote pane (null while no class answers) and the chart pane.
    QvContent* quote_Content() const { return quote_; }
    CTimeChartContent* time_Content() const { return chart_; }
    std::int64_t day_Time() const { return day_time_; }
    std::uint32_t shown_Goods() const { return shown_goods_; }
    const std::wstring& goods_Name() const { return name_; }
    const std::wstring& goods_Code() const { return code_; }
    int bar_Index() const { return bar_index_; }
    // The panel's rectangle in client coordinates.
    plat::Rect panel_Rect() const;
    // Whether the chart's data window is open.
    bool data_WindowOpen() const;
    // The block that showed the dialog is gone: Page Up and Page Down do
    // nothing until the next show_Day.
    void forget_Block(const CK_Block* block);
    const CK_Block* shown_Block() const { return block_; }

private:
    void layout();
    WINDOWS_MSG mouse_Message(const plat::Message& msg) const;

    MinuteQuotePaneHooks quote_pane_;
    std::unique_ptr<QvNodePanel> panel_;
    QvContent* quote_ = nullptr;          // owned by the panel's node
    CTimeChartContent* chart_ = nullptr;  // owned by the panel's node
    std::int64_t day_time_ = 0;
    std::uint32_t shown_goods_ = 0;
    std::wstring name_;
    std::wstring code_;
    CK_Block* block_ = nullptr;
    int bar_index_ = -1;
};

// The K-line block's minute-dialog hooks, served by one dialog of the
// process created on first use with `quote_pane`; installed when the chart
// library loads (with the single-stock panel's hooks).
void connect_MinuteDialogHooks(MinuteQuotePaneHooks quote_pane);
// The process's dialog; null before the first show or after close.
CMinuteTimeDlg* minute_Dialog();
// Destroys the process's dialog (before the data API goes away).
void close_MinuteDialog();
