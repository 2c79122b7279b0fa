/*
 * Reads, writes and describes stock-screening conditions, which are held in groups, which in turn
 * form a combined condition. A condition names its formula, and the texts look that name up in the
 * process-wide formula tree on every call, so they follow the current record and come out empty
 * when the formula is absent. The combined to_string numbers the groups and their conditions and
 * asks each for its own text; select_stock_condition settles two formula kinds itself and leaves
 * the others to st_conditon_param.
 */
#include "quantcore/store/select_condition.h"

#include <algorithm>
#include <cwchar>

#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_text.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/old_archive.h"

std::wstring condition_period_name(int period) {
    static const wchar_t* const kNames[] = {L"无效周期", L"日线",     L"周线",    L"月线",
                                            L"季线",     L"年线",     L"1分钟线", L"5分钟线",
                                            L"15分钟线", L"30分钟线", L"小时线"};
    // The bound is the last index of the eleven names and must move with the table; other values
    // give an empty text.
    return period >= 0 && period <= 10 ? kNames[period] : L"";
}

// ---- st_conditon_param ----

void st_conditon_param::load(quantcore::BinaryInArchive& in) {
    // The stored version is read only to move past it; the member keeps its value and the layout
    // does not depend on it.
    in.u32();  // version
    line_index = in.i32();
    compare_type = in.i32();
    value1_is_line = in.u8() != 0;
    value1 = in.f32();
    value2_is_line = in.u8() != 0;
    value2 = in.f32();
}

// Reads the same items in the same order as the other load, only from the older archive. A change
// to the current layout must leave this sequence as it is, or older files stop loading.
void st_conditon_param::load(quantcore::OldArchive& in) {
    in.u32();
    line_index = in.i32();
    compare_type = in.i32();
    value1_is_line = in.u8() != 0;
    value1 = in.f32();
    value2_is_line = in.u8() != 0;
    value2 = in.f32();
}

// The order and widths here must match load for BinaryInArchive. Formula name, parameters and
// period are not part of this record, so whoever stores a condition has to keep them separately.
void st_conditon_param::save(quantcore::BinaryOutArchive& out) const {
    out.u32(version);
    out.i32(line_index);
    out.i32(compare_type);
    out.u8(value1_is_line ? 1 : 0);
    out.f32(value1);
    out.u8(value2_is_line ? 1 : 0);
    out.f32(value2);
}

void st_conditon_param::clone(const st_conditon_param& o) {
    formula_id = o.formula_id;
    param_count = o.param_count;
    std::copy(std::begin(o.params), std::end(o.params), params);
    line_index = o.line_index;
    compare_type = o.compare_type;
    value1_is_line = o.value1_is_line;
    value1 = o.value1;
    value2_is_line = o.value2_is_line;
    value2 = o.value2;
    period = o.period;
}

namespace {

std::wstring format(const wchar_t* pattern, const std::wstring& a, const std::wstring& b = L"") {
    // The patterns hold at most two %s; replace them in order.
    std::wstring out = pattern;
    size_t at = out.find(L"%s");
    if (at != std::wstring::npos) {
        out.replace(at, 2, a);
        // The search resumes behind the inserted text, so a %s inside a is not taken for the
        // second placeholder.
        at = out.find(L"%s", at + a.size());
        if (at != std::wstring::npos) out.replace(at, 2, b);
    }
    return out;
}

// Names of an indicator's lines as the condition texts show them.
std::vector<std::wstring> indicator_line_names(const CFormula& f) {
    // One entry per output, in output order, because line_index and line operands are used as
    // indices into this list. An unnamed output is shown by its place counted from 1, so index 0
    // becomes 第1条指标线.
    std::vector<std::wstring> names;
    for (size_t i = 0; i < f.m_vecOutput.size(); ++i) {
        const std::wstring& name = f.m_vecOutput[i]->m_strName;
        names.push_back(name.empty() ? L"第" + std::to_wstring(i + 1) + L"条指标线" : L"指标线" + name);
    }
    return names;
}

std::wstring trade_signal_name(const std::wstring& line) {
    if (line == L"ENTERLONG") return L"多头买入";
    if (line == L"EXITLONG") return L"多头卖出";
    if (line == L"ENTERSHORT") return L"空头买入";
    if (line == L"EXITSHORT") return L"空头卖出";
    return L"";
}

}  // namespace

