#pragma once
// CSet_ConditionDlg ("条件单设置"): the conditional-order editor, opened by
// the order panel's "条件单" for its commodity or on a stored condition.
// The rules are panel/condition_form.h; "确定" saves into the store.

#include <memory>

#include "panel/condition_form.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_picker.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs.h"
#include "ui/input_spirit.h"
#include "ui/numeric_spin.h"

class CSpotTrade_Mgr;
class CCondition_Mgr;
namespace spot {
class RadioGroup;
}

class CSet_ConditionDlg : public plat::Dialog {
public:
    CSet_ConditionDlg(CSpotTrade_Mgr* facade, CCondition_Mgr& store);
    ~CSet_ConditionDlg() override;

    void setCode(const std::wstring& code) { form_.code = code; }
    // Opens the editor on a stored condition.
    void setRecord(const ConditionRec& rec);
    int runModal(plat::Window* owner);

    const spot::ConditionForm& form() const { return form_; }
    const std::wstring& header() const { return header_; }
    plat::Button& kindRadio(int index);
    plat::Button& directionRadio(int index);
    plat::Button& typeRadio(int index);
    plat::ComboBox& priceKindBox() { return priceKind_; }
    plat::ComboBox& comparisonBox() { return comparison_; }
    plat::ComboBox& validityBox() { return validity_; }
    plat::Edit& countEdit() { return count_; }
    plat::Edit& thresholdEdit() { return threshold_; }
    plat::Edit& quantityEdit() { return quantity_; }
    plat::DatePicker& timePicker() { return time_; }
    CInputSpirit& priceBox() { return price_; }
    plat::Button& okButton() { return ok_; }
    // Spins of N (3012), the threshold (3011), the order price (3013) and the quantity (3014).
    spot::NumericSpin& countSpin() { return countSpin_; }
    spot::NumericSpin& thresholdSpin() { return thresholdSpin_; }
    spot::NumericSpin& priceSpin() { return priceSpin_; }
    spot::NumericSpin& quantitySpin() { return quantitySpin_; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    void readControls();
    void writeControls();
    void enableByKind();
    void rebuildHeader();
    void thresholdFromMarket();
    void priceTyped();
    void paint();
    // The threshold and price spins over the commodity's limits.
    void spinsOverLimits();

    CSpotTrade_Mgr* facade_;
    CCondition_Mgr& store_;
    spot::ConditionForm form_;
    bool tookThreshold_ = false;
    bool tookTime_ = false;
    std::wstring header_;
    std::unique_ptr<spot::RadioGroup> kind_, direction_, type_;
    plat::ComboBox priceKind_, comparison_, validity_;
    plat::Edit count_, threshold_, quantity_;
    plat::DatePicker time_;
    CInputSpirit price_;
    plat::Button ok_, cancel_;
    spot::NumericSpin countSpin_, thresholdSpin_, priceSpin_, quantitySpin_;
};
