// The half of the interpreter that leaves the current formula: built-in
// dispatch, references to other formulas, periods and commodities, the data
// sets DATA2..DATA10 and functions of external formula libraries.
#include <algorithm>
#include <bit>
#include <cstring>
#include <cwctype>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/system/system.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/exchange_mgr.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/language/formula_lookup.h"
#include "quantcore/language/function_table.h"
#include "quantcore/language/runtime/builtins.h"
#include "quantcore/language/runtime/reference_memo.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_text.h"

using namespace quantcore;

namespace {

// Formulas being run on this thread, outermost first: a reference to one of
// them would never end, so it fails with RUN_NO_FORMULA. The depth bound
// also stops chains that differ only in their kinds.
constexpr int kMaxReferenceDepth = 16;
// A name is on this list only while a formula it references runs, so the formula executing now is
// not on it; RunReferencedFormula compares with that one separately.
thread_local std::vector<std::wstring> t_running;

// Midnight of 1 January 3001 in local time, given to the history reads as their end time so that
// no present-day bar is cut off by its date.
int64_t farFuture() {
    std::tm tm{};
    tm.tm_year = 3001 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Gives a period code its place in the table so that two periods can be compared with <: 11 ranks
// 0, 6 ranks 1, 1 ranks 6 and 5 ranks 10. The numeric codes themselves are not in this order. An
// unlisted code gives -1, which AlignPeriod handles apart.
int periodRank(int period) {
    static const int order[] = {11, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5};
    for (int i = 0; i < 11; ++i)
        if (order[i] == period) return i;
    return -1;
}

// The history of another commodity (or period) that a run reads. Inside a
// streamed run (CStkData::PrivateReads on this thread) it is a copy of the
// run's own in `own`: the cache's history of that stock may be another lane's
// or worker's streamed one, taken back and refilled while this run reads it,
// and a fetched one stored there would stay behind when that stock's turn
// comes. The copy holds exactly what prepare_hisdata would have stored.
CStkHisData* historyForRead(unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int count,
                            std::unique_ptr<CStkHisData>& own) {
    CStkData& cache = CStkData::instance();
    if (!CStkData::PrivateReads::active()) {
        cache.prepare_hisdata(id, period, mode, farFuture(), count, true);
        // The cache keeps ownership on this path and `own` stays empty, so the caller must not
        // delete the result.
        return cache.get_hisdata(id, period);
    }
    if (cache.server()) {
        // Histories are delivered, not fetched: a copy of a held one that is
        // no streamed run's, or a request to the host.
        own = cache.copy_hisdata(id, period);
        // The request brings nothing back to this call: `own` is still empty, null is returned,
        // and the caller carries on without bars.
        if (!own) CKDataMgr::instance().notify_fetch_k_data(id, period, mode, farFuture(), count);
    } else {
        auto data = CKDataMgr::instance().get_k_data(id, period, mode, farFuture(), count, true);
        // A fetch that finds nothing becomes an empty history rather than null, which is why
        // callers test the bar count as well as the pointer.
        own = std::make_unique<CStkHisData>(id, data ? *data : stKchartFetchData{}, period, mode);
    }
    return own.get();
}

std::wstring upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

}  // namespace

namespace quantcore::runtime {

// Recurrence lanes keep this list per lane (recurrence_lanes.cpp).
void swap_running_formulas(std::vector<std::wstring>& other) {
    // A swap undoes itself: run_in_lanes calls this before and after each switch, so the lane
    // finds its own names while it runs and the scheduler gets its list back.
    t_running.swap(other);
}

}  // namespace quantcore::runtime

void CFncRunner::CallFunction(int id) {
    int row = findFunctionById(id);
    if (row < 0) { SetError(RUN_BAD_CODE); return; }
    int argc = functionRow(row).nParamCount;
    // The depth is tested before dispatch, so a built-in can count on finding its argc arguments
    // on the stack.
    if (argc < 0 || argc > 7 || Depth() < argc) { SetError(RUN_BAD_CODE); return; }
    runtime::Builtin fn = runtime::findBuiltin(id);
    if (!fn) {
        // A function of the table this library does not compute: no values.
        runtime::resultNone(*this, argc);
        return;
    }
    // The recurrence families, MAX, MIN and ABS decide themselves whether to defer; every
    // other built-in reads and may write its arguments' series now.
    if (fn != runtime::window && fn != runtime::smaTma && fn != runtime::mathOne && fn != runtime::mathTwo)
        ForceArguments(argc);
    fn(*this, id, argc);
}

void CFncRunner::AddRefCommodity(unsigned id, int period) {
    std::pair<unsigned, int> p{id, period};
    if (std::find(m_refCommodity.begin(), m_refCommodity.end(), p) == m_refCommodity.end()) m_refCommodity.push_back(p);
}

// Tries the whole text as a code first, and only then splits off a two-letter exchange label:
// "SH600000" becomes exchange "SH" and code "600000". Text of one or two characters is not split.
// Null means that neither reading matched.
CStk* CFncRunner::FindStockByCode(const std::wstring& code) const {
    CStkData& cache = CStkData::instance();
    const CCommodityMgr& table = CCommodityMgr::instance();
    std::string narrow = wstring2string(code);
    if (unsigned id = table.get_commodity_id(narrow)) return cache.get_stock_by_id(static_cast<int>(id));
    // A market label in front ("SH600000"): the code of that exchange.
    if (narrow.size() > 2) {
        if (unsigned short exchange = exchange_mgr::instance().get_exchange_id(narrow.substr(0, 2)))
            if (unsigned id = table.get_commodity_id(exchange, narrow.substr(2)))
                return cache.get_stock_by_id(static_cast<int>(id));
    }
    return nullptr;
}

void CFncRunner::CopyBarField(float* out, const CStkHisData& bars, int field, int count) {
    const auto& b = bars.get_data();
    // A history shorter than count leaves the rest of out untouched, so callers that need every
    // bar filled pass bars already brought to the run's length, as GetAlignedBars does.
    int n = std::min<int>(count, static_cast<int>(b.size()));
    for (int i = 0; i < n; ++i) {
        switch (field) {
            case 0: out[i] = b[i].open; break;
            case 1: out[i] = b[i].high; break;
            case 2: out[i] = b[i].low; break;
            case 3: out[i] = b[i].close; break;
            case 4: out[i] = b[i].volume; break;
            case 5: out[i] = b[i].amount; break;
            case 6: out[i] = b[i].advance; break;
            case 7: out[i] = b[i].decline; break;
            default: return;
        }
    }
}

// Builds a history that lines up with the run's bars index by index, by merging the two time
// lists. With run times 1, 2, 3, 5 and other times 2, 3, 4 the result holds the other's bars 2, 2,
// 3, 4: a run bar without a match takes the next later bar, and the tail repeats the last one. The
// caller owns the returned object. On null, *begin is left as it was, so callers set it to -1
// beforehand.
CStkHisData* CFncRunner::GetAlignedBars(CStk* stock, int* begin) {
    if (!stock || !m_pHisData) return nullptr;
    auto period = static_cast<eTimePeriod_T>(Period());
    std::unique_ptr<CStkHisData> own;
    const CStkHisData* other = historyForRead(stock->getStockId(), period, DIVIDED_FORWARD, m_nBarCount, own);
    if (!other || other->get_hisdata_count() == 0) return nullptr;
    auto* out = new CStkHisData(period, DIVIDED_FORWARD);
    const auto& run = m_pHisData->get_data();
    const auto& oth = other->get_data();
    size_t i = 0, k = 0;
    while (i < run.size() && k < oth.size()) {
        int c = compare_period_time(run[i].time, oth[k].time, period);
        if (c < 0) { out->bars().push_back(oth[k]); ++i; }
        else if (c == 0) { out->bars().push_back(oth[k]); ++i; ++k; }
        else ++k;
    }
    while (out->get_hisdata_count() < m_nBarCount) out->bars().push_back(oth.back());
    if (begin) *begin = 0;
    return out;
}

CStkHisData* CFncRunner::MainIndexBars(int* begin) {
    if (!m_mainIndexMade) {
        // Set before the attempt, so a missing index is remembered as well: later calls return
        // null without reading the history again. The runner keeps the bars; callers only borrow
        // them.
        m_mainIndexMade = true;
        m_mainIndex.reset();
        m_mainIndexBegin = -1;
        CStk* index = m_pStock ? CStkData::instance().get_stock_by_id(static_cast<int>(m_pStock->get_main_index_id()))
                               : nullptr;
        if (index) m_mainIndex.reset(GetAlignedBars(index, &m_mainIndexBegin));
    }
    if (begin) *begin = m_mainIndexBegin;
    return m_mainIndex.get();
}

// Routes a call by b3: below 64 a reference to another formula, 64 a field of another commodity,
// 128 a function of an external library. b0 picks the pair of names; an index beyond the list
// gives two empty names. Except for the RET form, which pushes its own series, the result is left
// in the runner's temporary series and pushed at the end.
void CFncRunner::DoCall(const tagCODE& item) {
    CDataArray* temp = Temp();
    uint8_t b0 = item.Byte(0), b1 = item.Byte(1), b2 = item.Byte(2), b3 = item.Byte(3);
    const auto& refs = m_pFormula->m_vecReference;
    std::wstring first = b0 < refs.size() ? refs[b0].first : std::wstring();
    std::wstring second = b0 < refs.size() ? refs[b0].second : std::wstring();
    if (b3 < 64) {
        // Bits 1 and 2 hold the formula kind and bit 0 asks for the previous bar's value. b3 = 3
        // gives kind 1 with the previous bar; a kind of 3 is treated as 0.
        int kind = (b3 >> 1) & 3;
        RunReferencedFormula(b1, L"", first, second, L"", kind == 1 ? 1 : kind == 2 ? 2 : 0, b2, (b3 & 1) != 0);
    } else if (b3 == 64) {
        CStk* stock = FindStockByCode(first);
        if (!stock) { SetError(RUN_NO_COMMODITY); return; }
        // Field 6 comes from the stock itself here, so no history is read, no reference is
        // recorded, and case 6 of CopyBarField is not reached from this path.
        if (b1 == 6) {
            temp->CopyFrom(stock->GetLtg(1), temp->m_nTag);
            temp->m_nBegin = m_nBarCount > 0 ? 0 : -1;
        } else {
            AddRefCommodity(stock->getStockId(), Period());
            int begin = -1;
            std::unique_ptr<CStkHisData> bars(GetAlignedBars(stock, &begin));
            if (bars && b1 <= 7) {
                CopyBarField(temp->m_pData, *bars, b1, m_nBarCount);
                temp->m_nBegin = 0;
            }
        }
    } else if (b3 == 128) {
        // RET0 to RET7 read the extra result series of this runner, for example RET3 pushes
        // m_extResult[3]. CallExtension resets all of them before each library call, so they must
        // be read before the next one.
        if (upper(second.substr(0, 3)) == L"RET") {
            std::wstring rest = second.substr(3);
            if (!rest.empty()) {
                long n = std::wcstol(rest.c_str(), nullptr, 10);
                if (n >= 0 && n <= 7) PushSeries(&m_extResult[n]);
            }
            return;
        }
        CallExtension(first, second, b2, temp);
    }
    // Also reached when a referenced formula gave no line: its m_nBegin is then -1, and a series
    // without values is pushed.
    PushSeries(m_pTemp.get());
}

// Only a runner that was handed no memo makes one. RunReferencedFormula sets m_memo in each nested
// runner before running it, so a whole tree of references shares the outermost runner's memo.
quantcore::runtime::ReferenceMemo& CFncRunner::Memo() {
    if (!m_memo) {
        m_ownMemo = std::make_unique<runtime::ReferenceMemo>();
        m_memo = m_ownMemo.get();
    }
    return *m_memo;
}

void CFncRunner::DropOwnMemo() {
    // A nested runner has a borrowed m_memo and an empty m_ownMemo, so the two differ and the
    // shared memo survives the end of its run.
    if (m_memo != m_ownMemo.get()) return;  // the asking runner's
    m_ownMemo.reset();
    m_memo = nullptr;
}

// Looks for a kept run first; failing that, it finds the formula, chooses the bars, runs a nested
// runner over them and stores the run in the memo. Both ways end in TakeReferencedLine, which puts
// the wanted line in the temporary series. Most failures set an error, but missing bars do not:
// the series then just has no values.
void CFncRunner::RunReferencedFormula(int period, const std::wstring& stockCode, const std::wstring& formulaName,
                                      const std::wstring& lineName, const std::wstring& paramText, int formulaKind,
                                      int argCount, bool previousBar) {
    CDataArray* temp = Temp();
    temp->m_nBegin = -1;
    // The current formula is not on t_running yet, so a direct reference to itself has to be
    // caught here.
    if (formulaName == m_pFormula->m_strName && formulaKind == m_nFormulaType) { SetError(RUN_NO_FORMULA); return; }
    const std::wstring& want = lineName.empty() ? formulaName : lineName;
    int own = Period();
    int p = period >= 1 && period <= 11 ? period : own;

    // The same run asked for before in this evaluation: its lines as they are.
    std::optional<runtime::ReferenceKey> key;
    // With too few arguments no key can be made. Such a call either fails in a check below or
    // reaches the stack check there, which reports RUN_BAD_CODE, so the store at the end can rely
    // on the key.
    if (Depth() >= argCount) {
        key.emplace();
        key->formula = upper(formulaName);
        key->stockCode = stockCode;
        key->period = p;
        key->stock = m_pStock;
        key->bars = m_pHisData;
        key->barCount = m_nBarCount;
        key->depth = static_cast<int>(t_running.size());
        key->paramText = paramText;
        for (int i = 0; i < argCount; ++i) key->args.push_back(std::bit_cast<std::uint32_t>(Arg(argCount, i).fValue));
        auto kept = Memo().runs.find(*key);
        if (kept != Memo().runs.end()) {
            const runtime::ReferenceRun& run = kept->second;
            // The key holds only the number of running formulas, not their names. A run kept from
            // one branch can therefore be asked for in another branch of equal depth where its
            // formula is already running, so the cycle check is repeated.
            if (std::find(t_running.begin(), t_running.end(), run.name) != t_running.end()) {
                SetError(RUN_NO_FORMULA);
                return;
            }
            // The asking runner may differ from the one that made the run, and each has its own
            // list of referenced commodities, so a kept run must be recorded again.
            if (run.align) AddRefCommodity(run.stockId, p);
            Pop(argCount);
            TakeReferencedLine(run, want, previousBar);
            return;
        }
    }

    const CFormula* found = findReferencedFormula(upper(formulaName));
    if (!found) { SetError(RUN_NO_FORMULA); return; }
    if (static_cast<int>(t_running.size()) >= kMaxReferenceDepth ||
        std::find(t_running.begin(), t_running.end(), found->m_strName) != t_running.end()) {
        SetError(RUN_NO_FORMULA);
        return;
    }
    CStk* stock = m_pStock;
    if (!stockCode.empty()) {
        stock = stockCode.size() >= 2 ? FindStockByCode(stockCode) : nullptr;
        if (!stock) { SetError(RUN_NO_COMMODITY); return; }
    }
    runtime::ReferenceRun run;
    run.bars = m_pHisData;
    // Values computed on other bars do not match this run's bars by index; align makes
    // TakeReferencedLine match them by time.
    if (stock != m_pStock || p != own) {
        run.align = true;
        run.stockId = stock ? stock->getStockId() : 0;
        // The other history is read in the price adjustment mode of this run's bars, so that the
        // prices of both are on the same footing.
        eDividedInfo_T mode = m_pHisData ? m_pHisData->get_divided_info() : DIVIDED_FORWARD;
        run.bars = historyForRead(run.stockId, static_cast<eTimePeriod_T>(p), mode, m_nBarCount, run.ownBars);
        AddRefCommodity(run.stockId, p);
    }
    // Arguments are taken off the stack whether or not bars are found.
    std::vector<float> args;
    if (argCount > 0) {
        if (Depth() < argCount) { SetError(RUN_BAD_CODE); return; }
        for (int i = 0; i < argCount; ++i) args.push_back(Arg(argCount, i).fValue);
        Pop(argCount);
    }
    CStkHisData* bars = run.bars;
    // Not an error: the arguments are already popped, the temporary series still has m_nBegin at
    // -1, and no run is kept.
    if (!bars || bars->get_hisdata_count() == 0 || !m_pHisData) return;

    run.name = found->m_strName;
    // The run holds its own copy of the formula, because the nested runner and the lookup of
    // output lines go on using it for as long as the memo keeps the run. Moving the run into the
    // map moves only the owning pointers, so the addresses given to the runner stay valid.
    run.record.reset(found->clone());
    if (!run.record) { SetError(RUN_NO_FORMULA); return; }
    run.runner = std::make_unique<CFncRunner>();
    CFncRunner* nested = run.runner.get();
    nested->m_memo = &Memo();
    nested->SetStock(stock);
    nested->SetFormula(run.record.get());
    nested->SetHisData(bars);
    if (!args.empty()) nested->SetParamValues(static_cast<int>(args.size()), args.data());
    // Splits at commas: "5,10" gives 5 and 10. Empty pieces count as 0, so "5," gives 5 and 0.
    // These values are set after the stack arguments.
    if (!paramText.empty()) {
        std::vector<float> values;
        size_t from = 0;
        while (from <= paramText.size()) {
            size_t comma = paramText.find(L',', from);
            std::wstring piece = paramText.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from);
            values.push_back(static_cast<float>(std::wcstod(piece.c_str(), nullptr)));
            if (comma == std::wstring::npos) break;
            from = comma + 1;
        }
        nested->SetParamValues(static_cast<int>(values.size()), values.data());
    }
    // The asking formula is pushed, not the one about to run, so that a reference further down
    // that leads back to it is refused. The pop must follow directly after the run, since the
    // list's size is also the depth in the memo key.
    t_running.push_back(m_pFormula->m_strName);
    int error = nested->Run();
    t_running.pop_back();
    // A failed run fails the whole evaluation: nothing of it is kept.
    if (error) { SetError(error); return; }
    // The arguments were on the stack: the key was made.
    TakeReferencedLine(Memo().runs.emplace(std::move(*key), std::move(run)).first->second, want, previousBar);
}

