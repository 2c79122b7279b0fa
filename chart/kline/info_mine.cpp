/*
 * Marks the day K-line's bars with information and dividend pictures and opens a delayed pop-up
 * for the mark under the mouse. Call init first, as it sets the data, pictures and timer the rest
 * relies on. Painting parses the list text once it has arrived, and build_Bars merges those marks
 * with the allocation records into one entry per shown bar, which both painting and the hit tests
 * read. A mouse move notes the hovered mark and starts the timer, whose tick builds the address
 * and shows the pop-up. That pop-up and its rectangle are shared by every instance in the process.
 */
#include "info_mine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "bar_geometry.h"
#include "datahelpers/qvtime.h"
#include "info_dialog.h"
#include "k_data.h"
#include "quantcore/data/data_api.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "system/atomic_file.h"
#include "system/ini_file.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

constexpr unsigned kMinePopupDelayMs = 200;
// hover_kind_ holds 0 for no mark, 1 for an information mark of whatever kind, and this value for
// a dividend mark.
constexpr int kMineDividedKind = 5;

// Whether this process opened the notice pop-up: closing one that was
// never made does not make it.
bool& mine_PopupOpened() {
    static bool opened = false;
    return opened;
}

// One pop-up for the process, shared by every chart's marks.
plat::Rect& mine_PopupRect() {
    static plat::Rect rect;
    return rect;
}

// Empty parts are kept and an empty text gives one empty part, so the result has at least one
// entry and parse_MineList can read fields[0] unchecked. "a||b" gives "a", "" and "b".
std::vector<std::string> mine_Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool mine_LocalDate(std::int64_t t, std::tm& tm) {
    const std::time_t tt = static_cast<std::time_t>(t);
    return t > 0 && localtime_r(&tt, &tm) != nullptr;
}

std::int64_t mine_DayOf(int yyyymmdd) { return yyyymmdd > 0 ? qvdate_to_time_t(static_cast<qvdate>(yyyymmdd)) : 0; }

// Midnight of the local day of t, so a bar stamped later in its day still
// finds the day's mark.
std::int64_t mine_Midnight(std::int64_t t) {
    std::tm tm{};
    if (!mine_LocalDate(t, tm)) return t;
    return mine_DayOf((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
}

}  // namespace

int mine_KindOfFlags(std::string_view flags) {
    if (flags == "001") return 1;
    if (flags == "010") return 2;
    if (flags == "100") return 3;
    // Two or more set flags share one kind; "000" and unknown text give 0, which is not drawn.
    if (flags == "101" || flags == "011" || flags == "110" || flags == "111") return 4;
    return 0;
}

std::vector<stMineMark> parse_MineList(std::string text) {
    // Taking the dashes out lets std::atoi read a dashed date as one number of eight digits. It
    // touches every field, so a minus sign is lost as well.
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    std::vector<stMineMark> marks;
    for (std::string& line : mine_Split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> fields = mine_Split(line, '|');
        stMineMark mark;
        mark.kind = static_cast<std::uint8_t>(mine_KindOfFlags(fields[0]));
        if (fields.size() > 1) mark.date = std::atoi(fields[1].c_str());
        if (fields.size() > 2) mark.width = std::atoi(fields[2].c_str());
        // With more than four fields the last one gives the line count: "001|d|20|3|5" ends with
        // 5.
        for (std::size_t i = 3; i < fields.size(); ++i) mark.lines = std::atoi(fields[i].c_str());
        // Each line adds a mark, even an empty one, so a parsed text leaves marks_ filled and
        // Paint does not parse it again.
        marks.push_back(mark);
    }
    return marks;
}

std::vector<std::pair<std::int64_t, int>> index_MineDays(const std::vector<stMineMark>& marks) {
    std::vector<std::pair<std::int64_t, int>> days;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i].date > 0) days.emplace_back(mine_DayOf(marks[i].date), static_cast<int>(i));
    // Stable, so among marks of one day the first in the list stays in front, and the lower bound
    // search finds that one.
    std::stable_sort(days.begin(), days.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return days;
}

int find_MineDay(const std::vector<std::pair<std::int64_t, int>>& days, std::int64_t t) {
    const std::int64_t day = mine_Midnight(t);
    const auto at = std::lower_bound(days.begin(), days.end(), day,
                                     [](const auto& entry, std::int64_t value) { return entry.first < value; });
    // The answer is an index into the marks, not into days, so both must come from the same list.
    return at != days.end() && at->first == day ? at->second : -1;
}

int find_MineMark(const std::vector<stMineMark>& marks, std::int64_t t) {
    return find_MineDay(index_MineDays(marks), t);
}

