/*
 * Holds the logic of the group move and the buy signal without touching a window. A buy signal
 * travels from the formula through readBuySignal into a BuySignalChoice and back through
 * writeBuySignal, which makes its checks before the first write. Relation numbers are indexes into
 * buySignalRelations and are stored as compare_type, so that list, the cases of buySignalLayout
 * and the limit in writeBuySignal have to change together.
 */
#include "evaldesk/small_dialog_rules.h"

#include <cstdio>
#include <cwchar>
#include <memory>

#include "evaldesk/value_text.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"

namespace evaldesk {

std::vector<std::wstring> groupChoices(const CFormula& formula) {
    std::vector<std::wstring> names;
    const int kind = formula.type();
    // The range test comes before the cast to enum_formula_type; a kind outside it gives an empty
    // list.
    if (kind < FORMULA_INDICATOR || kind > FORMULA_CANDLES_FORM) return names;
    for (const auto& group : CFormulaTree::instance()->get_formula_type(static_cast<enum_formula_type>(kind)).groups)
        names.push_back(group.name);
    return names;
}

std::wstring groupMoveRefusal(const CFormula& formula, const std::wstring& chosen) {
    return chosen == formula.group_name() ? L"与原来同公式组" : L"";
}

const std::vector<std::wstring>& buySignalRelations() {
    // The position is the stored number: 大于 is 0, 介于 is 3, 维持 is 6 and 保持 is 7. Reordering would
    // change the meaning of conditions already stored.
    static const std::vector<std::wstring> kRelations = {L"大于", L"小于", L"等于", L"介于",
                                                         L"上穿", L"下破", L"维持", L"保持"};
    return kRelations;
}

BuySignalLayout buySignalLayout(int relation) {
    switch (relation) {
        case 3: return {true, L"与", L"之间"};
        case 6: return {true, L"周期后上穿", L""};
        case 7: return {true, L"周期后下破", L""};
        // Also covers numbers outside the list, such as the negative index of a combo with no
        // selection.
        default: return {false, L"", L""};
    }
}

std::vector<std::wstring> outputLineNames(const CFormula& formula) {
    std::vector<std::wstring> names;
    for (size_t i = 0; i < formula.m_vecOutput.size(); ++i) {
        const auto& line = formula.m_vecOutput[i];
        // Null and unnamed lines still get an entry, so a position in the result equals the
        // position in m_vecOutput. An unnamed line at i = 2 is shown as 第3条指标线.
        if (line && !line->m_strName.empty()) {
            names.push_back(line->m_strName);
        } else {
            wchar_t text[32];
            std::swprintf(text, 32, L"第%d条指标线", static_cast<int>(i + 1));
            names.push_back(text);
        }
    }
    return names;
}

BuySignalChoice readBuySignal(const CIndicator& formula) {
    BuySignalChoice c;
    c.enabled = formula.m_bHasCondition != 0;
    if (!c.enabled || !formula.m_pCondition) return c;
    const st_conditon_param& p = *formula.m_pCondition;
    c.line = p.line_index;
    // A negative stored relation is read as 0, the first entry.
    c.relation = p.compare_type < 0 ? 0 : p.compare_type;
    const auto operand = [](bool isLine, float value) {
        BuySignalOperand o;
        if (isLine) o.line = static_cast<int>(value);
        else o.text = valueText(value);
        return o;
    };
    c.first = operand(p.value1_is_line, p.value1);
    c.second = operand(p.value2_is_line, p.value2);
    return c;
}

bool writeBuySignal(CIndicator& formula, const BuySignalChoice& choice) {
    if (choice.enabled) {
        if (choice.first.line >= 0 && (choice.relation > 5 || choice.first.line == choice.line)) return false;
        if (choice.second.line >= 0 && choice.second.line == choice.line) return false;
    }
    formula.m_bHasCondition = choice.enabled ? 1 : 0;
    // Switching the signal off clears only the flag; stored parameters stay in the formula.
    if (!choice.enabled) return true;
    if (!formula.m_pCondition) formula.m_pCondition = std::make_unique<st_conditon_param>();
    st_conditon_param& p = *formula.m_pCondition;
    p.line_index = choice.line;
    p.compare_type = choice.relation;
    const auto store = [](const BuySignalOperand& o, bool& isLine, float& value) {
        isLine = o.line >= 0;
        // wcstod gives 0 when the text does not start with a number, so an operand left empty is
        // stored as 0.
        value = isLine ? static_cast<float>(o.line) : static_cast<float>(std::wcstod(o.text.c_str(), nullptr));
    };
    store(choice.first, p.value1_is_line, p.value1);
    store(choice.second, p.value2_is_line, p.value2);
    return true;
}

}  // namespace evaldesk
