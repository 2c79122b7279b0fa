#pragma once
// The rules behind the small formula dialogs: moving a formula to another
// group and the buy signal of an indicator. The dialogs show what these
// give and pass the user's choices back.

#include <string>
#include <vector>

class CFormula;
class CIndicator;

namespace evaldesk {

// ---- group move ----
// The groups of the formula's kind, in the store's order.
std::vector<std::wstring> groupChoices(const CFormula& formula);
// "与原来同公式组" when the chosen group is the formula's own, else "".
std::wstring groupMoveRefusal(const CFormula& formula, const std::wstring& chosen);

// ---- buy signal ----
// The relations, in combo order.
const std::vector<std::wstring>& buySignalRelations();

// What the dialog shows for a relation: the second operand and the two
// labels around it, and their texts.
struct BuySignalLayout {
    bool showSecond = false;
    std::wstring between;  // the label between the operands
    std::wstring after;    // the label after the second operand
};
BuySignalLayout buySignalLayout(int relation);

// One entry per output line: its name, or "第%d条指标线" for an unnamed line.
std::vector<std::wstring> outputLineNames(const CFormula& formula);

// An operand as chosen: a line of the combo, or typed text (no line).
struct BuySignalOperand {
    int line = -1;
    std::wstring text;
};

// The dialog's state at opening.
struct BuySignalChoice {
    bool enabled = false;
    int line = 0;
    int relation = 0;
    BuySignalOperand first, second;
};
BuySignalChoice readBuySignal(const CIndicator& formula);

// Writes the choice into the formula; false ("条件设置有误！") when an operand
// is the indicator line itself, or the first operand is a line with a
// relation above 5. The formula is not changed when refused.
bool writeBuySignal(CIndicator& formula, const BuySignalChoice& choice);
inline constexpr const wchar_t* kBuySignalRefusal = L"条件设置有误！";

}  // namespace evaldesk
