#pragma once
// The tick list view: time, price, volume and, by the goods' kind, the
// deal's direction (or a future's open/close kind) of one window of ticks,
// oldest first, in the column groups of Itemshowbase.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/commodity_records.h"
#include "item_show_base.h"

class CTimeTradeData;
struct stDeal_T;

// The text of a future's open/close kind (flags bits 2-7); empty for a kind
// without a text.
std::wstring timetrade_OpenCloseText(unsigned kind);
// The time cell: ":SS" when the tick's hour and minute equal the previous
// tick's, else "HH:MM:SS".
std::wstring timetrade_TimeText(std::int64_t time, std::int64_t previous);

class CTimeTradeViewEx : public Itemshowbase {
public:
    struct Column {
        std::string key;
        std::wstring title;
        std::wstring sample;
        int width = 0;
        bool shown = true;
    };

    explicit CTimeTradeViewEx(CTimeTradeData* data);
    ~CTimeTradeViewEx() override;

    void Paint(plat::Canvas& dc) override;
    void set_StockId(std::uint32_t id) override;
    void calc_Columns(const plat::Font& font) override;

    const std::vector<Column>& columns() const { return m_columns; }

private:
    void init_Columns();
    void measure_Columns(const plat::Font& font);
    void draw_Rows(plat::Canvas& dc, const plat::Rect& frame, int top);

    std::vector<Column> m_columns;
    std::shared_ptr<stCommodity> m_goods;
    CTimeTradeData* m_data;  // not owned
};
