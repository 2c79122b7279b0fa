#pragma once
// The formula chooser's rules without a window: the tree types' caption
// words and period flags, the period list of a formula, the comparisons,
// the trading-system signal entries and the check that turns the chosen
// line, comparison and values into a condition.

#include <string>
#include <vector>

class CFormula;
struct st_conditon_param;

namespace evaldesk {

std::wstring chooserCaptionWord(unsigned short treeType);
// Whether the tree type shows the period controls.
bool chooserPeriodFlag(unsigned short treeType);
const std::vector<std::wstring>& periodNames();
// The ten periods without the formula's excluded one, and the entry to
// select (the default period, else the first; -1 for an empty list).
std::vector<std::wstring> formulaPeriods(const CFormula& formula, int* selected);
const std::vector<std::wstring>& comparisonNames();
// "任意交易信号", then one "...信号" entry per output line.
std::vector<std::wstring> tradeSignalEntries(const CFormula& formula);
// The second value is asked for "介于", "维持" and "保持".
bool comparisonTakesSecondValue(int compare);

// The condition as chosen in the combos: a value is a line when its combo
// has a selection, else the typed number.
struct ConditionChoice {
    int line = 0;
    int compare = -1;
    int firstLine = -1;
    std::wstring firstText;
    int secondLine = -1;
    std::wstring secondText;
};
// Writes the choice into `param`; false for a contradictory choice (a
// value that is the compared line; a line as first value with "维持" or
// "保持").
bool applyConditionChoice(const ConditionChoice& choice, st_conditon_param& param);

}  // namespace evaldesk
