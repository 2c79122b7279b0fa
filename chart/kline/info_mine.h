#pragma once
// Information marks of a daily K-line chart: pictures over the bars on the
// days the information-mine service lists items for the goods, and
// ex-rights marks under the bars on the goods' allotment days. Resting the
// pointer on a mark opens the notice pop-up after 200 ms with the day's
// information list, or with a local page describing the ex-rights event.
//
// Threads: UI thread only (paint, mouse messages, the timer). The host
// window and the bar data are not owned.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feedgate/api/exrights_records.h"
#include "ui/image.h"
#include "ui/types.h"

class CK_Data;
class QvTimer;
namespace plat {
class Canvas;
class Window;
}

struct stMineMark {
    int date = 0;           // YYYYMMDD
    std::uint8_t kind = 0;  // 0 none, 1..4 the picture
    int lines = 0;          // text lines of its pop-up
    int width = 0;          // pop-up width in characters
};

struct stMineBar {
    int kind = 0;
    int divided = 0;         // 5 when an ex-rights record falls on the bar
    int divided_index = -1;  // that record in the ex-rights list
    int width = 0;
    int lines = 0;
};

// Kind of a list line's flag field: "001" 1, "010" 2, "100" 3, two or
// three flags 4, anything else 0.
int mine_KindOfFlags(std::string_view flags);
// Lines "flags|date|width|lines" (every "-" dropped first); every line,
// also an empty one, gives a mark.
std::vector<stMineMark> parse_MineList(std::string text);
// The marks' days (midnight) with their indexes, sorted; lines without a
// date (an empty last line, a malformed one) are left out, so they cannot
// break the search.
std::vector<std::pair<std::int64_t, int>> index_MineDays(const std::vector<stMineMark>& marks);
int find_MineDay(const std::vector<std::pair<std::int64_t, int>>& days, std::int64_t t);
// The mark dated on the day of calendar time t; -1 when none.
int find_MineMark(const std::vector<stMineMark>& marks, std::int64_t t);
// The list items of an ex-rights record, with the page's line count and
// width in characters.
std::wstring build_DividedItems(const stAllocate_T& record, int price_digits, int& lines, int& width);
// Bytes other than ASCII letters, digits and those in `keep` become %XX.
std::string percent_Escape(std::string_view bytes, std::string_view keep);
// "<base>/servlet/minelist?t=<type>&c=<code>&d=YYYY-MM-DD"; empty without
// a base or for a time without a date.
std::string mine_ListUrl(const std::string& base, int type, const std::wstring& code, std::int64_t t);
// The pop-up (screen rectangle at the pointer) moved up and left of the
// pointer, and flipped to the pointer's left when it passes the client
// area's right edge.
plat::Rect place_MinePopup(plat::Rect popup, const plat::Rect& client);
// A web-service address of the "ChartServices" section of talvor.ini.
std::string kline_ServiceUrl(const wchar_t* key, const wchar_t* fallback);
// The process's notice pop-up, shared with the legend's cloud-indicator
// page: shows an address at a screen rectangle, closes it (WM_CLOSE
// posted) when it is visible.
void show_NoticePopup(const std::string& url, const plat::Rect& screen);
void close_NoticePopup();
bool notice_PopupVisible();
// The ex-rights page: <user data>/talvor/cache/divided.htm.
std::string divided_PagePath();

class CInfo_Mine {
public:
    explicit CInfo_Mine(plat::Window* host);
    ~CInfo_Mine();
    CInfo_Mine(const CInfo_Mine&) = delete;
    CInfo_Mine& operator=(const CInfo_Mine&) = delete;

    void init(CK_Data* data);
    void set_Rect(const plat::Rect& r);
    void set_Goods(std::uint32_t id);
    void clear();
    void Paint(plat::Canvas& dc);
    // -1 when not handled; 1 when a mark's pop-up is pending.
    int on_MouseMove(plat::Point client);
    int on_MouseLeave();
    void on_Timer();
    int hit_InfoMark(plat::Point p);
    int hit_DividedMark(plat::Point p);
    // Writes the ex-rights page of record `index`; false without items.
    bool write_DividedHtml(int index, int& lines, int& width);

    int hover_kind() const { return hover_kind_; }
    int hover_index() const { return hover_index_; }
    const std::vector<stMineBar>& bars() const { return bars_; }
    const std::vector<stMineMark>& marks() const { return marks_; }
    const plat::Rect& top_strip() const { return top_; }
    const plat::Rect& bottom_strip() const { return bottom_; }
    bool timer_running() const;
    // Left edge of the picture of entry i (after the last build).
    int mark_X(int i) const;
    static plat::Rect popup_rect();

private:
    bool day_Period() const;
    void close_Popup();
    void build_Bars();
    int find_BarIndex(std::int64_t t) const;

    int hover_kind_ = 0;
    int hover_index_ = -1;
    int mark_height_ = 20;
    int built_count_ = 0;
    int gap_ = 0;
    int built_first_ = -1;
    int built_last_ = -1;
    int line_height_ = 20;
    int char_width_ = 12;
    float body_ = 0;
    std::uint32_t goods_ = 0;
    plat::Rect top_;
    plat::Rect bottom_;
    std::vector<stMineMark> marks_;
    std::vector<std::pair<std::int64_t, int>> mark_days_;
    std::vector<stMineBar> bars_;
    std::shared_ptr<std::vector<stAllocate_T>> divided_;
    plat::Window* host_;
    CK_Data* data_ = nullptr;
    std::unique_ptr<QvTimer> timer_;
    std::array<plat::Image, 5> pictures_;  // mine-2, mine-1, mine-3, mine-4 (kinds 1..4), mine-5
};
