#pragma once
// The conditional-order editor's values and rules without its window: the
// form read back from a stored record, the checks before saving, the record
// it saves and its header line.

#include <ctime>
#include <string>

#include "conditions/condition_rec.h"

namespace spot {

struct ConditionForm {
    std::int32_t id = 0;  // 0: a new condition
    std::wstring code;
    int kindIndex = 0;      // 0 price, 1 exchange opening, 2 time of day
    int priceKind = 0;      // combo 3000: 0 LAST, 1 BID, 2 OFFER
    int count = 2;          // N
    int comparison = 0;     // 0 ">=", 1 "<="
    double threshold = 0;
    std::time_t time = 0;
    int direction = 0;      // 0 buy, 1 sell
    int orderType = 0;      // 0 open, 1 close, 2 close today
    int priceMode = 0;      // -1 typed, 0..4 the price kinds
    double orderPrice = 0;
    int quantity = 1;
    int validity = 0;       // 0 this trading day, 1 until deleted
};

// The editor opened on a stored record: code, kind, direction and order
// type; a price condition's kind, N, comparison and threshold; a time
// condition's positive time. `took_threshold`/`took_time` tell what came.
ConditionForm formForRecord(const ConditionRec& rec, bool& took_threshold, bool& took_time);

// Empty when the form may be saved, else the message; `focus` names the
// field at fault (3027, 3005) or 0.
std::wstring conditionFormProblem(const ConditionForm& form, int& focus);

// The record "确定" saves (state running, made `now`).
ConditionRec conditionRecord(const ConditionForm& form, int default_ordernum, std::time_t now);

// "<code>， 价格 <price text>， 数量 <quantity>".
std::wstring conditionHeader(const ConditionForm& form);

}  // namespace spot