std::wstring build_DividedItems(const stAllocate_T& r, int price_digits, int& lines, int& width) {
    lines = 0;
    width = 0;
    std::wostringstream out;
    // The classic locale keeps digit grouping out: 1000 is written as 1000, not 1,000.
    out.imbue(std::locale::classic());
    // Prices are stored scaled by their digits: with 2 digits an alloc_interest of 25 is 0.25 a
    // share and prints as 2.5 for ten shares.
    const double scale = std::pow(10.0, std::max(price_digits, 0));
    auto item = [&](const std::wstring& text) {
        out << L"<li>" << text << L"</li>\n";
        ++lines;
    };
    if (r.dividend_date != 0) {
        // Dividing by 1000000000 drops the last nine digits and leaves the yyyymmdd date.
        const std::int64_t t = qvdate_to_time_t(static_cast<qvdate>(r.dividend_date / 1000000000LL));
        std::tm tm{};
        wchar_t date[32] = L"";
        if (mine_LocalDate(t, tm)) std::wcsftime(date, 32, L"%Y/%m/%d", &tm);
        item(date);
    }
    std::wostringstream text;
    text.imbue(std::locale::classic());
    // Ratios are per share, so a give of 0.5 prints 5 for ten shares. An extend beside it joins
    // the same item; alone it gets its own.
    if (r.give > 0) {
        text << L"除权：每10股送" << r.give * 10 << L"股";
        // Widths count characters and are set by the kind of item, not measured; on_MouseMove
        // multiplies them by char_width_.
        width = 12;
        if (r.extend > 0) {
            text << L"  转增" << r.extend * 10 << L"股";
            width += 6;
        }
        item(text.str());
    } else if (r.extend > 0) {
        text << L"转增：每10股增" << r.extend * 10 << L"股";
        width = 12;
        item(text.str());
    }
    if (r.alloc_interest > 0) {
        std::wostringstream cash;
        cash.imbue(std::locale::classic());
        cash << L"派息：每10股派" << r.alloc_interest / scale * 10 << L"元";
        width = std::max(width, 12);
        item(cash.str());
    }
    if (r.match > 0) {
        std::wostringstream rights;
        rights.imbue(std::locale::classic());
        rights << L"配股：每10股配" << r.match * 10 << L"股," << L"配股价：" << r.exact_match_price / scale << L"元";
        width = 18;
        item(rights.str());
    }
    return out.str();
}

