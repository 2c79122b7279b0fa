// Lunar-date and solar-term fields, and the divination codes over the
// calendar tables (stems, branches, trigrams and five elements).
#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "quantcore/language/runtime/family.h"
#include "quantcore/language/runtime/lunar.h"
#include "quantcore/language/runtime/truncation.h"

namespace quantcore::runtime {
namespace {

// Answers calendar and divination built-ins from small fixed tables and the shared daily table
// CLunarDateInfo. lunarFields finds the day of each bar, or of each value in a date series, and
// returns one of its fields. divination branches by function: stock code numbers, trigrams built
// from rising and falling bars, sixty-cycle positions, branch combinations, and last the digit
// sums and the two-code lookups that go through code2. Dates travel as numbers whose year counts
// from 1900, so 15 March 2024 is 1240315.
enum class L { None, LYear, LMonth, LDay, LSolarTerm, LSolarTermDay, ZqdmNum, ZqdmSum, NumberSum, KGua, GanZhi,
               WuXing, Wxgx, Wxld, Wxss, Dzgx, Dzxh };

const Members<L>& members() {
    static const Members<L> m{
        {L"LYEAR", L::LYear}, {L"LMONTH", L::LMonth}, {L"LDAY", L::LDay}, {L"LSOLARTERM", L::LSolarTerm},
        {L"LSOLARTERMDAY", L::LSolarTermDay}, {L"ZQDMNUM", L::ZqdmNum}, {L"ZQDMSUM", L::ZqdmSum},
        {L"NUMBERSUM", L::NumberSum}, {L"KGUA", L::KGua}, {L"GANZHI", L::GanZhi}, {L"WUXING", L::WuXing},
        {L"WXGX", L::Wxgx}, {L"WXLD", L::Wxld}, {L"WXSS", L::Wxss}, {L"DZGX", L::Dzgx}, {L"DZXH", L::Dzxh}};
    return m;
}

// Five elements: 0 metal, 1 water, 2 wood, 3 fire, 4 earth.
const int kStemElement[10] = {2, 2, 3, 3, 4, 4, 0, 0, 1, 1};
const int kBranchElement[12] = {1, 4, 2, 2, 4, 3, 3, 4, 0, 0, 4, 1};
// Trigram numbers run from 1 to 8, so the index is the number less 1.
const int kTrigramElement[8] = {0, 0, 3, 2, 2, 1, 4, 4};
const int kStrength[5][5] = {{4, 0, 1, 3, 2}, {0, 1, 2, 4, 3}, {2, 3, 4, 1, 0}, {3, 4, 0, 2, 1}, {1, 2, 3, 0, 4}};
const int kClash[6][2] = {{0, 6}, {2, 8}, {3, 9}, {5, 11}, {1, 7}, {4, 10}};
const int kHarm[6][2] = {{0, 7}, {1, 6}, {2, 5}, {3, 4}, {8, 11}, {9, 10}};
// Ordered pairs: 5, 8 is listed and 8, 5 is not. Pairs that hold both ways, such as 0, 3, have two
// entries.
const int kPunish[12][2] = {{2, 5}, {5, 8}, {8, 2}, {0, 3}, {3, 0}, {1, 7}, {7, 10}, {10, 1}, {4, 4}, {6, 6}, {9, 9}, {11, 11}};
const int kSixCombine[6][2] = {{4, 9}, {5, 8}, {2, 11}, {3, 10}, {0, 1}, {6, 7}};
// Four input codes, then the element they give. The -1 in the fourth place is compared like a
// code, so a three-branch row matches only when the fourth input is -1.
const int kThreeCombine[5][5] = {{5, 9, 1, -1, 0}, {8, 0, 4, -1, 1}, {11, 3, 7, -1, 2}, {2, 6, 10, -1, 3}, {1, 4, 7, 10, 4}};

// Linear search for a, b among n pairs; unless ordered is set, b, a matches as well.
bool pairIn(const int (*pairs)[2], int n, int a, int b, bool ordered) {
    for (int i = 0; i < n; ++i) {
        if (pairs[i][0] == a && pairs[i][1] == b) return true;
        if (!ordered && pairs[i][0] == b && pairs[i][1] == a) return true;
    }
    return false;
}

int mod(int a, int m) { return a % m; }  // the sign of the dividend

// The two-code functions; codes outside a table give 0.
float code2(L f, int a, int b) {
    switch (f) {
        case L::WuXing:
            // A negative code can leave a negative remainder, which must not index the table. Code
            // 12 gives remainder 2 and so element 3.
            if (b == 0) { int s = mod(a, 10); return s >= 0 ? static_cast<float>(kStemElement[s]) : 0.0f; }
            if (b == 1) { int s = mod(a, 12); return s >= 0 ? static_cast<float>(kBranchElement[s]) : 0.0f; }
            if (b == 2) return a >= 1 && a <= 8 ? static_cast<float>(kTrigramElement[a - 1]) : 0.0f;
            return 0;
        case L::Wxgx: return 0;
        case L::Wxld: return a >= 0 && a < 5 && b >= 0 && b < 5 ? static_cast<float>(kStrength[a][b]) : 0.0f;
        case L::Wxss: {
            static const int k[5] = {2, 5, 8, 11, 5};
            // Example: element 1 with branch 9 gives (9 + 5) % 12 = 2.
            return a >= 0 && a < 5 ? static_cast<float>(mod(b + k[a], 12)) : 0.0f;
        }
        case L::Dzgx:
            // The distance test also catches codes beyond 0..11, such as 14 and 8. The order of
            // the three tests decides the result: 2, 5 is in both the harm and the punish table
            // and gives 4, because harm is tried first.
            if (pairIn(kClash, 6, a, b, false) || std::abs(a - b) == 6) return 3;
            if (pairIn(kHarm, 6, a, b, false)) return 4;
            if (pairIn(kPunish, 12, a, b, true)) return 5;
            return 0;
        case L::NumberSum: default: return 0;
    }
}

// A whole number of a value, 0 where it has none (out of range or not a number).
long safeLong(double v) { return v > 0 && v < 9e18 ? static_cast<long>(v) : 0; }

// Sums decimal digits: 600519 gives 6 + 0 + 0 + 5 + 1 + 9 = 21.
float digitSum(long v) {
    if (v <= 0) return 0;
    long s = 0;
    for (; v > 0; v /= 10) s += v % 10;
    return static_cast<float>(s);
}

// Reads digits up to the first other character. Leading zeros vanish, so "000001" gives 1, and
// text that starts with a letter gives 0.
long leadingNumber(const std::string& code) {
    long v = 0;
    for (char c : code) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

int64_t localTimeOf(long date, int hour) {
    std::tm tm{};
    // tm_year counts from 1900 just as the date number does, so it needs no offset: 1240315 splits
    // into 124, month 3 and day 15.
    tm.tm_year = static_cast<int>(date / 10000);
    tm.tm_mon = static_cast<int>(date / 100 % 100) - 1;
    tm.tm_mday = static_cast<int>(date % 100);
    tm.tm_hour = hour;
    tm.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&tm));
}

float ganZhi(const CLunarDateInfo& table, long d, long t, int type) {
    int hour = static_cast<int>((t / 10000) % 23);
    int k = table.DayIndex(localTimeOf(d, hour));
    // A day the table cannot place gives 0, which is also a valid cycle position.
    if (k < 0) return 0;
    int y = table.Day(k).year;
    switch (type) {
        // Positions in the cycle of sixty count from 0: 1924 gives 0 and 2024 gives 40.
        case 0: return static_cast<float>(mod(y - 1924, 60));
        // The year's position modulo 5 sets the start of its twelve months. For 2024 that term is
        // 0, so month 1 gives 2.
        case 1: return static_cast<float>(mod(table.Day(k).month + mod(y - 4, 5) * 12 + 1, 60));
        // Days advance one position per table entry, the first entry being position 9. The day
        // index therefore depends on where the table starts.
        case 2: return static_cast<float>(mod(k + 9, 60));
        // Each position spans two hours, so hours 1 and 2 both give 1. Hour 13 on table day 0
        // gives 14 / 2 = 7 plus (9 % 5) * 12 = 48, together 55.
        case 3: return static_cast<float>(mod(hour + 1, 24) / 2 + mod(mod(k + 9, 10), 5) * 12);
        default: return 0;
    }
}

}  // namespace

