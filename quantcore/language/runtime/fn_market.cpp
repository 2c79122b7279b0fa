// Market data of the run's bars, calendar fields, constants, quote values
// and the date and time conversions.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <cwctype>
#include <list>

#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/language/language_tables.h"
#include "quantcore/language/runtime/family.h"
#include "quantcore/language/runtime/lunar.h"
#include "quantcore/language/runtime/truncation.h"

namespace quantcore::runtime {
namespace {

// Supplies the market built-ins: bar fields, calendar parts, quote and finance numbers, index and
// order-book series, and date and time conversions. The handlers turn the built-in's id into an
// enumerator where they serve several names, check argument types, and leave either one number or
// a series that starts at m_nBegin, with -1 for no values. Dates are numbers with the year counted
// from 1900 (1240315 is 15 March 2024) and times are HHMMSS. midnight, dateNumber and convert
// share these forms, so a value from one built-in can feed another.
enum class K { None, Open, High, Low, Close, Vol, Amount, OpenInt, Qt, Advance, Decline, PingPan, KongPan, BuyVol,
               SellVol, IsBuyOrder, IsUp, IsDown, IsEqual, Tr, BarPos, BarStatus, IsLastBar, Year, Month, Day,
               WeekDay, Hour, Minute, Date, Time, Days1970, Time0, DrawNull, VolUnit, MinDiff, Capital, StkType,
               DataType, DataTypeM, IsSplit, CurrentDate, CurrentTime, IndexO, IndexH, IndexL, IndexC, IndexV,
               IndexA, IndexAdv, IndexDec, BidPrice, BidVol, AskPrice, AskVol, DynaInfo, Finance, DynaInfo2,
               Finance2, D1970ToDate, DateToD1970, T0ToTime, TimeToT0, OpenMinutes, SysParam };

const Members<K>& members() {
    static const Members<K> m{
        {L"OPEN", K::Open}, {L"HIGH", K::High}, {L"LOW", K::Low}, {L"CLOSE", K::Close}, {L"VOL", K::Vol},
        {L"AMOUNT", K::Amount}, {L"OPENINT", K::OpenInt}, {L"QT", K::Qt}, {L"ADVANCE", K::Advance},
        {L"DECLINE", K::Decline}, {L"PINGPAN", K::PingPan}, {L"KONGPAN", K::KongPan}, {L"BUYVOL", K::BuyVol},
        {L"SELLVOL", K::SellVol}, {L"ISBUYORDER", K::IsBuyOrder}, {L"ISUP", K::IsUp}, {L"ISDOWN", K::IsDown},
        {L"ISEQUAL", K::IsEqual}, {L"TR", K::Tr}, {L"BARPOS", K::BarPos}, {L"BARSTATUS", K::BarStatus},
        {L"ISLASTBAR", K::IsLastBar}, {L"YEAR", K::Year}, {L"MONTH", K::Month}, {L"DAY", K::Day},
        {L"WEEKDAY", K::WeekDay}, {L"HOUR", K::Hour}, {L"MINUTE", K::Minute}, {L"DATE", K::Date},
        {L"TIME", K::Time}, {L"DAYS1970", K::Days1970}, {L"TIME0", K::Time0}, {L"DRAWNULL", K::DrawNull},
        {L"VOLUNIT", K::VolUnit}, {L"MINDIFF", K::MinDiff}, {L"CAPITAL", K::Capital}, {L"STKTYPE", K::StkType},
        {L"DATATYPE", K::DataType}, {L"DATATYPEM", K::DataTypeM}, {L"ISSPLIT", K::IsSplit},
        {L"CURRENTDATE", K::CurrentDate}, {L"CURRENTTIME", K::CurrentTime}, {L"INDEXO", K::IndexO},
        {L"INDEXH", K::IndexH}, {L"INDEXL", K::IndexL}, {L"INDEXC", K::IndexC}, {L"INDEXV", K::IndexV},
        {L"INDEXA", K::IndexA}, {L"INDEXADV", K::IndexAdv}, {L"INDEXDEC", K::IndexDec},
        {L"BIDPRICE", K::BidPrice}, {L"BIDVOL", K::BidVol}, {L"ASKPRICE", K::AskPrice}, {L"ASKVOL", K::AskVol},
        {L"DYNAINFO", K::DynaInfo}, {L"FINANCE", K::Finance}, {L"DYNAINFO2", K::DynaInfo2},
        {L"FINANCE2", K::Finance2}, {L"D1970TODATE", K::D1970ToDate}, {L"DATETOD1970", K::DateToD1970},
        {L"T0TOTIME", K::T0ToTime}, {L"TIMETOT0", K::TimeToT0}, {L"OPENMINUTES", K::OpenMinutes},
        {L"SYSPARAM", K::SysParam}};
    return m;
}

// Period codes 6 to 11 have bars inside a day; for the others MINUTE and TIME give 0.
bool intraday(int period) { return period >= 6 && period <= 11; }

// Breaks a time into local calendar parts through the reentrant localtime_r. False means the time
// could not be converted.
bool localTime(int64_t t, std::tm& out) {
    std::time_t s = static_cast<std::time_t>(t);
    return localtime_r(&s, &out) != nullptr;
}

// 31 December 1999 gives 991231 and 15 March 2024 gives 1240315. Such values stay below 2^24, so a
// float holds them exactly.
float dateNumber(const std::tm& tm) { return static_cast<float>(tm.tm_year * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday); }

// Local midnight of a date number, -1 when it is no date.
int64_t midnight(long date) {
    std::tm tm{};
    // Takes the number apart the way dateNumber builds it, with no 1900 offset on the year.
    tm.tm_year = static_cast<int>(date / 10000);
    tm.tm_mon = static_cast<int>(date / 100 % 100) - 1;
    tm.tm_mday = static_cast<int>(date % 100);
    // Standard time throughout, so that midnights of different seasons lie whole days apart.
    tm.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&tm));
}

