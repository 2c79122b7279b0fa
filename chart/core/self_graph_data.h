#pragma once
// The output lines of one formula of the formula engine run over the bars
// of a source data object (the K-line bars of the block, or time-share
// data through a hook). A graph data object for the graphs and axes, and
// the engine's executer that receives the run's results. It follows its
// source: new bars run the formula again, a new shown range only re-ranges.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fund_flow_source.h"
#include "graph_basic_data.h"
#include "quantcore/store/formula_executer.h"

class CFormula;
class CFormulaResultItem;
class CFncDrawItem;

// What a time-share source (period 11) answers: its minutes as bars, the
// minute index of a packed time and the number of minute slots shown. The
// minute data offers them (minute_SourceHooks); whoever builds indicator
// data over minutes hands them in. Without them such a source runs nothing.
struct TimeShareSourceHooks {
    std::function<std::shared_ptr<stKchartFetchData>(CGraphBasicData&)> bars;
    std::function<int(CGraphBasicData&, std::int64_t)> minute_index;
    std::function<std::int64_t(CGraphBasicData&)> slot_count;
};

class CSelfGraph_Data : public CGraphBasicData, public CFormulaExecuter {
public:
    // `minutes` answers for a time-share source; none over bars.
    CSelfGraph_Data(plat::Window* host, CGraphBasicData* source, TimeShareSourceHooks minutes = {})
        : CSelfGraph_Data(host, source, true, std::move(minutes)) {}
    ~CSelfGraph_Data() override;

    int get_CursorPos() const override;
    bool is_AtEnd() override;
    bool is_AtBegin() const override;
    stDividedInfo_T get_DividedInfo() const override;
    void reset_Data() override;
    void get_ValueRange(double& highest, double& lowest) const override;

    // Runs the formula over the source's bars; false without lines.
    virtual bool compute_Data(int code);
    // The formula last ran after the source's latest change (its outcome in
    // `ran_well`), so running it again would give the same lines.
    bool is_Current(bool& ran_well) const;
    // A bar's direction: 2 rising, 1 falling or flat (the "Flags" value).
    int get_BarFlags(int bar) const;
    int get_SourceDigits() const;
    int get_SourceVolumeUnit() const;
    bool is_ScaleVolume() const;
    int get_SourceType() const;
    std::wstring get_SourceCode() const;
    int get_SourceShowCount() const;
    virtual void on_SourceChanged(int code);

    bool cal_excute_result(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines) override;
    bool cal_excute_result(int, const select_stock_combine_condition&, const select_stock_condition_group&, int,
                           const select_stock_condition&, int, CFormula*,
                           const std::vector<CFormulaResultItem*>&) override {
        return false;
    }

    void change_Formula(const std::wstring& name, const std::wstring& cloud_group);
    // A line's value at a bar, or a key ("ShiJian", "Flags"); the empty marker when none.
    double get_Value(int line, int bar, const std::wstring& key) const;
    std::vector<std::wstring> get_LineNames() const;
    int get_LineColor(int line) const;
    std::vector<float> get_Params() const;
    bool has_RefCommodity(std::uint32_t id, int period);
    int find_TimeIndex(std::int64_t packed_time) const;
    std::int64_t get_SlotCount() const;
    void set_MarkBars(int first, int second);
    void calc_ValueRange();
    const wchar_t* get_IndexName() const { return name_.c_str(); }
    // The institutional-flow records the "机构筹码" lines are filled from at
    // the next run. Minute records meet time-share bars, whose minutes
    // without a record hold the empty value (no figure, not zero); day
    // records meet day bars, and other bars there stay zero.
    void set_InstitutionFlow(std::vector<stInstitutionFlow> records) {
        flow_ = std::move(records);
        computed_change_ = kNoRun;
    }
    const std::vector<stInstitutionFlow>& institution_Flow() const { return flow_; }
    std::wstring get_ErrorText(int code) const;

    const std::wstring& cloud_group() const { return cloud_group_; }
    int last_error() const { return last_error_; }
    const std::vector<CFormulaResultItem*>& lines() const { return lines_; }
    CGraphBasicData* source() const { return source_; }

protected:
    // follow_data: connect to the source's data signal (the base's way).
    CSelfGraph_Data(plat::Window* host, CGraphBasicData* source, bool follow_data,
                    TimeShareSourceHooks minutes = {});
    bool is_TimeShareSource() const { return source_ != nullptr && source_->get_Period() == PERIOD_TIMESHARE; }
    // The shown range from the source (time-share: the whole minute range).
    void take_SourceRange();
    // Runs the formula over bars and keeps the last error.
    void run(CFormula* formula, const stKchartFetchData& bars);

    std::wstring name_;
    std::wstring cloud_group_;
    int last_error_ = -1;
    // The source's change the formula last ran after, and whether it gave lines.
    static constexpr std::uint64_t kNoRun = ~std::uint64_t{0};
    std::uint64_t computed_change_ = kNoRun;
    bool ran_well_ = false;
    int first_mark_ = -1;
    int second_mark_ = -1;
    boost::signals2::connection source_connection_;
    CGraphBasicData* source_;
    std::vector<CFormulaResultItem*> lines_;
    std::vector<stInstitutionFlow> flow_;
    TimeShareSourceHooks minutes_;

private:
    // Lays the institutional-flow records over the bars the formula ran on.
    void fill_InstitutionFlow(const stKchartFetchData& bars);
};

// The formula of an indicator data: from the cloud store for a cloud
// indicator, else from the formula tree; null for an empty name.
CFormula* find_Formula(const std::wstring& name, const CSelfGraph_Data& data);
// The formula's placement value: 1 or 2 for an indicator drawn on the price scale.
int formula_Placement(const CFormula* formula);

class CProSticks_Data;

// Indicator data over bars built from the pro-sticks series: one bar per
// day record (close = modal point, open = the K-line open, high and low =
// the upper and lower values). It follows the series' type signal and only
// re-ranges on it; the owner runs compute_Data once the series is loaded.
class CKinkoHyo_Data : public CSelfGraph_Data {
public:
    CKinkoHyo_Data(plat::Window* host, CProSticks_Data* source);
    bool compute_Data(int code) override;
    void on_SourceChanged(int code) override;

private:
    CProSticks_Data* sticks_;
};