// Copies one output line of a finished run into the temporary series without changing the run,
// which may be asked for again. Names are compared without regard to case and the first match
// decides: if it is a drawing or has no values, the result stays empty and later lines are not
// tried.
void CFncRunner::TakeReferencedLine(const runtime::ReferenceRun& run, const std::wstring& want, bool previousBar) {
    CDataArray* temp = Temp();
    temp->m_nBegin = -1;
    const CFncRunner& nested = *run.runner;
    const auto& lines = run.record->m_vecOutput;
    // Output lines and results are paired by index, so only indexes present in both are looked at.
    int n = std::min<int>(static_cast<int>(lines.size()), nested.m_nResultCount);
    for (int i = 0; i < n; ++i) {
        if (upper(lines[i]->m_strName) != upper(want)) continue;
        CFormulaResultItem* item = nested.m_pResults[i].get();
        if (item->m_bDraw || !hasValuesOf(item->m_pData)) return;
        if (run.align) {
            AlignPeriod(*item->m_pData, *run.bars, *m_pHisData, Period(), previousBar, *temp);
        } else {
            temp->CopyFrom(item->m_pData);
            // On the same bars the values match index by index and need no alignment.
            temp->SetSize(m_nBarCount, item->m_pData->m_nBegin);
            if (previousBar) {
                // Shifts the line one bar later. With 5 bars and a first value at 2, the values of
                // bars 2 and 3 move to 3 and 4 and the line begins at 3; a line that begins on the
                // last bar has nothing left.
                int b = temp->m_nBegin + 1;
                if (b >= m_nBarCount) temp->m_nBegin = -1;
                else {
                    std::memmove(temp->m_pData + b, temp->m_pData + b - 1, sizeof(float) * (m_nBarCount - b));
                    temp->m_nBegin = b;
                }
            }
        }
        return;
    }
}