float calendarField(K k, int64_t t, int period) {
    std::tm tm{};
    if (!localTime(t, tm)) return 0;
    switch (k) {
        case K::Year: return static_cast<float>(tm.tm_year + 1900);
        case K::Month: return static_cast<float>(tm.tm_mon + 1);
        case K::Day: return static_cast<float>(tm.tm_mday);
        case K::WeekDay: return static_cast<float>(tm.tm_wday);
        case K::Hour: return static_cast<float>(tm.tm_hour);
        case K::Minute: return intraday(period) ? static_cast<float>(tm.tm_min) : 0.0f;
        case K::Date: return dateNumber(tm);
        // 14:35:00 gives 143500.
        case K::Time: return intraday(period) ? static_cast<float>(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec) : 0.0f;
        default: return 0;
    }
}

float dynaValue(const CStk* stock, int field) {
    // Field numbers outside 3..55 are moved to the nearer end, so DYNAINFO(1) reads field 3.
    field = std::clamp(field, 3, 55);
    float v = stock ? stock->GetDynaDataByIndex(field) : 0.0f;
    if (field == 13 || field == 14 || field == 15 || field == 24) v /= 100;
    // Futures keep this field unscaled.
    if (field == 37 && !(stock && stock->is_future())) v /= 100;
    return v;
}

// Members of the first block holding the stock's main index, less the
// index quote's advancing and declining issues; 0 without quote or block.
float unchangedIssues(const CStk& stock) {
    const unsigned index = stock.get_main_index_id();
    std::list<unsigned> blocks;
    stock_block_mgr::instance().get_blocks_by_stock_id(index, blocks);
    if (blocks.empty()) return 0;
    auto quote = CKDataMgr::instance().get_quote(index);
    // A quote that belongs to another id is not used.
    if (!quote || quote->quote.cid != index) return 0;
    // The index quote packs two 16-bit counts into this field. With 300 members and halves of 180
    // and 100, the result is 20.
    const auto word = static_cast<uint32_t>(quote->quote.open_interest);
    const int members = stock_block_mgr::instance().get_block_stocks_count(blocks.front());
    return static_cast<float>(members - static_cast<int>(word & 0xFFFF) - static_cast<int>(word >> 16));
}