// Builds the formula part first and then, with withCompare, the comparison. withNote adds the
// formula's description, for exploration and candle formulas only. The record is used through a
// plain pointer, so it must not be replaced or removed while this runs.
std::wstring st_conditon_param::to_string(bool withCompare, bool withNote) const {
    const CFormula* f = CFormulaTree::instance()->GetFoumulaByName(formula_name);
    if (!f) return L"";
    const int kind = f->m_nType;
    std::wstring text;
    std::vector<std::wstring> lines;
    // Kinds above 3 get no period, name or parameters here; kind 5 has a fixed prefix and the
    // others start from an empty text.
    if (kind > 3) {
        if (kind == 5) text = L"财务数据:";
    } else if (kind >= 0) {
        // The count comes from the formula's current definition, so it is capped at the size of
        // the params array before the values are read.
        int count = std::min<int>(f->m_wParamCount, kConditionMaxParams);
        text = L"(" + condition_period_name(period) + L")" + formula_type_name(kind) + L":" + f->m_strName +
               quantcore::value_list_text(count, params);
        if (kind == FORMULA_INDICATOR) {
            lines = indicator_line_names(*f);
            if (line_index >= 0 && static_cast<size_t>(line_index) < lines.size()) text += lines[line_index];
        } else if (kind == FORMULA_EXPLORATION || kind == FORMULA_CANDLES_FORM) {
            if (withNote) text += L"(" + f->m_strDescription + L")";
        } else if (kind == FORMULA_TRADE_SYSTEM) {
            // For trade systems 0 means any signal and the outputs are counted from 1: line_index
            // 2 names the signal of m_vecOutput[1].
            if (line_index == 0) {
                text += L"任意交易信号";
            } else if (line_index > 0 && static_cast<size_t>(line_index - 1) < f->m_vecOutput.size()) {
                text += trade_signal_name(f->m_vecOutput[line_index - 1]->m_strName);
            }
        }
    }
    if (!withCompare) return text;
    // Turns one comparison value into text. A line operand carries its index in the float, so 2.0
    // selects the third line. lines is filled for indicators only; for other kinds, or an index
    // out of range, a line operand gives an empty text.
    auto operand = [&](bool isLine, float value) -> std::wstring {
        if (!isLine) return quantcore::number_text(value);
        int index = static_cast<int>(value);
        return index >= 0 && static_cast<size_t>(index) < lines.size() ? lines[index] : L"";
    };
    const std::wstring a = operand(value1_is_line, value1);
    const std::wstring b = operand(value2_is_line, value2);
    switch (compare_type) {
        case 0:
            text += format(L"大于%s", a);
            break;
        case 1:
            text += format(L"小于%s", a);
            break;
        case 2:
            text += format(L"等于%s", a);
            break;
        case 3:
            text += format(L"介于%s与%s之间", a, b);
            break;
        case 4:
            text += format(L"上穿%s", a);
            break;
        case 5:
            text += format(L"下破%s", a);
            break;
        case 6:
            // In this case and the next, value1 is a number of periods and is printed as a number
            // even if value1_is_line is set; the level being crossed is value2.
            text += format(L"维持%s周期后上穿%s", quantcore::number_text(value1), b);
            break;
        case 7:
            text += format(L"保持%s周期后下破%s", quantcore::number_text(value1), b);
            break;
        default:
            break;
    }
    return text;
}

// ---- select_stock_condition ----

void select_stock_condition::set_param(const st_conditon_param& param) {
    if (param.param_count < kConditionMaxParams) m_param = param;
}

std::wstring select_stock_condition::to_string(bool withCompare, bool withNote) const {
    const CFormula* f = CFormulaTree::instance()->GetFoumulaByName(m_param.formula_name);
    if (!f) return L"";
    // Kind 4 is shown by its name alone, whatever the two flags say, and kind 6 has no text.
    if (f->m_nType == 4) return f->m_strName;
    if (f->m_nType == 6) return L"";
    return m_param.to_string(withCompare, withNote);
}

// ---- select_stock_condition_group ----

void select_stock_condition_group::remove(int index) {
    if (index >= 0 && index < get_count()) m_conditions.erase(m_conditions.begin() + index);
}

