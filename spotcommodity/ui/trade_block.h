#pragma once
// CTrade_Block: the order-entry panel of a spot-trade pane. Commodity,
// price (typed, or taken from the market by a price kind), quantity and
// order type; one button buys and one sells. The rules live in
// panel/order_entry_rules.h; this window moves values between them and its
// controls, and is where result kinds reach the facade (UM_SPOT_RESULT).
//
// Threads: user-interface thread; the result slot only posts.

#include <string>

#include <boost/signals2/connection.hpp>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/window.h"
#include "protocol/spot_records.h"
#include "ui/dialog_descriptions.h"
#include "ui/input_spirit.h"
#include "ui/numeric_spin.h"
#include "ui/side_button.h"

class CSpotTrade_Mgr;
namespace spot {
class QueryCopies;
}

class CTrade_Block : public plat::Window {
public:
    CTrade_Block(CSpotTrade_Mgr& facade, spot::QueryCopies& pages);
    ~CTrade_Block() override;

    // Hidden until the session is logged in.
    static constexpr plat::Size kSize = spot::dialogPixels(8001);
    bool createPanel(plat::Window& host);

    // What the facade asks of the panel.
    void updateControl();     // refill the order types
    void refillCommodities();
    void selectCommodity(const std::wstring& code);
    void fillOrder(const ordersubmit& order);

    // Controls, for the tests that drive the panel as a user does.
    plat::ComboBox& commodityBox() { return commodity_; }
    CInputSpirit& pricePicker() { return picker_; }
    plat::Edit& volumeEdit() { return volume_; }
    plat::ComboBox& typeBox() { return type_; }
    plat::Button& buyButton() { return buy_; }
    plat::Button& sellButton() { return sell_; }
    plat::Button& resetButton() { return reset_; }
    plat::Button& conditionButton() { return condition_; }
    spot::NumericSpin& priceSpin() { return priceSpin_; }
    spot::NumericSpin& volumeSpin() { return volumeSpin_; }
    const std::wstring& infoLine() const { return info_; }
    double buyPrice() const { return buyPrice_; }
    double sellPrice() const { return sellPrice_; }
    int priceKind() const { return priceKind_; }
    int typeIndex() const { return typeIndex_; }
    // The control that has the focus after a refused order (3005 or 3027), 0 none.
    int focusedField() const { return focused_; }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void buildControls();
    std::wstring comboCode() const;
    void setCaptions(double price);
    void setSidePrices(const std::wstring& code);
    void showPriceKind();
    void commodityChosen(bool reset, bool move_members);
    void priceKindChosen(int row);
    void priceTyped();
    void typeChosen();
    void placeOrder(int direction);
    void updateInfoLine();
    void focusField(int id);
    void openConditionEditor();
    // The price spin over the commodity's limits, at the buy price.
    void spinOverLimits(const std::wstring& code);
    void paint();

    CSpotTrade_Mgr& facade_;
    spot::QueryCopies& pages_;
    plat::ComboBox commodity_, type_;
    CInputSpirit picker_;
    plat::Edit volume_;
    spot::SideButton buy_, sell_;
    plat::Button reset_, condition_;
    spot::NumericSpin priceSpin_, volumeSpin_;
    double price_ = 0;
    int volumeValue_ = 0;
    int typeIndex_ = 0;
    int priceKind_ = 0;
    double buyPrice_ = 0;
    double sellPrice_ = 0;
    std::wstring info_;
    int focused_ = 0;
    boost::signals2::connection connection_;
};
