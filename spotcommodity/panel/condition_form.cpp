/*
 * Converts between a stored conditional-order record and the values the editor shows, with a check
 * in between. formForRecord fills the form from a record, conditionFormProblem judges the edited
 * form, and conditionRecord builds the record to save. No state is kept and conditionRecord copies
 * prices and counts unchecked, so the caller has to run the check first.
 */
#include "panel/condition_form.h"

#include <cwchar>

#include "conditions/condition_rules.h"
#include "display/number_text.h"

namespace spot {
namespace {
std::wstring fixed2(double value) { return fixedText(value, 2); }
}  // namespace

// Direction and type count from 1 in the record and from 0 in the form, so they are shifted here
// and shifted back in conditionRecord.
ConditionForm formForRecord(const ConditionRec& rec, bool& took_threshold, bool& took_time) {
    ConditionForm form;
    took_threshold = took_time = false;
    form.id = rec.id;
    form.code = rec.t_code;
    form.kindIndex = rec.cnd_idx;
    form.direction = rec.t_direction - 1;
    form.orderType = rec.t_type - 1;
    if (rec.cnd_idx == 0) {
        const PriceCondition c = parsePriceCondition(rec.idx_text);
        form.priceKind = c.kind - 1;
        form.count = c.count;
        form.comparison = c.comparison;
        form.threshold = c.threshold;
        took_threshold = true;
    } else if (rec.cnd_idx == 2) {
        const long long value = std::wcstoll(rec.idx_text.c_str(), nullptr, 10);
        // Text without a leading number parses as 0, which leaves the form's time at its default
        // and took_time false.
        if (value > 0) {
            form.time = static_cast<std::time_t>(value);
            took_time = true;
        }
    }
    return form;
}

std::wstring conditionFormProblem(const ConditionForm& form, int& focus) {
    focus = 0;
    if (form.count <= 0) {
        focus = 3027;
        return L"条件的行情笔数不能 <= 0,请重新设置！";
    }
    // Written as !(x > 0) rather than x <= 0 so that a NaN is refused too.
    if (!(form.threshold > 0)) {
        focus = 3005;
        return L"条件填写的价格不能 <= 0, 请重新填写！";
    }
    if (form.priceMode == -1 && !(form.orderPrice > 0)) return L"下单价格填写不正确, 请重新填写！";
    return {};
}

ConditionRec conditionRecord(const ConditionForm& form, int default_ordernum, std::time_t now) {
    ConditionRec rec;
    rec.id = form.id;
    rec.state = kConditionRunning;
    rec.t_code = form.code;
    rec.cnd_idx = form.kindIndex;
    if (form.kindIndex == 0) {
        rec.idx_text = formatPriceCondition(PriceCondition{form.priceKind + 1, form.count, form.comparison, form.threshold});
    } else if (form.kindIndex == 2) {
        rec.idx_text = std::to_wstring(static_cast<long long>(form.time));
    }
    rec.t_direction = form.direction + 1;
    rec.t_type = form.orderType + 1;
    rec.price_mode = form.priceMode;
    rec.price = form.orderPrice;
    // A quantity of 0 with a default of 5 saves 5, and with a default of 0 saves 1, so the volume
    // is never below 1.
    rec.volume = form.quantity > 0 ? form.quantity : default_ordernum >= 1 ? default_ordernum : 1;
    rec.valid_idx = form.validity;
    rec.tri_time = static_cast<std::int64_t>(now);
    return rec;
}

std::wstring conditionHeader(const ConditionForm& form) {
    const std::wstring price = form.priceMode >= 0 && form.priceMode < static_cast<int>(kPriceModeNames.size())
                                   ? std::wstring(kPriceModeNames[static_cast<std::size_t>(form.priceMode)])
                                   : fixed2(form.orderPrice);
    return form.code + L"， 价格 " + price + L"， 数量 " + std::to_wstring(form.quantity);
}

}  // namespace spot