// Matches by full text including the comparison, not by address, so a copy of a condition can be
// passed. Only the first match is removed, and a null pointer does nothing.
void select_stock_condition_group::remove(const select_stock_condition* condition) {
    if (!condition) return;
    const std::wstring text = condition->to_string(true, false);
    auto it = std::find_if(m_conditions.begin(), m_conditions.end(),
                           [&](const select_stock_condition& c) { return c.to_string(true, false) == text; });
    if (it != m_conditions.end()) m_conditions.erase(it);
}

void select_stock_condition_group::get(int index, select_stock_condition& out) const {
    // With an index out of range, out keeps its earlier contents, and the caller gets no sign of
    // it.
    if (index >= 0 && index < get_count()) out.copy(m_conditions[index]);
}

select_stock_condition* select_stock_condition_group::get(int index) {
    // Points at the element held in the group, so the pointer must not be kept across a remove or
    // copy on this group.
    return index >= 0 && index < get_count() ? &m_conditions[index] : nullptr;
}

const select_stock_condition* select_stock_condition_group::get(int index) const {
    return index >= 0 && index < get_count() ? &m_conditions[index] : nullptr;
}

void select_stock_condition_group::copy(const select_stock_condition_group& other) {
    m_conditions = other.m_conditions;
    m_bAnd = other.m_bAnd;
    m_strName = other.m_strName;
}

std::wstring select_stock_condition_group::to_string() const {
    std::wstring text;
    // The look-back range is shown once either bound is positive: 3 and 5 give 向前3-5周期之间 before
    // the and/or text.
    if (m_nPreBegin > 0 || m_nPreEnd > 0)
        text = L"向前" + std::to_wstring(m_nPreBegin) + L"-" + std::to_wstring(m_nPreEnd) + L"周期之间 ";
    return text + (m_bAnd ? L"下列条件同时成立" : L"下列条件之一成立");
}

// ---- select_stock_combine_condition ----

void select_stock_combine_condition::get(int index, select_stock_condition_group& out) const {
    if (const auto* g = get(index)) out = *g;
}

select_stock_condition_group* select_stock_combine_condition::get(int index) {
    if (index < 0 || index >= get_count()) return nullptr;
    // The index check has to come first, since advancing an iterator past the end is undefined.
    return &*std::next(m_groups.begin(), index);
}

const select_stock_condition_group* select_stock_combine_condition::get(int index) const {
    if (index < 0 || index >= get_count()) return nullptr;
    return &*std::next(m_groups.begin(), index);
}

void select_stock_combine_condition::remove(int index) {
    if (index >= 0 && index < get_count()) m_groups.erase(std::next(m_groups.begin(), index));
}

void select_stock_combine_condition::remove(const std::wstring& name) {
    auto it = std::find_if(m_groups.begin(), m_groups.end(),
                           [&](const select_stock_condition_group& g) { return g.get_name() == name; });
    if (it != m_groups.end()) m_groups.erase(it);
}

// Matches by address, unlike the removal of a condition from a group: only a pointer to a group
// held here has an effect, and a copy or null removes nothing.
void select_stock_combine_condition::remove(const select_stock_condition_group* group) {
    auto it = std::find_if(m_groups.begin(), m_groups.end(),
                           [&](const select_stock_condition_group& g) { return &g == group; });
    if (it != m_groups.end()) m_groups.erase(it);
}

void select_stock_combine_condition::copy(const select_stock_combine_condition& other) {
    if (&other == this) return;
    m_groups = other.m_groups;
    m_bAnd = other.m_bAnd;
    m_strName = other.m_strName;
}

// Lists each group on a numbered line with its conditions indented below, so the third condition
// of the second group starts with 2.3. How the groups combine with each other, m_bAnd, does not
// appear in the text.
std::wstring select_stock_combine_condition::to_string() const {
    std::wstring text;
    int g = 0;
    for (const auto& group : m_groups) {
        ++g;
        text += std::to_wstring(g) + L"." + group.to_string() + L"\r\n";
        for (int c = 0; c < group.get_count(); ++c) {
            // A condition whose formula is absent still gets its numbered line, with nothing after
            // the number, so the numbers keep matching the indices.
            text += L"  " + std::to_wstring(g) + L"." + std::to_wstring(c + 1) + L" " +
                    group.get(c)->to_string(true, false) + L"\r\n";
        }
        text += L"\r\n";
    }
    return text;
}