// One conversion of a whole number v (number form rounded, series +0.3).
float convert(K k, long v, const CStk* stock) {
    switch (k) {
        case K::D1970ToDate: {
            std::tm tm{};
            // Days past any date wrap as the processor's multiplication does
            // (truncatedLong gives such values), without undefined behaviour.
            int64_t t = std::max<int64_t>(static_cast<int64_t>(static_cast<uint64_t>(v) * 86400u), 86400);
            // The maximum above lifts zero and negative day counts to one day. In a UTC+8 zone,
            // 19797 gives 1240315.
            return localTime(t, tm) ? dateNumber(tm) : 0.0f;
        }
        case K::DateToD1970: {
            int64_t t = midnight(v);
            // 28800 seconds are eight hours. Local midnight at UTC+8 falls eight hours before the
            // UTC day starts, and without the shift the division would give the day before:
            // 1240315 has to give 19797.
            return static_cast<float>((t + 28800) / 86400);
        }
        case K::T0ToTime: {
            // Wraps for seconds past any time, as for the days above.
            const auto hours = static_cast<uint64_t>(v / 3600), rest = static_cast<uint64_t>((v / 60 % 60) * 100 + v % 60);
            // 52500 seconds are 14 hours and 35 minutes: 14 * 10000 + 3500 = 143500.
            return static_cast<float>(static_cast<int64_t>(hours * 10000u + rest));
        }
        // The inverse of T0TOTIME: 143500 gives 0 + 14 * 3600 + 35 * 60 = 52500.
        case K::TimeToT0: return static_cast<float>(v % 100 + (v / 10000) * 3600 + (v / 100 % 100) * 60);
        case K::OpenMinutes: return stock ? static_cast<float>(stock->GetOpenMinutes(v)) : 0.0f;
        // Parameters are numbered 1 to 6 for the caller and from 0 inside; numbers outside the
        // range take the nearest one.
        case K::SysParam: return sysParamValue(static_cast<unsigned>(std::clamp<long>(v, 1, 6) - 1));
        default: return 0;
    }
}

}  // namespace