bool CFncRunner::hasValuesOf(const CDataArray* s) { return runtime::hasValues(s); }

// Spreads values that belong to the bars of `other` over the bars of `own` by time, one output per
// own bar. A finer source gives its latest value up to each own bar; an equal or coarser one gives
// the bar that covers it. The early returns leave out without values, because its begin is set to
// -1 first.
void CFncRunner::AlignPeriod(const CDataArray& values, const CStkHisData& other, const CStkHisData& own,
                             int runPeriod, bool previousBar, CDataArray& out) {
    const auto& O = other.get_data();
    const auto& C = own.get_data();
    int count = static_cast<int>(C.size());
    int size = std::min<int>(values.m_nSize, static_cast<int>(O.size()));
    out.SetSize(count, -1);
    int v = values.m_nBegin;
    if (v < 0 || v >= size || count == 0) return;
    // A working copy, because the shift for the previous bar must not alter the kept run's values.
    std::vector<float> V(values.m_pData, values.m_pData + size);
    // The shift is by one bar of the other history, not of this run: a daily run that references
    // weekly bars gets last week's value.
    if (previousBar) {
        ++v;
        if (v >= size) return;
        std::memmove(V.data() + v, V.data() + v - 1, sizeof(float) * (size - v));
    }
    int op = other.get_data_type();
    int ro = periodRank(op), rc = periodRank(runPeriod);
    // 1 when the other period ranks before the run's, 0 when they are equal, -1 when it ranks
    // after. A run period missing from the ranking counts as equal only to itself.
    int r = (rc < 0) ? (op == runPeriod ? 0 : -1) : (ro < rc ? 1 : ro > rc ? -1 : 0);
    int j0 = own.SearchIndexByTime(O[v].time, r <= 0 ? 1 : 0, 0, runPeriod);
    if ((op == 6 || (op == 1 && runPeriod == 1)) && j0 >= 0 && j0 <= count - 2 &&
        compare_period_time(O[v].time, C[j0].time, 1) > 0)
        ++j0;
    // j0 is the first own bar to receive a value; a search that finds none starts at bar 0.
    if (j0 < 0) j0 = 0;
    if (j0 >= count) return;
    float* dst = out.m_pData;
    if (r > 0) {
        // For run periods 6 to 10 a source time in the same clock minute counts as after once it
        // reaches the own bar's time: against 600, both 600 and 659 are after, 599 is not.
        auto after = [&](int64_t to, int64_t tc) {
            if (compare_period_time(to, tc, runPeriod) > 0) return true;
            return runPeriod >= 6 && runPeriod <= 10 && to / 60 == tc / 60 && to >= tc;
        };
        // k only moves forward, so both histories are walked once. With source times 1, 2, 3, 4
        // and own times 2, 4, where equal times are not after, the own bars get the second and
        // fourth values. Until a source bar qualifies, g is the first value.
        int k = v;
        float g = V[v];
        for (int i = j0; i < count; ++i) {
            while (k < size && !after(O[k].time, C[i].time)) g = V[k++];
            dst[i] = g;
            if (k >= size) {
                std::fill(dst + i, dst + count, g);
                break;
            }
        }
    } else {
        // Source period 1 is compared through compare_period_time; other periods compare the raw
        // times.
        auto cmp = [&](int64_t tc, int64_t to) {
            if (op == 1) return compare_period_time(tc, to, 1);
            return tc > to ? 1 : tc < to ? -1 : 0;
        };
        int k = v;
        for (int i = j0; i < count; ++i) {
            while (k < size - 1 && cmp(C[i].time, O[k].time) > 0) {
                // With equal periods a gap in the source keeps the earlier bar: for source times 1
                // and 3, own time 2 stays with bar 1. A coarser source moves on to 3, the bar that
                // the own time falls into.
                if (r == 0 && cmp(C[i].time, O[k + 1].time) < 0) break;
                ++k;
            }
            // Own bars later than the last source bar all repeat its value.
            if (k == size - 1 && cmp(C[i].time, O[k].time) > 0) {
                std::fill(dst + i, dst + count, V[size - 1]);
                break;
            }
            dst[i] = V[k];
        }
    }
    out.m_nBegin = j0;
}

