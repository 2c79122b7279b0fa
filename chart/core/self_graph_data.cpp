/*
 * Runs a named formula over the source's bars and keeps its output lines, their shown range and
 * the highest and lowest value in it. compute_Data takes the full path: it finds the formula,
 * collects bars, lets the engine hand lines back through cal_excute_result, then adjusts those
 * lines before calc_ValueRange measures them and the signals go out. on_SourceChanged takes that
 * path or, for changes of values or range alone, measures the existing lines again. The change
 * count stored by compute_Data lets is_Current tell whether another run is needed. CKinkoHyo_Data
 * shares the run and range steps but builds its bars from another series.
 */
#include "self_graph_data.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "chart_data_api.h"
#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "k_data.h"
#include "pro_sticks_data.h"
#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/language/compile_errors.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/draw_item.h"
#include "quantcore/language/result_item.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"

namespace {

// The extremes of an array between two bars; false when none is valid.
bool arrayRange(const CDataArray* a, int first, int last, float& lo, float& hi) {
    // Both limits hold the empty value whenever the result is false, so a caller has to test the
    // result before using them.
    lo = hi = kEmptyFloat;
    if (a == nullptr || a->m_nBegin < 0 || a->m_pData == nullptr) return false;
    // The asked span is cut to the bars that have values: with m_nBegin 9 and size 15, bars 0 to
    // 20 become 9 to 14. The span 0 to -1 left by reset_Data makes the loop run zero times and the
    // result false.
    const int from = std::max(a->m_nBegin, first);
    const int to = std::min(last, a->m_nSize - 1);
    // The empty value (DRAWNULL, a bar without a figure) is no value: it
    // neither stretches the range nor makes one.
    bool seen = false;
    for (int i = from; i <= to; ++i) {
        const float v = a->m_pData[i];
        if (std::isnan(v) || is_EmptyFloat(v)) continue;
        lo = seen ? std::min(lo, v) : v;
        hi = seen ? std::max(hi, v) : v;
        seen = true;
    }
    return seen;
}

}  // namespace

// The slot calls the virtual on_SourceChanged, so a derived class receives the signal in its own
// override. With follow_data false nothing is connected here, which leaves source_connection_ free
// for a derived class to fill.
CSelfGraph_Data::CSelfGraph_Data(plat::Window* host, CGraphBasicData* source, bool follow_data,
                                 TimeShareSourceHooks minutes)
    : CGraphBasicData(host), source_(source), minutes_(std::move(minutes)) {
    if (source_ != nullptr && follow_data)
        source_connection_ = source_->connect_DataSignal([this](int code) { on_SourceChanged(code); });
}

// The slot captures this, so the connection must end with the object; this also covers a
// connection a derived constructor stored.
CSelfGraph_Data::~CSelfGraph_Data() { source_connection_.disconnect(); }

int CSelfGraph_Data::get_CursorPos() const { return source_ ? source_->get_CursorPos() : -1; }
bool CSelfGraph_Data::is_AtEnd() { return source_ ? source_->is_AtEnd() : true; }
bool CSelfGraph_Data::is_AtBegin() const { return source_ ? source_->is_AtBegin() : true; }
stDividedInfo_T CSelfGraph_Data::get_DividedInfo() const {
    return source_ ? source_->get_DividedInfo() : stDividedInfo_T{static_cast<std::int64_t>(19700101080000000LL), 0};
}

// Leaves an empty span, last before first, and empty limits, so a run that stops early shows no
// stale range.
void CSelfGraph_Data::reset_Data() {
    first_index_ = 0;
    last_index_ = -1;
    highest_ = lowest_ = kEmptyDouble;
}

void CSelfGraph_Data::get_ValueRange(double& highest, double& lowest) const {
    highest = highest_;
    lowest = lowest_;
}

int CSelfGraph_Data::get_SourceDigits() const { return source_ ? source_->get_PriceDigits() : 2; }
int CSelfGraph_Data::get_SourceVolumeUnit() const { return source_ ? source_->get_VolumeUnit() : 100; }
bool CSelfGraph_Data::is_ScaleVolume() const {
    const auto c = source_ ? source_->get_Commodity() : nullptr;
    return !(c && (c->type == 10 || c->type == 22));
}
// No source answers 1, while a source without a commodity answers 0; callers can tell the two
// apart.
int CSelfGraph_Data::get_SourceType() const {
    if (source_ == nullptr) return 1;
    const auto c = source_->get_Commodity();
    return c ? c->type : 0;
}
std::wstring CSelfGraph_Data::get_SourceCode() const { return source_ ? source_->get_StockCode() : L""; }
int CSelfGraph_Data::get_SourceShowCount() const { return source_ ? source_->get_ShowCount() : 0; }

