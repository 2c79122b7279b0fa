#pragma once
// CShowOrderLog_Dlg: the window of "快捷反手" and "快捷平仓". It runs a
// QuickOrderRun over the holding lines handed to it, shows the run's log
// and ends or stops the run with its button ("终止" while running, "确定"
// when done). Made once by the pane's windows and hidden between runs;
// results count only while it is shown.

#include <vector>

#include "pages/holding_lines.h"
#include "panel/quick_order_run.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs.h"

class CSpotTrade_Mgr;

class CShowOrderLog_Dlg : public plat::Dialog {
public:
    explicit CShowOrderLog_Dlg(CSpotTrade_Mgr* facade);
    ~CShowOrderLog_Dlg() override;

    bool createHidden(plat::Window* owner);
    void load(const std::vector<spot::stTradeOrder>& lines);
    // Shows the window over `strip` and starts the run.
    void start(int mode, const plat::Rect& strip);
    // Every result kind, before the facade's own reaction.
    void result(int kind);

    plat::Edit& logEdit() { return log_; }
    plat::Button& button() { return button_; }
    const spot::QuickOrderRun& run() const { return run_; }

    static constexpr std::uintptr_t kUnfilledTimer = 3000;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override { hide(); }  // Esc keeps the run as it is

private:
    void showLog();
    void layout();
    void onButton();

    CSpotTrade_Mgr* facade_;
    plat::Edit log_;
    plat::Button button_;
    spot::QuickOrderRun run_;
};