void CFncRunner::DataSetField(const tagCODE& item) {
    CDataArray* temp = Temp();
    temp->m_nBegin = -1;
    uint8_t b0 = item.Byte(0), b1 = item.Byte(1);
    if (b0 > 8) return;
    if (m_data[b0].bars && m_data[b0].bars->get_hisdata_count() > 0) {
        CopyBarField(temp->m_pData, *m_data[b0].bars, b1, m_nBarCount);
        temp->m_nBegin = m_data[b0].begin >= 0 ? m_data[b0].begin : 0;
    } else if (!m_data[0].bars || m_data[0].bars->get_hisdata_count() == 0) {
        // An empty set is an error only when the first set is empty too. If the first one has
        // bars, a series without values is pushed instead.
        SetError(RUN_NO_DATASET);
        return;
    }
    PushSeries(m_pTemp.get());
}

// Finds the library and the function, hands over the arguments in m_calc and takes the first valid
// bar from the return value. Every way out pops the arguments, and a call that cannot be made
// gives a series without values rather than an error.
void CFncRunner::CallExtension(const std::wstring& library, const std::wstring& function, int argCount,
                               CDataArray* result) {
    result->m_nBegin = -1;
    auto popArgs = [&] { Pop(std::min(argCount, Depth())); };
    // Libraries are code: only the installation's own plug-ins, and never for
    // a formula that came from the cloud.
    bool safeName = !library.empty() && library.find(L'/') == std::wstring::npos &&
                    library.find(L"..") == std::wstring::npos;
    if (!safeName || m_pFormula->is_cloud() || Depth() < argCount) { popArgs(); return; }
    void* handle = nullptr;
    for (auto& [name, h] : m_libraries)
        if (name == library) handle = h;
    if (!handle) {
        std::filesystem::path path = plat::sys::programFolder() / "plugins" / (wstring2string(library) + ".so");
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) { popArgs(); return; }
        // The handle is kept by name, so later calls from this runner do not open the library
        // again.
        m_libraries.emplace_back(library, handle);
    }
    std::string f = wstring2string(function), u = wstring2string(upper(function));
    CalcFunction fn = nullptr;
    // The name is tried as written, then in upper case, then both with VAR added: Foo, FOO,
    // FooVAR, FOOVAR. The first one exported is used.
    for (const std::string& name : {f, u, f + "VAR", u + "VAR"})
        if ((fn = reinterpret_cast<CalcFunction>(dlsym(handle, name.c_str())))) break;
    if (!fn) { popArgs(); return; }
    for (CDataArray& s : m_extResult) {
        s.SetSize(m_nBarCount, 0);
        s.m_nBegin = m_nBarCount > 0 ? 0 : -1;
    }
    tagCALCPARAM& c = m_calc;
    c.pResult = result->m_pData;
    c.pArg1 = c.pArg2 = c.pArg3 = c.pArg4 = nullptr;
    c.nBegin = -1;
    c.pBars = Bars();
    c.nBarCount = m_nBarCount;
    const float** slots[4] = {&c.pArg1, &c.pArg2, &c.pArg3, &c.pArg4};
    // At most four arguments are passed. Only the first can be a whole series, with its begin in
    // c.nBegin; the others point at the single value in their stack entry. The entries must
    // therefore stay on the stack until the function has returned.
    for (int i = 0; i < std::min(argCount, 4); ++i) {
        tagSTACKITEM& e = Arg(argCount, i);
        if (i == 0 && e.nKind == kKindSeries && e.pData) {
            c.pArg1 = e.pData->m_pData;
            c.nBegin = e.pData->m_nBegin;
        } else {
            *slots[i] = &e.fValue;
        }
    }
    int32_t begin = fn(&c);
    // A begin outside the run's bars is taken as no values, so later steps do not index past the
    // series.
    result->m_nBegin = begin >= 0 && begin < m_nBarCount ? begin : -1;
    popArgs();
}