// Called back during execute_formula. Only the pointers are copied, and nothing in this class
// deletes the items.
bool CSelfGraph_Data::cal_excute_result(int, CFormula*, const std::vector<CFormulaResultItem*>& lines) {
    lines_ = lines;
    return true;
}

// Forgetting the computed change makes is_Current false until the next run. Clearing the source's
// referenced flag and the old references lets that run request the bars of whatever goods the new
// formula refers to.
void CSelfGraph_Data::change_Formula(const std::wstring& name, const std::wstring& cloud_group) {
    name_ = name;
    cloud_group_ = cloud_group;
    computed_change_ = kNoRun;
    if (source_) source_->set_referenced_goods(false);
    clear_refered_stocks();
    reset_Data();
}

// Needs a source; both compute_Data versions check for one first. The lines are cleared up front
// because they are refilled only by the engine's callback: a run that never calls back leaves them
// empty, which the callers treat as failure.
void CSelfGraph_Data::run(CFormula* formula, const stKchartFetchData& bars) {
    lines_.clear();
    // The engine runs over goods of its own cache: the source's goods join it.
    CStkData& cache = CStkData::instance();
    if (cache.get_stock_by_id(static_cast<int>(source_->get_StockId())) == nullptr)
        if (const auto commodity = source_->get_Commodity()) cache.add_stk(*commodity);
    const auto mode = static_cast<eDividedInfo_T>(source_->get_DividedInfo().mode);
    last_error_ = execute_formula(static_cast<int>(source_->get_StockId()), formula, bars, {}, source_->get_Period(),
                                  mode);
}

void CSelfGraph_Data::take_SourceRange() {
    first_index_ = source_->get_FirstIndex();
    last_index_ = source_->get_LastIndex();
}

// True also after a failed run, with ran_well false, so a caller can avoid repeating a run that
// would fail again on unchanged bars. Without a source it is false.
bool CSelfGraph_Data::is_Current(bool& ran_well) const {
    ran_well = ran_well_;
    return source_ != nullptr && computed_change_ == source_->change_Count();
}

bool CSelfGraph_Data::compute_Data(int code) {
    reset_Data();
    ran_well_ = false;
    // Recorded before the early exits below, so a missing formula or an engine error also counts
    // as the outcome for this change of the source.
    computed_change_ = source_ != nullptr ? source_->change_Count() : kNoRun;
    if (source_ == nullptr) return false;
    CFormula* formula = find_Formula(name_, *this);
    if (formula == nullptr) return false;
    std::shared_ptr<stKchartFetchData> bars;
    if (is_TimeShareSource()) {
        if (minutes_.bars) bars = minutes_.bars(*source_);
    } else if (auto* k = dynamic_cast<CK_Data*>(source_)) {
        bars = k->get_FetchData();
    }
    // A missing minute hook, or a source that is not CK_Data, yields an empty bar set, so the run
    // below can dereference the pointer.
    if (!bars) bars = std::make_shared<stKchartFetchData>();
    run(formula, *bars);
    // The flag sits on the source and stops later runs from sending the same requests;
    // change_Formula clears it. The requests go out before the error test, since a run may fail
    // just because the other goods' bars are not there yet.
    if (!source_->referenced_goods()) {
        // Ask the data service for the other goods' bars, for the next run.
        const auto refs = get_refCommodity();
        const auto* k = dynamic_cast<const CK_Data*>(source_);
        const int history = is_TimeShareSource() || k == nullptr ? 0 : k->history_size();
        const auto& fetch = chartDataApi().fetchKchart;
        // The count is passed as a negative number covering shown and history bars: 100 shown and
        // 500 of history ask for -600.
        for (const auto& [id, period] : refs)
            if (fetch)
                fetch(id, static_cast<eTimePeriod_T>(period), source_->get_DividedInfo(), kNewestBarsTime,
                      -(source_->get_ShowCount() + history), false);
        if (!refs.empty()) source_->set_referenced_goods(true);
    }
    if (last_error_ != 0 || lines_.empty()) return false;
    if (is_TimeShareSource()) {
        take_SourceRange();
        if (lines_.front()->m_pData == nullptr) return false;
    } else {
        // Each run delivers new lines, so marks set earlier have to be written into them again; -1
        // means that none were set.
        if (first_mark_ != -1) set_MarkBars(first_mark_, second_mark_);
        take_SourceRange();
    }
    // These lines take their figures from the flow records, not from the formula, so its results
    // are wiped first. This must precede calc_ValueRange, or the range would be measured on the
    // wiped-out values.
    if (name_ == L"机构筹码") {
        for (auto* line : lines_)
            if (line->m_pData)
                for (int i = 0; i < line->m_pData->m_nSize; ++i) line->m_pData->m_pData[i] = 0;
        fill_InstitutionFlow(*bars);
    }
    calc_ValueRange();
    // Set before the signals, so a listener that asks is_Current while handling them already sees
    // the good outcome.
    ran_well_ = true;
    send_Type(code);
    send_Change(DATA_RANGE_CHANGED);
    return true;
}

