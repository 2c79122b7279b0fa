/*
 * Moves a formula between its record and the texts and switches an editor shows, checking the
 * values on the way back. loadEditorFields turns the record's numbers into text; storeEditorFields
 * trims, parses and checks that text and writes it into the working record, leaving the store's
 * own record alone. It stops at the first failure, whose code storeErrorText puts into words. The
 * remaining functions supply captions and names, compare parameters and map compiler positions to
 * characters.
 */
#include "evaldesk/formula_edit_rules.h"

#include <algorithm>
#include <cfloat>
#include <cwchar>

#include "evaldesk/formula_tree_commands.h"
#include "evaldesk/value_text.h"
#include "hz2py.h"
#include "quantcore/language/compile_errors.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_protect.h"
#include "quantcore/store/formula_tree.h"
#include "text/text.h"

namespace evaldesk {

namespace {

// One bit each in m_dwFlags. Storing rebuilds the whole word from these three, so a further flag
// has to be added to both loading and storing or the next store clears it. Recalc and limit axis
// together give 2 | 4 = 6.
constexpr std::uint32_t kFlagHideAxis = 1, kFlagRecalc = 2, kFlagLimitAxis = 4;

// The number a field holds, 0 for anything that is not one (as the
// classic text-to-number call gives).
double number(const std::wstring& text) { return std::wcstod(text.c_str(), nullptr); }

}  // namespace

const std::wstring& tradeSystemTemplate() {
    static const std::wstring text =
        L"ENTERLONG: ; {多头买入} \r\nEXITLONG: ; {多头卖出} \r\n//ENTERSHORT: ,TFILTER; 卖出开仓/空头开仓 \r\n"
        L"//EXITSHORT: ,TFILTER; 买入平仓/空头平仓";
    return text;
}

std::wstring formulaTypeWord(int type) {
    static const wchar_t* const kWords[] = {L"技术指标", L"条件选股", L"交易系统", L"五彩K线"};
    return type >= 0 && type < 4 ? kWords[type] : L"";
}

std::wstring editorCaption(const CFormula& f) {
    return formulaTypeWord(f.type()) + L"算法编辑-(所属公式组:" + f.group_name() + L")";
}

const std::array<const wchar_t*, 10>& tradePriceNames() {
    static const std::array<const wchar_t*, 10> names = {
        L"本周期中价", L"本周期开盘价", L"本周期最高价", L"本周期最低价", L"本周期收盘价",
        L"次周期中价", L"次周期开盘价", L"次周期最高价", L"次周期最低价", L"次周期收盘价"};
    return names;
}

EditorFields loadEditorFields(const CFormula& f) {
    EditorFields e;
    e.name = f.GetName();
    e.py = f.get_py();
    e.description = f.description();
    e.source = f.source_code();
    if (f.type() == FORMULA_TRADE_SYSTEM && e.source.empty()) e.source = tradeSystemTemplate();
    e.protect = f.key() != 0;
    e.hideAxis = f.m_dwFlags & kFlagHideAxis;
    e.recalc = f.m_dwFlags & kFlagRecalc;
    e.limitAxis = f.m_dwFlags & kFlagLimitAxis;
    const int count = std::min<int>(f.m_wParamCount, kMaxFormulaParams);
    for (int i = 0; i < count; ++i) {
        EditorParamRow& row = e.params[i];
        row.name = f.m_strParamName[i];
        row.def = valueText(f.m_param[i].fDefault);
        row.min = valueText(f.m_param[i].fMin);
        row.max = valueText(f.m_param[i].fMax);
        row.step = valueText(f.m_param[i].fStep);
    }
    if (f.type() == FORMULA_INDICATOR) {
        const auto& ind = static_cast<const CIndicator&>(f);
        e.overlay = ind.m_nMainOverlay != 0;
        e.mainChart = ind.m_nMainChart != 0;
        // Each value gets its own closing ";" because storing reads only the pieces that end in
        // one.
        for (float v : ind.m_arrAxisLine) e.axisText += valueText(v) + L";";
        if (ind.m_arrAxisLine.empty()) e.axisText = L"自动";
    } else if (f.type() == FORMULA_TRADE_SYSTEM) {
        const auto& ts = static_cast<const CTradeSystem&>(f);
        for (int i = 0; i < 4; ++i) {
            e.tradePrice[i] = ts.m_nTradePrice[i];
            e.tradeColor[i] = ts.m_crSignal[i];
        }
    }
    return e;
}

// The trimmed source and name go back into `e`, so the caller's fields change too. Source and name
// are checked before `w` is touched, but a parameter failure comes after the name, flags, key and
// source were written: after 31 or 32 the working record is part new and part old.
int storeEditorFields(EditorFields& e, CFormula& w, const CFormula* real, std::uint32_t loadedKey) {
    e.source = trimBlanks(e.source);
    if (e.source.empty()) return kStoreNoSource;
    e.name = trimBlanks(e.name);
    if (e.name.empty()) return kStoreNameUnusable;
    // The record being edited may keep its own name, hence the comparison with `real`.
    if (const CFormula* other = CFormulaTree::instance()->GetFoumulaByName(e.name); other && other != real)
        return kStoreNameUnusable;

    w.set_name(e.name);
    w.set_py(e.py);
    w.m_strDescription = e.description;
    w.m_dwFlags = (e.hideAxis ? kFlagHideAxis : 0) | (e.recalc ? kFlagRecalc : 0) | (e.limitAxis ? kFlagLimitAxis : 0);
    // The hash is the formula files' own protection value: it keeps casual
    // readers out, it is no encryption.
    if (!e.protect) w.m_dwKey = 0;
    else if (e.password.empty()) w.m_dwKey = loadedKey;
    else w.m_dwKey = quantcore::password_hash(quantcore::wstring2string(e.password));
    w.m_strSource = e.source;

    w.m_wParamCount = 0;
    for (EditorParamRow& row : e.params) {
        const std::wstring name = trimBlanks(row.name);
        // Rows without a name are skipped and the others close up: names in rows 0 and 2 become
        // parameters 0 and 1.
        if (name.empty()) continue;
        const int i = w.m_wParamCount;
        const double a = number(row.min), b = number(row.max), def = number(row.def);
        // Bounds typed the wrong way round are swapped: minimum 60 and maximum 5 are stored as 5
        // and 60, so a default of 20 passes.
        const double lo = std::min(a, b), hi = std::max(a, b);
        if (def < lo || def > hi) return kStoreDefaultOutOfRange;
        double step = number(row.step);
        w.m_strParamName[i] = name;
        w.m_param[i].fMin = static_cast<float>(lo);
        w.m_param[i].fMax = static_cast<float>(hi);
        w.m_param[i].fDefault = static_cast<float>(def);
        w.m_fParamValue[i] = static_cast<float>(def);
        if (w.type() == FORMULA_TRADE_SYSTEM) {
            // The step is raised and the row counted before returning, so storing the same fields
            // again gets past this row.
            if (step < 0.0001) {
                w.m_param[i].fStep = 0.0001f;
                row.step = L"0.0001";
                w.m_wParamCount = static_cast<std::uint16_t>(i + 1);
                return kStoreStepTooSmall;
            }
        } else if (step < FLT_MIN || step > 9999) {
            // Outside trading systems a blank, zero, negative or too large step is no error but
            // becomes 1; 9999 itself is kept.
            step = 1;
        }
        w.m_param[i].fStep = static_cast<float>(step);
        w.m_wParamCount = static_cast<std::uint16_t>(i + 1);
    }

    if (w.type() == FORMULA_INDICATOR) {
        auto& ind = static_cast<CIndicator&>(w);
        ind.m_nMainOverlay = e.overlay;
        ind.m_nMainChart = e.mainChart;
        if (e.axisText != L"自动") {
            // Pieces before the last ";", at most ten, the empty ones skipped.
            std::vector<float> lines;
            std::size_t start = 0;
            // "10;;20;30" gives 10 and 20: the empty piece is skipped and 30 has no closing ";".
            for (std::size_t semi; lines.size() < 10 && (semi = e.axisText.find(L';', start)) != std::wstring::npos;
                 start = semi + 1) {
                const std::wstring piece = e.axisText.substr(start, semi - start);
                if (!piece.empty()) lines.push_back(static_cast<float>(number(piece)));
            }
            ind.m_arrAxisLine = lines;
        }
    } else if (w.type() == FORMULA_TRADE_SYSTEM) {
        auto& ts = static_cast<CTradeSystem&>(w);
        for (int i = 0; i < 4; ++i) {
            ts.m_nTradePrice[i] = e.tradePrice[i];
            ts.m_crSignal[i] = e.tradeColor[i];
        }
    }
    return 0;
}

std::wstring storeErrorText(int code) {
    switch (code) {
        case kStoreNameUnusable: return L"名称为空或已存在";
        case kStoreNoSource: return L"必须至少有一个公式输出表达式";
        case kStoreDefaultOutOfRange: return L"参数缺省值超出范围";
        case kStoreStepTooSmall: return L"测试步长过小";
        default: return get_ErrorByErrCode(code);
    }
}

bool parametersDiffer(const CFormula& a, const CFormula& b) {
    if (a.m_wParamCount != b.m_wParamCount) return true;
    // The counts are equal here, so one bound serves both records. Values are compared exactly, as
    // floats.
    for (int i = 0; i < std::min<int>(a.m_wParamCount, kMaxFormulaParams); ++i) {
        if (a.m_strParamName[i] != b.m_strParamName[i]) return true;
        const tagPARAM &p = a.m_param[i], &q = b.m_param[i];
        if (p.fDefault != q.fDefault || p.fMin != q.fMin || p.fMax != q.fMax) return true;
    }
    return false;
}

// In "均线:MA" bytes 2 to 5 give characters 1 to 3, as the two Chinese characters take two bytes
// each. An offset inside a character moves past it: byte 3 gives index 2. Negative offsets count
// as 0, offsets beyond the text stop at its end, and an end before the start gives an empty range.
std::pair<int, int> gbkRangeToWide(const std::wstring& text, int startByte, int endByte) {
    // Walk the characters, adding each one's GBK length, until the byte
    // offsets are reached.
    const auto at = [&](int bytes) {
        int used = 0, i = 0;
        const int n = static_cast<int>(text.size());
        while (i < n && used < bytes) {
            used += static_cast<int>(plat::text::toGbk(std::wstring_view(&text[i], 1)).size());
            ++i;
        }
        return i;
    };
    const int s = at(std::max(0, startByte));
    return {s, std::max(s, at(std::max(0, endByte)))};
}

std::wstring shortCodeOf(const std::wstring& name) { return Hz2Py(name).substr(0, 7); }

}  // namespace evaldesk