// LYEAR, LMONTH, LDAY (per bar), LSOLARTERM and LSOLARTERMDAY (of a date
// series); no values without the daily table.
void lunarFields(CFncRunner& r, int id, int argc) {
    L f = members()(id);
    const CLunarDateInfo& table = CLunarDateInfo::instance();
    int n = r.BarCount();
    if (argc == 1) {
        tagSTACKITEM& a = r.Arg(argc, 0);
        if (isNumber(a)) return;  // a number comes back unchanged
        if (!isSeries(a) || !hasValues(a.pData) || !table.Loaded()) { resultNone(r, argc); return; }
        CDataArray* out = r.Temp();
        for (int i = a.pData->m_nBegin; i < n; ++i) {
            // The 0.2 keeps a date that sits just below its whole number from being truncated to
            // the day before.
            int k = table.DayIndex(localTimeOf(truncatedLong(a.pData->m_pData[i] + 0.2f), 0));
            if (f == L::LSolarTerm) { out->m_pData[i] = table.Day(k).term; continue; }
            // Counts the days since the latest day that carries a term: 0 on that day itself, 3
            // three days later.
            int back = 0;
            while (k - back > 0 && table.Day(k - back).term == 0) ++back;  // stops at the table's start
            out->m_pData[i] = static_cast<float>(back);
        }
        out->m_nBegin = a.pData->m_nBegin;
        resultSeries(r, argc, out);
        return;
    }
    const tagSTKDATA* bars = r.Bars();
    if (!bars || !table.Loaded()) { resultNone(r, argc); return; }
    CDataArray* out = r.Temp();
    for (int i = 0; i < n; ++i) {
        const tagLUNARDAY& d = table.Day(table.DayIndex(bars[i].time));
        out->m_pData[i] = f == L::LYear ? d.year : f == L::LMonth ? d.month : d.day;
    }
    out->m_nBegin = 0;
    resultSeries(r, argc, out);
}