void CSelfGraph_Data::fill_InstitutionFlow(const stKchartFetchData& bars) {
    // A minute of the time-share holds figures only where a record meets it:
    // the minutes not yet asked for or answered have none, which is not zero.
    if (is_TimeShareSource())
        for (auto* line : lines_)
            if (CDataArray* a = line->m_pData) std::fill(a->m_pData, a->m_pData + a->m_nSize, kEmptyFloat);
    // The three outputs written below are buy, sell and their difference, so fewer than three
    // lines cannot take them. Returning here keeps the zeros, or the empty values on a time-share.
    if (flow_.empty() || lines_.size() < 3 || bars.items.empty()) return;
    // Minute records meet the minutes of a time-share, day records the bars
    // of a day chart; on any other bars they would stand for the wrong span.
    const bool minutes = flow_.front().minute;
    if (minutes != is_TimeShareSource()) return;
    if (!minutes && (source_ == nullptr || source_->get_Period() != PERIOD_DAY)) return;
    // Times are packed as YYYYMMDDhhmmssmmm. Dividing 20240105093000000 by kDay gives 20240105;
    // dividing it by kMinute and keeping four digits gives 0930, so the minute key is
    // 202401050930.
    constexpr std::int64_t kDay = 1000000000;
    constexpr std::int64_t kMinute = 100000;
    const std::int64_t newest_date = static_cast<std::int64_t>(bars.items.back().time) / kDay;
    // Bars and records compare by date (day bars) or date and hhmm (minutes).
    const auto key_of = [&](std::int64_t t) {
        std::int64_t date = t / kDay;
        // A time that carries no date is taken to belong to the newest bar's day; otherwise bars
        // and records of the same minute would get different keys.
        if (date == 0) date = newest_date;
        return minutes ? date * 10000 + (t / kMinute) % 10000 : date;
    };
    std::vector<std::pair<std::int64_t, const stInstitutionFlow*>> keyed;
    keyed.reserve(flow_.size());
    for (const auto& r : flow_) keyed.emplace_back(key_of(r.time), &r);
    // The sort must be stable: records with equal keys keep their order of arrival, which the
    // lookup below relies on to pick the later one.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::int64_t first = keyed.front().first;
    const int count = static_cast<int>(bars.items.size());
    for (int i = 0; i < count; ++i) {
        const std::int64_t k = key_of(static_cast<std::int64_t>(bars.items[static_cast<std::size_t>(i)].time));
        if (k < first) continue;
        // A time answered twice keeps its later figures.
        auto it = std::upper_bound(keyed.begin(), keyed.end(), k,
                                   [](std::int64_t key, const auto& e) { return key < e.first; });
        if (it == keyed.begin() || (--it)->first != k) continue;
        // Buy 300 and sell 120 put 300, 120 and 180 into the three lines.
        const double values[3] = {it->second->buy, it->second->sell, it->second->buy - it->second->sell};
        for (std::size_t line = 0; line < 3; ++line) {
            CDataArray* a = lines_[line]->m_pData;
            if (a == nullptr || i >= a->m_nSize) continue;
            a->m_pData[i] = static_cast<float>(values[line]);
        }
    }
}

