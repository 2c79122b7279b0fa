#pragma once
// CSpotTrade_Mgr: the trading facade one spot-trade chart pane owns. It
// reads the order settings, starts the request thread with the first pane,
// turns the user's actions into queued requests and reacts to stored
// results. Its windows come from the installed SpotTradeWindows factory.
//
// Threads: the user-interface thread only. Requests are only queued here;
// outcomes arrive later as result kinds (signal_CallBack).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "facade/spot_trade_windows.h"
#include "platform/ui/types.h"
#include "protocol/spot_records.h"

class CSpotTrade_Mgr;

// Makes the windows of one facade under `host`; null for none.
using SpotTradeWindowsFactory = std::function<std::unique_ptr<SpotTradeWindows>(CSpotTrade_Mgr&, plat::Handle host)>;

class CSpotTrade_Mgr {
public:
    CSpotTrade_Mgr();
    ~CSpotTrade_Mgr();  // writes the order settings back
    CSpotTrade_Mgr(const CSpotTrade_Mgr&) = delete;
    CSpotTrade_Mgr& operator=(const CSpotTrade_Mgr&) = delete;

    static void set_windows_factory(SpotTradeWindowsFactory factory);
    // The windows made for this facade; null before create_SpotTrade or
    // without a factory.
    SpotTradeWindows* windows() const { return windows_.get(); }

    void create_SpotTrade(plat::Handle host);
    void set_Rect(const plat::Rect& rect);
    void updateRect();
    void updateControl();
    void Paint(plat::Canvas* dc, const plat::Rect& rect);
    int get_Height() const;
    bool OnLButtonUp(unsigned flags, plat::Point point);

    void set_CommodityCode(const std::wstring& code);
    void set_curCommodityCode(const std::wstring& code);
    std::wstring get_CommodityCode() const { return commodity_code_; }
    std::wstring get_curCommodityCode() const { return current_code_; }

    bool open_Order(const ordersubmit* order);
    bool fast_Order(double price, int buy_sell, int settle_basis);
    bool reverse_Order();
    bool close_Order();
    bool cancel_Order(const std::int64_t& id);
    bool cancel_Order(const std::vector<std::int64_t>& ids);
    bool request_Holding();
    bool logout();
    void set_OrderInfo(const ordersubmit* order);

    void get_volPosition(const std::wstring& code, long& buy, long& sell);
    double get_priceBycode(const std::wstring& code, unsigned which) const;
    int get_decimalCommodity(const std::wstring& code);
    GoodsInfoRecord* get_CommodityInfo(const std::wstring& code);
    GoodsInfoRecordOutput* get_AllCommodityInfo();
    const orderREC* get_EntrustOrder(const std::int64_t& id);
    const my_order_queryOutput* get_All_Entrust();
    queryTradeRec* get_TradeOrder(const std::int64_t& id);
    queryTradeOutput* get_AllTradeOrder();
    const InformationRecord* get_FundInfo();
    bool has_todayOrder(std::int64_t&) const { return false; }

    // The window reaction to a result kind (user-interface thread).
    void signal_CallBack(int kind);

    // The five order settings of spot.ini [system]; the settings page edits them.
    int default_ordernum = 1;
    int name_ordertype = 1;
    int makesure_open = 1;
    int makesure_openfail = 1;
    int close_mode = 1;

    plat::Rect strip_rect() const { return strip_; }
    plat::Rect prompt_rect() const { return prompt_; }

protected:
    void show_LoginDialog();
    void login_CallBack(int& result);
    void write_iniFile();

private:
    // A failed exchange in a message box (user-interface thread).
    void showFailure(const std::wstring& text);

    plat::Rect strip_;
    plat::Rect prompt_;
    std::wstring commodity_code_;
    std::wstring current_code_;
    std::wstring settings_path_;
    plat::Handle host_ = 0;
    std::unique_ptr<SpotTradeWindows> windows_;
    std::vector<std::wstring> failures_shown_;  // the failures told since the last reply
    bool failure_open_ = false;   // its box is open
};

// The module's entry: called once by the main view. Returns the module's
// handle (its place in memory), which the window library uses for its
// dialog templates.
extern "C" void* InitQvSpotCommodityDLL();
