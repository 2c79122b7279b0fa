#pragma once
// What the main category tab reports to its controller. The strip knows
// nothing of pages, commodities or scripts: every user action ends here.
// Ids are integers with -1 for "none"; sub-item ids arrive as 16-bit values
// widened to int. Request records are the controller's own (opaque to the
// strip): handed over by TakePendingRequest, handed back by ReplayRequest
// and FreeRequest.
//
// Threads: every call comes on the UI thread.

#include <string>

namespace ui {

class CTalvorMainTabCtrlEventHandlerBase {
public:
    virtual ~CTalvorMainTabCtrlEventHandlerBase() = default;

    virtual void OnClose() = 0;
    virtual void OnMaximize() = 0;
    virtual void OnMinimize() = 0;
    virtual void OnLogo() = 0;
    virtual void OnHelp() = 0;
    virtual void OnTradeSetup() = 0;    // trade menu "设置委托"
    virtual void OnTradeOptions() = 0;  // trade menu "修改委托"
    virtual void OnTradeHelp() = 0;     // trade menu "帮助"
    virtual void OnTradeChannel(int id, const std::wstring& name) = 0;
    virtual void OnSuggest() = 0;
    // Before any selection is shown; non-zero accepts it.
    virtual int OnSelect(int category, int item, int subItem) = 0;
    // x, y: the button's left and bottom edge in strip coordinates.
    virtual void OnToolButton(int category, int button, int x, int y) = 0;
    // Before a drop-down button's menu opens; zero cancels it.
    virtual int OnMenuOpening() = 0;
    // A history entry is made; the record (or null: nothing recorded)
    // belongs to the history from now on.
    virtual void* TakePendingRequest(int category, int item, int subItem, int uncategorised) = 0;
    virtual void ReplayRequest(int category, int item, int subItem, int uncategorised, void* request) = 0;
    virtual void FreeRequest(int category, int item, int subItem, int uncategorised, void* request) = 0;
    // The trade menu's spot-trading entry ("现货交易"): the controller resets
    // the tab (12, 0, 65535) to its script defaults, selects it and shows
    // the trade pane of the active view.
    virtual void OnSpotTradePage() = 0;
};

class CTalvorMainTabCtrlEventHandler : public CTalvorMainTabCtrlEventHandlerBase {
public:
    // A group of the cloud-indicator drop-down chosen.
    virtual void OnCloudGroupItem(int subItemId, const std::wstring& text) = 0;
};

}  // namespace ui