// Other codes mean that the bars themselves may differ, so the formula runs again. The two codes
// tested here leave the line values as they are and only the range is measured anew.
void CSelfGraph_Data::on_SourceChanged(int code) {
    if (code != DATA_VALUES_ONLY && code != 4) {
        compute_Data(code);
        return;
    }
    if (lines_.empty()) return;
    if (is_TimeShareSource()) {
        first_index_ = 0;
        last_index_ = -1;
    } else {
        take_SourceRange();
    }
    highest_ = lowest_ = kEmptyDouble;
    calc_ValueRange();
    send_Type(code);
    send_Change(DATA_VALUES_ONLY);
}

// A formula with a placement shares the source's scale, so it takes the source's limits instead of
// its own. For the rest the limits span the lines within first_index_ to last_index_, which must
// therefore be set before the call; they stay empty when no line has a value there.
void CSelfGraph_Data::calc_ValueRange() {
    if (formula_Placement(find_Formula(name_, *this)) != 0 && source_ != nullptr) {
        source_->get_ValueRange(highest_, lowest_);
        return;
    }
    double hi = kEmptyDouble, lo = kEmptyDouble;
    bool any = false;
    // The first pair replaces the empty markers, which must not take part in min and max.
    auto take = [&](double h, double l) {
        if (!any) {
            hi = h, lo = l, any = true;
            return;
        }
        hi = std::max(hi, h);
        lo = std::min(lo, l);
    };
    for (const auto* line : lines_) {
        if (line->m_bDraw && line->m_pDrawItem != nullptr) {
            const CFncDrawItem& d = *line->m_pDrawItem;
            if (d.m_nBegin < 0) continue;
            const int first = std::max(d.m_nBegin, first_index_);
            float l0, h0, l1, h1;
            switch (d.m_nType) {
            case 1: case 3: case 5: case 11: case 12: case 14: case 25:
                if (arrayRange(d.m_pData[0], first, last_index_, l0, h0)) take(h0, l0);
                break;
            // Either array is enough here: if one has no value in the span, the other alone sets
            // the limits.
            case 2: {
                const bool a = arrayRange(d.m_pData[0], first, last_index_, l0, h0);
                const bool b = arrayRange(d.m_pData[2], first, last_index_, l1, h1);
                if (a && b) take(std::max(h0, h1), std::min(l0, l1));
                else if (a) take(h0, l0);
                else if (b) take(h1, l1);
                break;
            }
            // Both arrays must have values in the span; with only one the item adds nothing to the
            // range.
            case 4: case 15:
                if (arrayRange(d.m_pData[0], first, last_index_, l0, h0) &&
                    arrayRange(d.m_pData[1], first, last_index_, l1, h1))
                    take(std::max(h0, h1), std::min(l0, l1));
                break;
            // The top comes from the first array and the bottom from the second: spans of 10 to 12
            // and 7 to 9 give 7 to 12.
            case 19:
                if (arrayRange(d.m_pData[0], first, last_index_, l0, h0) &&
                    arrayRange(d.m_pData[1], first, last_index_, l1, h1))
                    take(h0, l1);
                break;
            default:
                break;
            }
            continue;
        }
        // Plain outputs with a negative style, or without a first valid bar, do not stretch the
        // scale.
        if (line->m_pData == nullptr || line->m_nStyle < 0 || line->m_pData->m_nBegin < 0) continue;
        float l, h;
        if (arrayRange(line->m_pData, first_index_, last_index_, l, h)) take(h, l);
    }
    highest_ = hi;
    lowest_ = lo;
}

