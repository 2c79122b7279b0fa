#pragma once
// Trade_Content: the spot-trading strip as a pane of a page. It makes the
// pane's CSpotTrade_Mgr, gives it the pane's rectangle, the page's current
// goods and the clicks in its area, paints it into the page, and turns the
// single-stock panel's quick-order request (45438) into an order. Pages
// name it by class; it registers when this library loads.
//
// Threads: user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "panelmanager/content_factory.h"
#include "panelmanager/panel_codes.h"  // UM_SHOWTRADEPANEL and the mouse codes
#include "panelmanager/qvcontent.h"

class CSpotTrade_Mgr;
class CSpotTrade_SerializeData;

class Trade_Content : public QvContent {
public:
    DECLARE_QV_CONTENT(Trade_Content)
    Trade_Content();
    ~Trade_Content() override;

    // The code text of a goods id; empty when the data service has no record.
    using GoodsCodeLookup = std::function<std::wstring(std::uint32_t goods_id)>;
    // Tests answer goods ids without the data service; null puts the data
    // service back.
    static void set_goods_lookup(GoodsCodeLookup lookup);

    void Serialize(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    void RecvLinkInfo(const link_message_info& info) override;
    int GetFixedHeight() override;
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    CSpotTrade_Mgr* strip() const { return strip_.get(); }
    CSpotTrade_SerializeData& properties() { return *properties_; }

private:
    std::unique_ptr<CSpotTrade_SerializeData> properties_;
    std::unique_ptr<CSpotTrade_Mgr> strip_;
};