std::string percent_Escape(std::string_view bytes, std::string_view keep) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: with a signed char, bytes from 128 up would give a negative index
    // into kHex.
    for (unsigned char c : bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           keep.find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string mine_ListUrl(const std::string& base, int type, const std::wstring& code, std::int64_t t) {
    std::tm tm{};
    // An empty answer tells on_Timer to show nothing.
    if (base.empty() || !mine_LocalDate(t, tm)) return {};
    char date[40];  // room for any int, so nothing is cut
    std::snprintf(date, sizeof date, "%4d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // The code is the goods' own text: escaped so it cannot add to the query.
    return base + "/servlet/minelist?t=" + std::to_string(type) + "&c=" +
           percent_Escape(plat::text::toUtf8(code), "-_.~") + "&d=" + date;
}

// Puts the pop-up beside the pointer and flips it to the left when it passes the right edge. With
// width 200 at x 400 and a client right of 500 it first spans 395 to 595, then 203 to 403. When
// the left side has no room either, it goes back to 395 to 595. Each flip also lifts it by 4.
plat::Rect place_MinePopup(plat::Rect r, const plat::Rect& client) {
    const int w = r.width();
    r = {r.left - 5, r.top - 4, r.right - 5, r.bottom - 4};
    if (r.right > client.right) {
        r.top -= 4;
        r.bottom -= 4;
        r.right = r.left + 8;
        r.left = r.right - w;
        if (r.left < client.left) {
            r.top -= 4;
            r.bottom -= 4;
            r.left = r.right - 8;
            r.right = r.left + w;
        }
    }
    return r;
}

std::string kline_ServiceUrl(const wchar_t* key, const wchar_t* fallback) {
    const std::filesystem::path ini = std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "talvor.ini";
    // Callers append paths that begin with a slash, so trailing ones are dropped.
    std::string url = wstring2utf8string(plat::sys::getPrivateProfileString(L"ChartServices", key, fallback, ini));
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string divided_PagePath() {
    std::filesystem::path base;
    // An empty XDG_DATA_HOME counts as unset. With HOME missing as well, the path is relative to
    // the current directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr)
        base = std::filesystem::path(home) / ".local" / "share";
    return (base / "talvor" / "cache" / "divided.htm").string();
}

CInfo_Mine::CInfo_Mine(plat::Window* host) : host_(host) {}

CInfo_Mine::~CInfo_Mine() {
    // The timer's callback holds this, so it must not fire once the object is going away.
    if (timer_) timer_->Stop();
    close_Popup();
}

void CInfo_Mine::init(CK_Data* data) {
    data_ = data;
    const std::filesystem::path folder = std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "pic";
    // A mark's picture is pictures_[kind - 1], so kind 1 shows mine-2.png and kind 2 mine-1.png;
    // the last one marks dividends.
    const char* files[] = {"mine-2.png", "mine-1.png", "mine-3.png", "mine-4.png", "mine-5.png"};
    for (std::size_t i = 0; i < pictures_.size(); ++i) pictures_[i] = plat::Image::load(folder / files[i]);
    // set_Rect sizes the top strip with this height, so init has to run before it.
    if (!pictures_[0].isNull()) mark_height_ = pictures_[0].height();
    plat::Font font;
    font.face = L"宋体";
    font.height = -12;
    const plat::Size one = plat::textExtent(font, L"中");
    line_height_ = one.cy + 8;
    char_width_ = one.cx;
    hover_kind_ = 0;
    hover_index_ = -1;
    timer_ = std::make_unique<QvTimer>(kMinePopupDelayMs);
    timer_->connect([this] { on_Timer(); });
}

void CInfo_Mine::set_Rect(const plat::Rect& r) {
    top_ = {r.left, r.top + 20, r.right, r.top + 20 + mark_height_};
    bottom_ = {r.left, r.bottom - 20, r.right, r.bottom};
}

void CInfo_Mine::set_Goods(std::uint32_t id) {
    // The same goods again keep their marks, hover and pop-up.
    if (id == goods_) return;
    goods_ = id;
    clear();
    const auto& fetch = quantcore::data::dataApi().fetchAllocateData;
    // Without the hook divided_ becomes null and build_Bars leaves the dividend marks out.
    divided_ = fetch ? fetch(id) : nullptr;
}

void CInfo_Mine::clear() {
    if (timer_) timer_->Stop();
    close_Popup();
    marks_.clear();
    mark_days_.clear();
    // A body of 0 makes both hit tests answer -1 until a paint has measured the bars again.
    body_ = 0;
    built_count_ = 0;
    hover_kind_ = 0;
    hover_index_ = -1;
    built_first_ = built_last_ = -1;
}

bool CInfo_Mine::timer_running() const { return timer_ && timer_->IsRunning(); }

plat::Rect CInfo_Mine::popup_rect() { return mine_PopupRect(); }

bool CInfo_Mine::day_Period() const { return data_ != nullptr && data_->get_Period() == PERIOD_DAY; }

void CInfo_Mine::close_Popup() { close_NoticePopup(); }

bool notice_PopupVisible() {
    QvInfoDialog* popup = mine_PopupOpened() ? QvInfoDialog::Instance() : nullptr;
    return popup != nullptr && popup->isVisible();
}

void close_NoticePopup() {
    if (notice_PopupVisible()) plat::post(QvInfoDialog::Instance()->handle(), plat::WM_CLOSE, 0, 0);
}

void show_NoticePopup(const std::string& url, const plat::Rect& screen) {
    mine_PopupOpened() = true;
    QvInfoDialog::Instance()->setinfo(plat::text::fromUtf8(url), L"", screen);
}

// Binary search, so the bars' ShiJian must rise with the index. With bars on days 10, 11 and 14,
// day 12 ends at the bar of day 14. A time outside the shown bars gives -1.
int CInfo_Mine::find_BarIndex(std::int64_t t) const {
    int low = data_->get_FirstIndex(), high = data_->get_LastIndex();
    if (high < low) return -1;
    if (t < data_->get_Int64Value(low, L"ShiJian") || t > data_->get_Int64Value(high, L"ShiJian")) return -1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const std::int64_t at = data_->get_Int64Value(mid, L"ShiJian");
        if (at == t) return mid;
        if (at < t)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // Between two bars: the later one, on whose day the event takes effect.
    return low;
}

void CInfo_Mine::build_Bars() {
    const int first = data_->get_FirstIndex(), last = data_->get_LastIndex();
    if (built_count_ != 0 && built_count_ == data_->get_Count() && first == built_first_ && last == built_last_ &&
        !bars_.empty())
        return;
    built_first_ = first;
    built_last_ = last;
    built_count_ = data_->get_ShowCount();
    calc_BarWidth(data_->is_AtEnd(), body_, gap_, top_.width(), built_count_);
    // Entry 0 is the first shown bar; hit tests and hover_index_ use the same offset.
    bars_.assign(static_cast<std::size_t>(std::max(last - first + 1, 0)), stMineBar{});
    for (int i = first; i <= last; ++i) {
        const int m = find_MineDay(mark_days_, data_->get_Int64Value(i, L"ShiJian"));
        if (m < 0) continue;
        stMineBar& bar = bars_[static_cast<std::size_t>(i - first)];
        bar.kind = marks_[static_cast<std::size_t>(m)].kind;
        bar.width = marks_[static_cast<std::size_t>(m)].width;
        bar.lines = marks_[static_cast<std::size_t>(m)].lines;
    }
    if (!divided_) return;
    for (std::size_t k = 0; k < divided_->size(); ++k) {
        const std::int64_t day = qvdate_to_time_t(static_cast<qvdate>((*divided_)[k].dividend_date / 1000000000LL));
        // A missing bar, -1, stays negative after the subtraction, so the j < 0 test catches it
        // too.
        const int j = find_BarIndex(day) - first;
        if (j < 0 || j >= static_cast<int>(bars_.size())) continue;
        bars_[static_cast<std::size_t>(j)].divided = kMineDividedKind;
        // Two records on one bar leave the later one, whose index the hover uses to build its
        // page.
        bars_[static_cast<std::size_t>(j)].divided_index = static_cast<int>(k);
    }
}

int CInfo_Mine::mark_X(int i) const {
    const float slot = static_cast<float>(gap_) + body_;
    const float x0 = static_cast<float>(top_.left) + slot * static_cast<float>(i);
    // Marks are centred by the first picture's width: in a slot of 20 a picture of 12 starts 4
    // pixels in. In a slot of 6 it starts at the slot's left edge.
    const float d = slot - static_cast<float>(pictures_[0].isNull() ? 0 : pictures_[0].width());
    return static_cast<int>(d > 0 ? x0 + d / 2 : x0);
}

void CInfo_Mine::Paint(plat::Canvas& dc) {
    if (!day_Period() || data_->get_LastIndex() - data_->get_FirstIndex() + 1 <= 0) return;
    // A text not there yet is parsed at a later paint.
    if (marks_.empty()) {
        const std::string text = data_->get_InfoText();
        if (!text.empty()) {
            marks_ = parse_MineList(text);
            mark_days_ = index_MineDays(marks_);
            built_count_ = 0;  // the bars take the new marks
        }
    }
    build_Bars();
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const stMineBar& bar = bars_[i];
        if (bar.kind == 0 && bar.divided == 0) continue;
        const int x = mark_X(static_cast<int>(i));
        if (bar.kind > 0) {
            const plat::Image& picture = pictures_[static_cast<std::size_t>(bar.kind - 1)];
            if (!picture.isNull()) dc.drawImage(picture, plat::Rect{x, top_.top, x + picture.width(), top_.bottom});
        }
        if (bar.divided != 0) {
            const plat::Image& picture = pictures_[4];
            if (!picture.isNull()) dc.drawImage(picture, x, bottom_.bottom - picture.height());
        }
    }
}

int CInfo_Mine::hit_InfoMark(plat::Point p) {
    if (!top_.contains(p) || body_ <= 0 || data_ == nullptr) return -1;
    // The shown range may have moved since the last paint, so the entries are brought up to date
    // before they are compared.
    build_Bars();
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        if (bars_[i].kind <= 0) continue;
        const plat::Image& picture = pictures_[static_cast<std::size_t>(bars_[i].kind - 1)];
        const int x = mark_X(static_cast<int>(i));
        // Two pixels of slack at each side; where neighbours overlap, the earlier bar wins.
        const plat::Rect hit{x - 2, top_.top - 2, x + picture.width() + 2, top_.top + picture.height() + 2};
        if (hit.contains(p)) return static_cast<int>(i);
    }
    return -1;
}

int CInfo_Mine::hit_DividedMark(plat::Point p) {
    if (!bottom_.contains(p) || body_ <= 0 || data_ == nullptr) return -1;
    build_Bars();
    const plat::Image& picture = pictures_[4];
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        if (bars_[i].divided == 0) continue;
        const int x = mark_X(static_cast<int>(i));
        const plat::Rect hit{x, bottom_.bottom - picture.height(), x + picture.width(), bottom_.bottom};
        if (hit.contains(p)) return static_cast<int>(i);
    }
    return -1;
}

