#pragma once
// The single-stock panel's quote data: subscribes to the quotes of the
// panel's goods, asks the data API for the values of the form's value
// cells, and posts 45426 to the host window when quotes arrive. It maps a
// column's value to the text, colour and direction mark the grid shows.
//
// Threads: constructed, used and destroyed on the UI thread; the two slots
// run on the data API's callback thread and only post.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "feedgate/api/feedgate_records.h"
#include "theme.h"
#include "ui/types.h"

namespace plat {
class Window;
}
class CSingleStock_Lable;

class CSingleStock_Data {
public:
    CSingleStock_Data(CSingleStock_Lable* form, plat::Window* host);
    virtual ~CSingleStock_Data();
    CSingleStock_Data(const CSingleStock_Data&) = delete;
    CSingleStock_Data& operator=(const CSingleStock_Data&) = delete;

    void set_StockId(std::uint32_t id);
    std::uint32_t get_StockId() const { return goods_id_; }
    // Unless frozen, replaces the values by a fresh answer; always true.
    bool fetch_Data(bool refresh);
    // Text, colour and direction of the first value of the title; the
    // outputs are left alone before any value has arrived.
    void get_CellText(int title_id, std::wstring& text, COLORREF& colour, int& direction) const;
    // The column's text read as a number; 0 when it is not requested.
    double get_Price(int title_id) const;
    // Values supplied by an owner (used with frozen set).
    void set_TitleData(const std::vector<stTitleFetchData>& values);
    // While frozen the object neither fetches nor signals pushes.
    void set_Frozen(bool on) { frozen_ = on; }
    bool is_Frozen() const { return frozen_; }

    const std::shared_ptr<stCommodity>& get_Commodity() const { return goods_; }
    const std::vector<int>& get_ColumnIds() const { return column_ids_; }
    const std::vector<stTitleDesc>& get_Requests() const { return requests_; }
    const std::vector<stTitleFetchData>* get_Values() const { return values_.get(); }

    void on_PullData(const std::vector<std::uint32_t>& ids);
    void on_PushData(const std::vector<std::uint32_t>& ids);

private:
    void build_Columns();

    CSingleStock_Lable* form_;
    plat::Handle host_ = 0;
    std::uint32_t goods_id_ = 0;
    COLORREF colours_[4] = {};
    std::vector<int> column_ids_;
    std::vector<stTitleDesc> requests_;
    std::shared_ptr<stCommodity> goods_;
    std::shared_ptr<std::vector<stTitleFetchData>> values_;
    std::atomic<bool> frozen_{false};
    boost::signals2::connection pull_;
    boost::signals2::connection push_;
};
