/*
 * Turns formula data into the texts and flags a chooser displays, and turns the chosen line,
 * comparison and values back into a condition record. List positions link the two directions: an
 * index in the comparison list is the number stored as compare_type. The functions keep no state
 * beyond constant name lists.
 */
#include "evaldesk/chooser_rules.h"

#include <cwchar>

#include "quantcore/store/formula.h"
#include "quantcore/store/select_condition.h"

namespace evaldesk {

std::wstring chooserCaptionWord(unsigned short treeType) {
    switch (treeType) {
        case 2: return L"系统指示";
        case 8:
        case 4096: return L"指标条件";
        case 64: return L"指标排序";
        default: return L"技术指标";
    }
}

bool chooserPeriodFlag(unsigned short treeType) {
    switch (treeType) {
        case 2: case 4: case 8: case 16: case 64: case 1024: case 4096: case 8192: return true;
        default: return false;
    }
}

const std::vector<std::wstring>& periodNames() {
    static const std::vector<std::wstring> names = {L"日线",    L"周线",     L"月线",     L"季线",     L"年线",
                                                    L"1分钟线", L"5分钟线", L"15分钟线", L"30分钟线", L"小时线"};
    return names;
}

std::vector<std::wstring> formulaPeriods(const CFormula& f, int* selected) {
    std::vector<std::wstring> out;
    // The excluded period (1-based) is the 16-bit field after the use flags.
    const int excluded = f.m_wReserved2;
    // Excluding 3 drops 月线 and leaves nine names; 0 or a number above 10 matches no position, so
    // all ten stay.
    for (size_t i = 0; i < periodNames().size(); ++i)
        if (static_cast<int>(i) + 1 != excluded) out.push_back(periodNames()[i]);
    const int want = f.m_nPeriod - 1;
    *selected = want >= 0 && want < static_cast<int>(out.size()) ? want : (out.empty() ? -1 : 0);
    return out;
}

// The order is relied on by tests of the position: 3 is 介于, 6 and 7 are 维持 and 保持, so a name
// inserted earlier would shift their meaning.
const std::vector<std::wstring>& comparisonNames() {
    static const std::vector<std::wstring> names = {L"大于", L"小于", L"等于", L"介于", L"上穿", L"下破", L"维持", L"保持"};
    return names;
}

std::vector<std::wstring> tradeSignalEntries(const CFormula& f) {
    static const std::pair<const wchar_t*, const wchar_t*> kSignals[] = {
        {L"ENTERLONG", L"多头买入"}, {L"EXITLONG", L"多头卖出"}, {L"ENTERSHORT", L"空头买入"}, {L"EXITSHORT", L"空头卖出"}};
    // The general entry takes position 0, so output line i is found at entry i + 1; a null line
    // still adds an entry, which keeps that match.
    std::vector<std::wstring> out = {L"任意交易信号"};
    for (const auto& line : f.m_vecOutput) {
        // A line without one of the four signal names is shown by its own name.
        std::wstring text = line ? line->m_strName : std::wstring();
        for (const auto& [word, signal] : kSignals)
            if (text == word) text = signal;
        out.push_back(text + L"信号");
    }
    return out;
}

bool comparisonTakesSecondValue(int compare) { return compare == 3 || compare > 5; }

// A line number and a typed number share one float field, and the is_line flag tells which it
// holds. Text that wcstod cannot read gives 0. Fields are written as the checks go, so p may
// already be changed when false comes back.
bool applyConditionChoice(const ConditionChoice& c, st_conditon_param& p) {
    p.line_index = c.line;
    p.compare_type = c.compare;
    if (c.firstLine < 0) {
        p.value1_is_line = false;
        p.value1 = static_cast<float>(std::wcstod(c.firstText.c_str(), nullptr));
    } else {
        if (c.compare > 5 || c.firstLine == c.line) return false;
        p.value1_is_line = true;
        p.value1 = static_cast<float>(c.firstLine);
    }
    if (c.secondLine < 0) {
        p.value2_is_line = false;
        p.value2 = static_cast<float>(std::wcstod(c.secondText.c_str(), nullptr));
    } else {
        if (c.secondLine == c.line) return false;
        p.value2_is_line = true;
        p.value2 = static_cast<float>(c.secondLine);
    }
    return true;
}

}  // namespace evaldesk