void divination(CFncRunner& r, int id, int argc) {
    L f = members()(id);
    int n = r.BarCount();
    CStk* stock = r.Stock();
    if (f == L::ZqdmNum || f == L::ZqdmSum) {
        long v = stock ? leadingNumber(stock->GetLabel()) : 0;
        // ZQDMSUM gives 3 for an index and the digit sum of the code otherwise; without a stock
        // both functions give 0.
        resultNumber(r, argc, f == L::ZqdmNum ? static_cast<float>(v) : stock && stock->is_index() ? 3.0f : digitSum(v));
        return;
    }
    for (int i = 0; i < argc; ++i)
        if (isString(r.Arg(argc, i))) { resultNone(r, argc); return; }
    CDataArray* out = r.Temp();
    if (f == L::KGua) {  // two numbers; begin lines - 1
        tagSTACKITEM& ea = r.Arg(argc, 0);
        tagSTACKITEM& eb = r.Arg(argc, 1);
        const tagSTKDATA* bars = r.Bars();
        int lines = truncated(eb.fValue + 0.1f) == 0 ? 3 : 6;
        int a = truncated(ea.fValue + 0.1f);
        if (!isNumber(ea) || !isNumber(eb) || !bars || n < lines) { resultNone(r, argc); return; }
        // Shift register of the last eight bars, one bit per bar, 1 for yang.
        unsigned reg = 0;
        for (int i = 0; i < n; ++i) {
            const tagSTKDATA& b = bars[i];
            // A bar that closes at its open takes its sign from the previous close: yang if it
            // closed higher. The first bar has no previous close and counts as yang.
            int yang = b.close > b.open ? 1 : b.close == b.open ? (i == 0 || b.close > bars[i - 1].close ? 1 : 0) : 0;
            int v;
            if (a == 0) {
                // Here the newest bar enters at the lowest bit. In the other branch it enters at
                // the top and older bars move down, so the same bars read in reverse order.
                reg = ((reg << 1) | yang) & 0xFF;
                v = static_cast<int>(reg & (lines == 3 ? 7u : 63u));
            } else {
                reg = ((reg >> 1) | (static_cast<unsigned>(yang) << 7)) & 0xFF;
                v = lines == 3 ? static_cast<int>((reg & 224u) >> 5) : static_cast<int>((reg & 252u) >> 2);
            }
            // Three yang lines give v = 7 and trigram 1. For six lines the tens digit comes from
            // the low three bits and the units from the high three: v = 63 gives 11, v = 7 gives
            // 18 and v = 0 gives 88.
            out->m_pData[i] = lines == 3 ? static_cast<float>(8 - v) : static_cast<float>(88 - 10 * (v % 8) - v / 8);
        }
        // Earlier bars have not yet filled all the lines.
        out->m_nBegin = lines - 1;
        resultSeries(r, argc, out);
        return;
    }
    if (f == L::GanZhi) {
        const CLunarDateInfo& table = CLunarDateInfo::instance();
        const CDataArray* d = asSeries(r, r.Arg(argc, 0));
        const CDataArray* t = asSeries(r, r.Arg(argc, 1));
        int type = rounded(r.Arg(argc, 2).fValue);
        int s = laterBegin(d, t);
        if (s < 0 || !table.Loaded()) { resultNone(r, argc); return; }
        for (int i = s; i < n; ++i)
            out->m_pData[i] = ganZhi(table, truncatedLong(d->m_pData[i] + 0.1f), truncatedLong(t->m_pData[i] + 0.1f), type);
        out->m_nBegin = s;
        resultSeries(r, argc, out);
        return;
    }
    if (f == L::Dzxh) {  // four series, each value truncated
        const CDataArray* s4[4];
        int s = 0;
        for (int i = 0; i < 4; ++i) {
            s4[i] = asSeries(r, r.Arg(argc, i));
            if (!hasValues(s4[i])) { resultNone(r, argc); return; }
            s = std::max(s, s4[i]->m_nBegin);
        }
        for (int i = s; i < n; ++i) {
            int z[4];
            for (int k = 0; k < 4; ++k) z[k] = saturate(s4[k]->m_pData[i]);
            float v = -1;
            // A third code of 0 or more asks for an exact row of the three-branch table, order
            // included. A negative one compares just the first two codes, in either order. Without
            // a match the bar holds -1.
            if (z[2] >= 0) {
                for (const auto& row : kThreeCombine)
                    if (row[0] == z[0] && row[1] == z[1] && row[2] == z[2] && row[3] == z[3]) v = static_cast<float>(row[4]);
            } else if (pairIn(kSixCombine, 6, z[0], z[1], false)) {
                // The argument order matters for the value though not for the match: 4, 9 gives 4,
                // while 9, 4 gives 0.
                v = static_cast<float>(kBranchElement[((z[0] % 12) + 12) % 12]);  // the element of the first branch
            }
            out->m_pData[i] = v;
        }
        out->m_nBegin = s;
        resultSeries(r, argc, out);
        return;
    }
    // NUMBERSUM and the two-code functions.
    tagSTACKITEM& ea = r.Arg(argc, 0);
    tagSTACKITEM& eb = r.Arg(argc, 1);
    if (isNumber(ea) && isNumber(eb)) {
        if (f == L::NumberSum) {
            // The second argument is the number of decimals to bring in before summing: 2.5 with 1
            // becomes 25 and gives 7. Zero or less leaves the value unscaled.
            int p = std::min(saturate(eb.fValue), 18);
            float scale = p > 0 ? std::pow(10.0f, static_cast<float>(p)) : 1.0f;
            resultNumber(r, argc, digitSum(safeLong(static_cast<double>(ea.fValue * scale))));
            return;
        }
        resultNumber(r, argc, code2(f, saturate(ea.fValue + 0.2f), saturate(eb.fValue + 0.2f)));
        return;
    }
    if (f == L::NumberSum) {
        if (!isNumber(eb) || !hasValues(ea.pData)) { resultNone(r, argc); return; }
        int p = std::min(rounded(eb.fValue), 18);
        float scale = p > 0 ? std::pow(10.0f, static_cast<float>(p)) : 1.0f;
        for (int i = ea.pData->m_nBegin; i < n; ++i)
            out->m_pData[i] = digitSum(safeLong(static_cast<double>(ea.pData->m_pData[i] * scale + 0.5f)));
        out->m_nBegin = ea.pData->m_nBegin;
        resultSeries(r, argc, out);
        return;
    }
    // The second argument of WUXING selects a table, so two series are refused.
    if (f == L::WuXing && isSeries(ea) && isSeries(eb)) { resultNone(r, argc); return; }
    const CDataArray* a = asSeries(r, ea);
    // b stays null when the second argument is a number; the loop then uses the same rounded code
    // bn for all bars.
    const CDataArray* b = isSeries(eb) ? eb.pData : nullptr;
    int s = b ? laterBegin(a, b) : (hasValues(a) ? a->m_nBegin : -1);
    if (s < 0) { resultNone(r, argc); return; }
    int bn = rounded(eb.fValue);
    for (int i = s; i < n; ++i) {
        int av = saturate(a->m_pData[i] + 0.1f);
        int bv = b ? saturate(b->m_pData[i] + 0.1f) : bn;
        out->m_pData[i] = code2(f, av, bv);
    }
    out->m_nBegin = s;
    resultSeries(r, argc, out);
}

}  // namespace quantcore::runtime