// Zero-argument market functions. Series from bar 0 unless stated; no bars:
// no values.
void marketData(CFncRunner& r, int id, int argc) {
    K k = members()(id);
    int n = r.BarCount();
    CStk* stock = r.Stock();
    // These cases return before the test for bars, so they also answer when there is no history.
    switch (k) {  // the numbers first
        case K::DrawNull: resultNumber(r, argc, kFloatMax); return;
        case K::VolUnit: resultNumber(r, argc, 100); return;
        case K::MinDiff: resultNumber(r, argc, 0.01f); return;
        case K::KongPan: resultNumber(r, argc, 0); return;
        case K::PingPan: resultNumber(r, argc, stock ? unchangedIssues(*stock) : 0.0f); return;
        case K::Capital:
            resultNumber(r, argc, stock ? stock->GetFinData(7) / static_cast<float>(stock->LotSize()) : 0.0f);
            return;
        case K::StkType: resultNumber(r, argc, stock ? static_cast<float>(stock->GetStkType()) : 0.0f); return;
        case K::DataType: resultNumber(r, argc, static_cast<float>(r.Period())); return;
        case K::DataTypeM: {
            const std::wstring& name = r.m_strPeriodName;
            int p = r.Period();
            // The period's name is tested before its code: the quarterly, half-year and solar-term
            // names give -1, -2 and -3. For other names, codes 1 to 10 except 4 give 0 and the
            // rest give -1.
            float v = name == L"季度线" ? -1.0f : name == L"半年线" ? -2.0f : name == L"节气线" ? -3.0f
                    : (p >= 1 && p <= 10 && p != 4) ? 0.0f : -1.0f;
            resultNumber(r, argc, v);
            return;
        }
        case K::IsSplit: resultNumber(r, argc, r.History() ? 1.0f : 0.0f); return;
        case K::CurrentDate: case K::CurrentTime: {
            std::tm tm{};
            localTime(static_cast<int64_t>(std::time(nullptr)), tm);
            resultNumber(r, argc, k == K::CurrentDate ? dateNumber(tm)
                                                      : static_cast<float>(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec));
            return;
        }
        default: break;
    }
    const bool hasBars = r.History() && r.History()->get_hisdata_count() > 0;
    CDataArray* out = r.Temp();
    if (!hasBars) { resultNone(r, argc); return; }
    if (k == K::Open || k == K::High || k == K::Low || k == K::Close || k == K::Vol) {
        // Read from the price columns: the bar records are not asked for.
        int field = k == K::Open ? 0 : k == K::High ? 1 : k == K::Low ? 2 : k == K::Close ? 3 : 4;
        r.PushPriceField(argc, field);
        return;
    }
    const tagSTKDATA* bars = r.Bars();
    float* o = out->m_pData;
    int begin = 0;
    // Runs f over all bars from bar 0. Cases that need a neighbouring bar or the extended records
    // write their own loops.
    auto fill = [&](auto f) { for (int i = 0; i < n; ++i) o[i] = f(bars[i], i); };
    switch (k) {
        case K::Amount: fill([](const tagSTKDATA& b, int) { return b.amount; }); break;
        case K::OpenInt:
            // Only futures have values here; they are read from the amount field.
            if (!stock || !stock->is_future()) begin = -1;
            else fill([](const tagSTKDATA& b, int) { return b.amount; });
            break;
        case K::Qt: fill([](const tagSTKDATA& b, int) { return static_cast<float>(b.count_word()); }); break;
        case K::Advance: case K::Decline:
            if (!stock || !stock->is_index()) { begin = -1; break; }
            // Every bar of a day shows the day's last value.
            for (int i = n - 1; i >= 0; --i) {
                // The loop has to run backwards, since each bar copies from the later bar already
                // filled. With three bars in a day the third keeps its own value, the second
                // copies it and the first copies the second.
                if (i < n - 1 && bars[i].time / 86400 == bars[i + 1].time / 86400) o[i] = o[i + 1];
                else o[i] = k == K::Advance ? bars[i].advance : bars[i].decline;
            }
            break;
        case K::BuyVol: case K::SellVol: case K::IsBuyOrder: {
            const auto& ex = r.History()->get_ex_data();
            for (int i = 0; i < n; ++i) {
                // There may be fewer extended records than bars; a bar without one counts as not
                // bought.
                bool buy = i < static_cast<int>(ex.size()) && ex[i].active_buy != 0;
                // With no extended records at all, SELLVOL is 0. With some, a bar past the last
                // record gives its whole volume to SELLVOL.
                o[i] = k == K::IsBuyOrder ? (buy ? 1.0f : 0.0f)
                     : k == K::BuyVol ? (buy ? bars[i].volume : 0.0f) : (ex.empty() || buy ? 0.0f : bars[i].volume);
            }
            break;
        }
        case K::IsUp: fill([](const tagSTKDATA& b, int) { return b.close > b.open ? 1.0f : 0.0f; }); break;
        case K::IsDown: fill([](const tagSTKDATA& b, int) { return b.close < b.open ? 1.0f : 0.0f; }); break;
        // The tolerance overlaps the exact tests of ISUP and ISDOWN: a close 0.00005 above the
        // open is both up and equal.
        case K::IsEqual: fill([](const tagSTKDATA& b, int) { return std::fabs(b.close - b.open) < 0.0001f ? 1.0f : 0.0f; }); break;
        case K::Tr:  // from bar 1; fewer than 2 bars: none
            if (n < 2) { begin = -1; break; }
            for (int i = 1; i < n; ++i) {
                float pc = bars[i - 1].close;
                // A gap counts towards the range: high 10.5, low 10.2 and previous close 10.0 give
                // the largest of 0.3, 0.5 and -0.2, which is 0.5. Bar 0 has no previous close,
                // hence the start at bar 1.
                o[i] = std::max({bars[i].high - bars[i].low, bars[i].high - pc, pc - bars[i].low});
            }
            begin = 1;
            break;
        case K::BarPos: fill([](const tagSTKDATA&, int i) { return static_cast<float>(i + 1); }); break;
        // The last bar is tested first, so a single bar gives 2 and not 1.
        case K::BarStatus: fill([n](const tagSTKDATA&, int i) { return i == n - 1 ? 2.0f : i == 0 ? 1.0f : 0.0f; }); break;
        case K::IsLastBar: fill([n](const tagSTKDATA&, int i) { return i == n - 1 ? 1.0f : 0.0f; }); break;
        case K::Year: case K::Month: case K::Day: case K::WeekDay: case K::Hour: case K::Minute: case K::Date:
        case K::Time: {
            int period = r.Period();
            fill([k, period](const tagSTKDATA& b, int) { return calendarField(k, b.time, period); });
            break;
        }
        // The shift of eight hours makes days change at midnight UTC+8, whatever the local zone
        // is.
        case K::Days1970: fill([](const tagSTKDATA& b, int) { return static_cast<float>((b.time + 28800) / 86400); }); break;
        // Seconds since midnight at UTC+8: a bar at 14:35 there gives 52500, the same as
        // TIMETOT0(143500).
        case K::Time0: fill([](const tagSTKDATA& b, int) { return static_cast<float>((b.time + 28800) % 86400); }); break;
        default: begin = -1; break;
    }
    out->m_nBegin = begin;
    resultSeries(r, argc, out);
}