int CInfo_Mine::on_MouseMove(plat::Point p) {
    if (!day_Period()) return -1;
    const int count = static_cast<int>(bars_.size());
    const int i = hit_InfoMark(p);
    // Moving within the same mark must not restart the delay or close its pop-up.
    if (i >= 0 && hover_kind_ == 1 && hover_index_ == i) return -1;
    plat::Rect popup;
    bool info = false;
    // The second case is leaving an information mark: i is -1, the old pop-up closes and the
    // dividend strip is tried next.
    if (i >= 0 || (hover_kind_ == 1 && i != hover_index_)) {
        timer_->Stop();
        close_Popup();
        hover_kind_ = 1;
        hover_index_ = i;
        if (i >= 0 && i < count) {
            const stMineBar& bar = bars_[static_cast<std::size_t>(i)];
            popup = {p.x, p.y, p.x + bar.width * char_width_, p.y + bar.lines * line_height_ + 12};
            info = true;
        }
    }
    if (!info) {
        const int j = hit_DividedMark(p);
        if (j < 0) {
            hover_kind_ = 0;
            hover_index_ = -1;
            timer_->Stop();
            close_Popup();
            return -1;
        }
        if (hover_kind_ == kMineDividedKind && j == hover_index_) return -1;
        timer_->Stop();
        close_Popup();
        hover_kind_ = kMineDividedKind;
        hover_index_ = j;
        if (j >= count) return -1;
        int lines = 0, width = 0;
        // The hover stays noted but the timer stays stopped, so a record without a page opens
        // nothing and is not tried again while the mouse rests on it.
        if (!write_DividedHtml(bars_[static_cast<std::size_t>(j)].divided_index, lines, width)) return 1;
        popup = {p.x, p.y, p.x + width * char_width_, p.y + lines * line_height_ + 12};
    }
    // Kept in screen coordinates, since on_Timer compares it with the client area in the same
    // ones.
    mine_PopupRect() = host_ != nullptr ? host_->clientToScreen(popup) : popup;
    timer_->Start(host_);
    return 1;
}

