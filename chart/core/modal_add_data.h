#pragma once
// An overlaid goods on a K-line chart: its own bars (the CK_Data it is) and
// a second series aligned bar for bar to the main data's shown bars, which
// the overlay graph draws. It realigns on every change of the main data.
//
// Threads: UI thread; the relay slots as in CK_Data.

#include <cstdint>
#include <memory>

#include "k_data.h"

class CModalAdd_Data : public CK_Data {
public:
    CModalAdd_Data(plat::Window* host, CK_Data* main);
    ~CModalAdd_Data() override;

    // The aligned bars (the goods' own bars: CK_Data::get_FetchData of the base).
    std::shared_ptr<stKchartFetchData> get_FetchData() const override { return aligned_; }
    std::shared_ptr<stKchartFetchData> get_OwnData() const { return bars_; }
    bool fetch_Data(std::int64_t time, bool older, int count, bool push) override;
    bool is_AtEnd() override { return main_ == nullptr || main_->is_AtEnd(); }
    bool is_AtBegin() const override { return main_ == nullptr || main_->is_AtBegin(); }
    void reset_Data() override;
    void get_PercentRange(float& highest, float& lowest) const override;
    double get_BasePrice() const override;
    std::int64_t get_Int64Value(int index, const std::wstring& key) const override;
    int get_Count() const override { return CK_Data::get_Count(); }

    void change_Stock(std::uint32_t id);
    void on_MainChanged(int code);
    // Loads the goods' newest bars and realigns; see modal_add_data.cpp.
    bool refresh_Overlay();
    // Aligns the own bars to the main's shown bars; the number of aligned
    // records, 0 when nothing could be aligned (an older page may be asked).
    int align_Bars();

protected:
    const stKchartFetchData* range_Source() const override { return aligned_.get(); }

private:
    // The aligned range after an alignment that gave n records.
    void show_Aligned(int n);
    // The first aligned record with a real time, -1 when none.
    int first_RealRecord() const;

    CK_Data* main_;
    // Time of the last older page asked for: a page that brings nothing
    // older is not asked again.
    std::int64_t last_page_time_ = -1;
    std::shared_ptr<stKchartFetchData> aligned_;
    boost::signals2::connection main_connection_;
};