double CSelfGraph_Data::get_Value(int line, int bar, const std::wstring& key) const {
    if (lines_.empty() || line >= static_cast<int>(lines_.size()) || line < 0) return kEmptyDouble;
    if (!key.empty()) {  // an output's own value (no key) is asked for most
        if (key == L"ShiJian") {
            const std::int64_t t = source_ ? source_->get_Int64Value(bar, L"ShiJian") : kEmptyInt64;
            return static_cast<double>(t);
        }
        if (key == L"Flags") return get_BarFlags(bar);
    }
    // Reached with an empty key and with a key not handled above. Draw items have no plain value
    // and answer the empty marker, as do bars outside the array's valid span.
    const CFormulaResultItem* item = lines_[static_cast<std::size_t>(line)];
    if (item == nullptr || item->m_bDraw || item->m_pData == nullptr) return kEmptyDouble;
    const CDataArray& a = *item->m_pData;
    if (bar < a.m_nBegin || bar >= a.m_nSize || bar < 0) return kEmptyDouble;
    // A tagged array keeps 32-bit integers in its float slots; read as a float, the integer 1
    // would come out as about 1.4e-45.
    if (a.m_nTag) return static_cast<double>(reinterpret_cast<const std::int32_t*>(a.m_pData)[bar]);
    return static_cast<double>(a.m_pData[bar]);
}

int CSelfGraph_Data::get_BarFlags(int bar) const {
    if (source_ == nullptr) return 1;
    // Read for every shown bar of every output: the keys are made once.
    static const std::wstring kClose = L"ShouPanJia", kOpen = L"KaiPanJia", kPreviousClose = L"ZuoShouPanJia";
    const std::int64_t close = source_->get_Int64Value(bar, kClose);
    // A minute is compared with the minute before it, and the first one with the previous close,
    // because its own open plays no part here.
    if (is_TimeShareSource()) {
        const std::int64_t before =
            bar > 0 ? source_->get_Int64Value(bar - 1, kClose) : source_->get_Int64Value(bar, kPreviousClose);
        return close > before ? 2 : 1;
    }
    const std::int64_t open = source_->get_Int64Value(bar, kOpen);
    // The body decides first; a bar that closes at its open is judged by the previous close. Open
    // and close 1010 after a close of 1000 give 2, after 1010 they give 1.
    if (close != open) return close > open ? 2 : 1;
    return close > source_->get_Int64Value(bar, kPreviousClose) ? 2 : 1;
}

std::vector<std::wstring> CSelfGraph_Data::get_LineNames() const {
    std::vector<std::wstring> names;
    auto plainWithValues = [](const CFormulaResultItem* item) {
        return item && !item->m_bDraw && item->m_pData && item->m_pData->m_nBegin >= 0 &&
               item->m_pData->m_nBegin < item->m_pData->m_nSize;
    };
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto* item = lines_[i];
        if (!item || item->m_bDraw || !item->m_pData) continue;
        if (plainWithValues(item)) {
            names.push_back(item->m_strName);
            continue;
        }
        // An output without valid bars is still named when the one after it has values. For the
        // last output the fallback is that output itself, which has just failed the test, so it is
        // left out.
        const auto* next = i + 1 < lines_.size() ? lines_[i + 1] : lines_.back();
        if (plainWithValues(next)) names.push_back(item->m_strName);
    }
    return names;
}

int CSelfGraph_Data::get_LineColor(int line) const {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return -1;
    return lines_[static_cast<std::size_t>(line)]->m_nColor;
}

std::vector<float> CSelfGraph_Data::get_Params() const {
    const CFormula* formula = CFormulaTree::instance()->GetFoumulaByName(name_);
    if (formula == nullptr) return {};
    return std::vector<float>(formula->m_fParamValue, formula->m_fParamValue + formula->m_wParamCount);
}

// Looks in the references currently held by the executer; both the goods and the period must
// match.
bool CSelfGraph_Data::has_RefCommodity(std::uint32_t id, int period) {
    const auto& refs = get_refCommodity();
    return std::find(refs.begin(), refs.end(), std::pair<unsigned, int>{id, period}) != refs.end();
}

int CSelfGraph_Data::find_TimeIndex(std::int64_t packed_time) const {
    if (source_ == nullptr) return -1;
    if (is_TimeShareSource()) return minutes_.minute_index ? minutes_.minute_index(*source_, packed_time) : -1;
    const auto* k = dynamic_cast<const CK_Data*>(source_);
    if (k == nullptr) return -1;
    // CK_Data searches by time_t, so the packed time is converted first; the minute hook above
    // takes it packed.
    return CK_Data::find_TimeIndex(k->get_FetchData(), qvtime_to_time_t(static_cast<qvtime>(packed_time)));
}