// INDEXO .. INDEXDEC: the main index's bars aligned to the run's bars.
void marketIndex(CFncRunner& r, int id, int argc) {
    K k = members()(id);
    int begin = -1;
    // begin is filled in by the call and is meaningful only together with the returned bars.
    CStkHisData* bars = r.MainIndexBars(&begin);
    CDataArray* out = r.Temp();
    if (!bars || begin < 0) { resultNone(r, argc); return; }
    // The field number is the distance from IndexO: 0 for INDEXO up to 7 for INDEXDEC. These
    // enumerators must stay adjacent and in this order.
    int field = static_cast<int>(k) - static_cast<int>(K::IndexO);
    CFncRunner::CopyBarField(out->m_pData, *bars, field, r.BarCount());
    out->m_nBegin = begin;
    resultSeries(r, argc, out);
}

// BIDPRICE(N) .. ASKVOL(N): level trunc(N + 0.1) - 1 in 0..2; no extended
// records: no values; fewer records than bars are never read past.
void marketBook(CFncRunner& r, int id, int argc) {
    K k = members()(id);
    int level = std::clamp(static_cast<int>(r.Arg(argc, 0).fValue + 0.1f) - 1, 0, 2);
    CStkHisData* h = r.History();
    if (!h || h->get_ex_data().empty()) { resultNone(r, argc); return; }
    const auto& ex = h->get_ex_data();
    CDataArray* out = r.Temp();
    int n = r.BarCount();
    for (int i = 0; i < n; ++i) {
        // Bars past the last extended record get 0 and still count as valid.
        if (i >= static_cast<int>(ex.size())) { out->m_pData[i] = 0; continue; }
        const tagSTKDATAEx& e = ex[i];
        out->m_pData[i] = k == K::BidPrice ? e.bid_price[level] : k == K::BidVol ? e.bid_volume[level]
                        : k == K::AskPrice ? e.ask_price[level] : e.ask_volume[level];
    }
    out->m_nBegin = 0;
    resultSeries(r, argc, out);
}