int CInfo_Mine::on_MouseLeave() {
    if (!day_Period() || !notice_PopupVisible()) return -1;
    timer_->Stop();
    close_Popup();
    return 1;
}

void CInfo_Mine::on_Timer() {
    // One tick is enough: each hover opens the pop-up at most once.
    timer_->Stop();
    if (hover_index_ < 0 || data_ == nullptr) return;
    std::string url;
    if (hover_kind_ == 1) {
        if (hover_index_ >= static_cast<int>(bars_.size())) return;
        const std::int64_t t = data_->get_Int64Value(data_->get_FirstIndex() + hover_index_, L"ShiJian");
        if (t == 0 || bars_[static_cast<std::size_t>(hover_index_)].kind == 0) return;
        const auto goods = data_->get_Commodity();
        url = mine_ListUrl(kline_ServiceUrl(L"info_mine_url", L"http://info.talvor.cn"), goods ? goods->type : 0,
                           data_->get_StockCode(), t);
    } else if (hover_kind_ == kMineDividedKind) {
        // The page was written when the hover began; the tick only points to it.
        url = "file://" + divided_PagePath();
    }
    if (url.empty()) return;
    plat::Rect client = host_ != nullptr ? host_->clientToScreen(host_->clientRect()) : plat::Rect{};
    const plat::Rect rect = place_MinePopup(mine_PopupRect(), client);
    mine_PopupRect() = rect;
    show_NoticePopup(url, rect);
}

bool CInfo_Mine::write_DividedHtml(int index, int& lines, int& width) {
    if (!divided_ || divided_->empty() || index < 0 || index >= static_cast<int>(divided_->size())) return false;
    const std::wstring items =
        build_DividedItems((*divided_)[static_cast<std::size_t>(index)], data_->get_PriceDigits(), lines, width);
    // Happens for a record without date, shares, cash or rights.
    if (items.empty()) return false;
    const std::string style = kline_ServiceUrl(L"style_sheet_host", L"http://img.talvor.cn");
    std::wstring page =
        L"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        L"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"> \n"
        L"<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
        L"content=\"text/html; charset=gb2312\" />\n"
        L"<link type=\"text/css\" rel=\"stylesheet\" href=\"" +
        plat::text::fromUtf8(style) + L"//talvor//css//xxdl.css\" /></head>\n<body><div class=list><ul>\n" + items +
        L"</ul></div></body></html>";
    // Written beside and renamed, so the pop-up never reads half a page.
    const std::filesystem::path file = divided_PagePath();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The page declares gb2312, so its bytes go out as GBK, which contains it; change both
    // together.
    plat::sys::writeFileAtomically(file, plat::text::toGbk(page));
    return true;
}