std::int64_t CSelfGraph_Data::get_SlotCount() const {
    if (source_ == nullptr || !is_TimeShareSource() || !minutes_.slot_count) return 0;
    return minutes_.slot_count(*source_);
}

// Placement 1 puts both marks into the first line, placement 2 one mark into each of the first
// two. The lines become 0 everywhere but at the marks: bars 3 and 7 under placement 1 give 1 at
// those two. Bars outside the valid span are skipped.
void CSelfGraph_Data::set_MarkBars(int first, int second) {
    const int placement = formula_Placement(CFormulaTree::instance()->GetFoumulaByName(name_));
    auto mark = [](CFormulaResultItem* item, std::initializer_list<int> bars) {
        if (item == nullptr || item->m_pData == nullptr) return;
        CDataArray& a = *item->m_pData;
        for (int i = 0; i < a.m_nSize; ++i) a.m_pData[i] = 0;
        for (int bar : bars)
            if (bar >= a.m_nBegin && bar >= 0 && bar < a.m_nSize) a.m_pData[bar] = 1.0f;
    };
    if (placement == 1 && !lines_.empty()) mark(lines_[0], {first, second});
    if (placement == 2 && lines_.size() >= 2) {
        mark(lines_[0], {first});
        mark(lines_[1], {second});
    }
    // Kept even when there are no lines yet, so compute_Data can apply the marks after its next
    // run.
    first_mark_ = first;
    second_mark_ = second;
}

std::wstring CSelfGraph_Data::get_ErrorText(int code) const { return code == 0 ? L"" : get_ErrorByErrCode(code); }

CFormula* find_Formula(const std::wstring& name, const CSelfGraph_Data& data) {
    if (name.empty()) return nullptr;
    if (!data.cloud_group().empty()) return CloudIndexGroupMgr::instance().get_formula(name);
    return CFormulaTree::instance()->GetFoumulaByName(name);
}

int formula_Placement(const CFormula* formula) {
    // The cast yields null for a null formula as well as for one that is not an indicator;
    // calc_ValueRange relies on this when the name is not found.
    const auto* indicator = dynamic_cast<const CIndicator*>(formula);
    return indicator ? indicator->m_nMainOverlay : 0;
}

// The base is told not to follow the data signal, as that would run the formula on each change;
// the type signal connected here leads to the re-ranging override below.
CKinkoHyo_Data::CKinkoHyo_Data(plat::Window* host, CProSticks_Data* source)
    : CSelfGraph_Data(host, source, false), sticks_(source) {
    if (sticks_ != nullptr) source_connection_ = sticks_->connect_TypeSignal([this](int code) { on_SourceChanged(code); });
}

bool CKinkoHyo_Data::compute_Data(int code) {
    reset_Data();
    if (sticks_ == nullptr) return false;
    stKchartFetchData bars;
    for (const auto& r : sticks_->records()->records) {
        stHistory_T bar;
        bar.time = 0;
        // The casts drop the fraction, so a modal point of 1234.9 enters the formula as 1234. One
        // bar per record keeps the bar index equal to the record index, which the range taken from
        // the source depends on.
        bar.close = static_cast<std::int32_t>(r.modal_point);
        bar.amount = 0;
        bar.volume = 0;
        bar.open_interest = 0;
        bar.last_close = kEmptyPrice32;
        bar.open = static_cast<std::int32_t>(r.open);
        bar.high = static_cast<std::int32_t>(r.value_plus);
        bar.low = static_cast<std::int32_t>(r.value_minus);
        bars.items.push_back(bar);
    }
    bars.count = static_cast<std::int32_t>(bars.items.size());
    CFormula* formula = CFormulaTree::instance()->GetFoumulaByName(name_);
    if (formula == nullptr) return false;
    run(formula, bars);
    if (last_error_ != 0 || lines_.empty()) return false;
    take_SourceRange();
    calc_ValueRange();
    send_Type(code);
    send_Change(DATA_RANGE_CHANGED);
    return true;
}

void CKinkoHyo_Data::on_SourceChanged(int code) {
    // Nothing to measure until compute_Data has delivered lines.
    if (lines_.empty()) return;
    take_SourceRange();
    highest_ = lowest_ = kEmptyDouble;
    calc_ValueRange();
    send_Type(code);
    send_Change(DATA_VALUES_ONLY);
}