// DYNAINFO(N), FINANCE(N), DYNAINFO2(N, CODE), FINANCE2(N, CODE): numbers.
void marketQuote(CFncRunner& r, int id, int argc) {
    K k = members()(id);
    tagSTACKITEM& en = r.Arg(argc, 0);
    if (k == K::DynaInfo || k == K::Finance) {
        // This form rounds to the nearest field, while the two-argument form below adds 0.1 and
        // truncates: 7.6 means field 8 here and field 7 there.
        int field = static_cast<int>(std::lround(en.fValue));
        CStk* s = r.Stock();
        resultNumber(r, argc, k == K::DynaInfo ? dynaValue(s, field) : (s ? s->GetFinData(field) : 0.0f));
        return;
    }
    tagSTACKITEM& ec = r.Arg(argc, 1);
    // Arguments of the wrong type give the number 0, not an empty result.
    if (!isNumber(en) || !isString(ec)) { resultNumber(r, argc, 0); return; }
    std::wstring code = ec.strValue;
    while (!code.empty() && std::iswspace(code.back())) code.pop_back();
    while (!code.empty() && std::iswspace(code.front())) code.erase(code.begin());
    // A code that is blank after trimming means the run's own stock; a code that finds no stock
    // gives 0.
    CStk* s = code.empty() ? r.Stock() : r.FindStockByCode(code);
    int field = truncated(en.fValue + 0.1f);
    float v = !s ? 0.0f : k == K::DynaInfo2 ? dynaValue(s, field) : s->GetFinData(field);
    resultNumber(r, argc, v);
}

// One-argument conversions: a number (rounded) gives a number; a series
// (each value + 0.3, truncated) a series from its first valid bar.
void marketConvert(CFncRunner& r, int id, int argc) {
    K k = members()(id);
    tagSTACKITEM& a = r.Arg(argc, 0);
    if (isString(a)) { resultNone(r, argc); return; }
    if (isNumber(a)) { resultNumber(r, argc, convert(k, std::lround(a.fValue), r.Stock())); return; }
    // SYSPARAM accepts only a number; the other conversions also take a series.
    if (k == K::SysParam) { resultNone(r, argc); return; }
    const CDataArray* x = a.pData;
    if (!hasValues(x)) { resultNone(r, argc); return; }
    CDataArray* out = r.Temp();
    for (int i = x->m_nBegin; i < r.BarCount(); ++i)
        out->m_pData[i] = convert(k, truncatedLong(x->m_pData[i] + 0.3f), r.Stock());
    out->m_nBegin = x->m_nBegin;
    resultSeries(r, argc, out);
}

// DATEDIFF(D1, D2): days from D1 to D2 (local midnights).
void dateDiff(CFncRunner& r, int, int argc) {
    tagSTACKITEM& a = r.Arg(argc, 0);
    tagSTACKITEM& b = r.Arg(argc, 1);
    // Positive when the second date is later: from 1240228 to 1240301 is 2 days, because 2024 has
    // a 29 February.
    auto days = [](long d1, long d2) { return static_cast<float>((midnight(d2) - midnight(d1)) / 86400); };
    if (isNumber(a) && isNumber(b)) {
        resultNumber(r, argc, days(truncatedLong(a.fValue + 0.2f), truncatedLong(b.fValue + 0.2f)));
        return;
    }
    if (isString(a) || isString(b)) { resultNone(r, argc); return; }
    const CDataArray* x = asSeries(r, a);
    const CDataArray* y = asSeries(r, b);
    // Both dates are needed, so the result starts where the later of the two series starts.
    int s = laterBegin(x, y);
    if (s < 0) { resultNone(r, argc); return; }
    CDataArray* out = r.Temp();
    for (int i = s; i < r.BarCount(); ++i)
        out->m_pData[i] = days(truncatedLong(x->m_pData[i] + 0.1f), truncatedLong(y->m_pData[i] + 0.1f));
    out->m_nBegin = s;
    resultSeries(r, argc, out);
}

// Reads a date and time from text; 0 when it cannot be read.
int64_t parseDateTime(const std::wstring& input) {
    std::wstring t = input;
    while (!t.empty() && std::iswspace(t.back())) t.pop_back();
    size_t p = 0;
    while (p < t.size() && std::iswspace(t[p])) ++p;
    t = t.substr(p);
    // Eight characters are the least accepted, as in 20240315 or 2024-3-5.
    if (t.size() < 8) return 0;
    size_t pos = 0;
    auto skipToDigit = [&] { while (pos < t.size() && !std::iswdigit(t[pos])) ++pos; };
    // Reads one number at pos. If a separator follows within lo..hi characters the number ends
    // there, otherwise exactly width characters are taken. Thus 2024-3-5 is split at its dashes
    // and 20240315 into 4, 2 and 2 digits. A piece that is empty or holds a non-digit gives -1.
    auto field = [&](const std::wstring& seps, size_t lo, size_t hi, size_t width) -> long {
        size_t end = t.find_first_of(seps, pos);
        size_t len = (end != std::wstring::npos && end - pos >= lo && end - pos <= hi) ? end - pos : width;
        std::wstring piece = t.substr(pos, len);
        pos += len;
        for (wchar_t c : piece)
            if (!std::iswdigit(c)) return -1;
        return piece.empty() ? -1 : std::wcstol(piece.c_str(), nullptr, 10);
    };
    skipToDigit();
    long year = field(L"- \\/,", 2, 4, 4);
    if (year < 0) return 0;
    // Two-digit years up to 50 fall in the 2000s and the rest in the 1900s: 24 is 2024 and 99 is
    // 1999.
    if (year < 100) year += year <= 50 ? 2000 : 1900;
    if (year < 1900) return 0;
    skipToDigit();
    long month = field(L"- \\/,", 1, 2, 2);
    if (month < 1 || month > 12) return 0;
    skipToDigit();
    long day = field(L"- \\/,", 1, 2, 2);
    if (day < 1 || day > 31) return 0;
    long hms[3] = {0, 0, 0};
    for (long& f : hms) {
        skipToDigit();
        // The time may stop early; parts that are not given stay 0, so 10:30 means 10:30:00.
        if (pos >= t.size()) break;
        f = field(L":- \\/,", 1, 2, 2);
        if (f < 0) return 0;
    }
    if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59) return 0;
    std::tm tm{};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hms[0]);
    tm.tm_min = static_cast<int>(hms[1]);
    tm.tm_sec = static_cast<int>(hms[2]);
    // Lets mktime decide whether daylight saving applies, unlike midnight, which fixes standard
    // time.
    tm.tm_isdst = -1;
    std::time_t v = std::mktime(&tm);
    // mktime carries impossible days into the next month: 31 February 2024 becomes 2 March. The
    // changed day exposes such input, which the range check of 1 to 31 lets through.
    if (v == -1 || tm.tm_mday != day) return 0;
    return static_cast<int64_t>(v);
}

// FINDINDEXBYTIME('10:30'): 1 + the bar of that time today, 0 without history.
void findIndexByTime(CFncRunner& r, int, int argc) {
    tagSTACKITEM& a = r.Arg(argc, 0);
    if (!isString(a) || !r.History()) { resultNumber(r, argc, 0); return; }
    std::wstring text;
    // Line breaks inside the text are dropped before it is joined to the date.
    for (wchar_t c : a.strValue)
        if (c != L'\r' && c != L'\n') text.push_back(c);
    std::tm tm{};
    localTime(static_cast<int64_t>(std::time(nullptr)), tm);
    wchar_t today[16];
    // Zero padding keeps the date at eight digits, which parseDateTime splits by width. The time
    // follows directly: on 15 March 2024 the joined text is 2024031510:30, and the colon ends the
    // hour.
    std::swprintf(today, 16, L"%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    int64_t t = parseDateTime(std::wstring(today) + text);
    if (t == 0) { resultNumber(r, argc, 0); return; }
    int index = r.History()->SearchIndexByTime(t, 1, 0, -1);
    // Positions count from 1, so a search result of -1 turns into 0.
    resultNumber(r, argc, static_cast<float>(index + 1));
}

// COLORRGB(R, G, B): B * 65536 + G * 256 + R of the low 8 bits of each.
void colorRgb(CFncRunner& r, int, int argc) {
    // A series argument contributes a single value through lastValue. Only the low 8 bits count,
    // so 256 becomes 0 and 300 becomes 44.
    auto part = [&](int i) { return static_cast<long>(lastValue(r.Arg(argc, i))) & 0xFF; };
    // 255, 128, 0 gives 0 + 32768 + 255 = 33023. The largest result, 16777215, is still exact in a
    // float.
    resultNumber(r, argc, static_cast<float>(part(2) * 65536 + part(1) * 256 + part(0)));
}

}  // namespace quantcore::runtime
