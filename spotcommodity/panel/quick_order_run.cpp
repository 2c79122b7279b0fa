/*
 * Closes a queue of holdings one line at a time through host callbacks, and in reverse mode
 * follows each close with an opening order on the same side. start places the first order,
 * onWeekOrders learns its number, and onServerTime subtracts fills until lineDone moves to the
 * next leg or line. When the timer fires first, the order is cancelled and onCancel places the
 * open part again. load has to come before start, which does nothing on an empty queue. The
 * handlers share watched_, which is 0 while no order number is known, and remaining_, the lots
 * still open.
 */
#include "panel/quick_order_run.h"

#include <algorithm>
#include <ctime>
#include <cwchar>

#include "display/number_text.h"

namespace spot {
namespace {

std::wstring price2(double value) { return fixedText(value, 2); }

std::wstring stamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    wchar_t text[64];
    std::wcsftime(text, 64, L"%Y-%m-%d %H:%M:%S", &local);
    // The remainder is negative for a time before the epoch, so 1000 is added below: -1 becomes
    // 999.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    return std::wstring(L"<") + text + L". " + std::to_wstring(millis < 0 ? millis + 1000 : millis) + L">  ";
}

const wchar_t* legWord(int leg) { return leg == 1 ? L"开仓" : L"平仓"; }

}  // namespace

QuickOrderRun::QuickOrderRun(QuickOrderHost host) : host_(std::move(host)) {}

void QuickOrderRun::load(const std::vector<stTradeOrder>& lines) {
    queue_.assign(lines.begin(), lines.end());
}

void QuickOrderRun::start(int mode, const my_order_queryOutput& orders) {
    if (queue_.empty()) return;
    // The existing order numbers are noted before placing, because onWeekOrders recognises the new
    // order by its absence from this list.
    snapshot_.clear();
    for (const orderREC& order : orders.list) snapshot_.push_back(order.OR_N);
    mode_ = mode;
    leg_ = 2;
    watched_ = 0;
    cancelAsked_ = false;
    finished_ = false;
    active_ = true;
    logHeading();
    place(leg_, 0);
}

std::wstring QuickOrderRun::frontCode() const { return queue_.empty() ? L"" : displayCode(queue_.front().CO_I); }

bool QuickOrderRun::frontLong() const { return !queue_.empty() && queue_.front().BU_H > 0; }

// Places one order for the front line; a quantity of 0 means its full holding. The side follows
// the holding and not the leg: 3 bought lots are sold with leg 2 to close, then in reverse mode 3
// more are sold with leg 1 to open.
void QuickOrderRun::place(int leg, int quantity) {
    if (queue_.empty()) return;
    const stTradeOrder& line = queue_.front();
    ordersubmit order;
    const std::wstring code = displayCode(line.CO_I);
    order.COMMODITY_ID = L"99" + code;
    order.QTY = quantity > 0 ? quantity : (line.BU_H > 0 ? line.BU_H : line.SE_H);
    order.BUY_SELL = line.BU_H > 0 ? 2 : 1;
    order.PRICE = host_.price ? host_.price(code, order.BUY_SELL == 2 ? 2u : 3u) : 0;
    order.SETTLE_BASIS = leg;
    order.CLOSEMODE = 1;
    order.TIMEFLAG = 0;
    leg_ = leg;
    remaining_ = order.QTY;
    watched_ = 0;
    cancelAsked_ = false;
    if (host_.place) host_.place(order);
    logEntry(L"自动下单：" + code + L" " + (line.BU_H > 0 ? L"卖出" : L"买入") + L" " + legWord(leg) + L" " +
                 std::to_wstring(order.QTY) + L"手 价格：" + price2(order.PRICE),
             false);
}

void QuickOrderRun::logHeading() {
    logEntry(L"对 " + frontCode() + L"(" + (frontLong() ? L"买" : L"卖") +
                 (mode_ == kReverse ? L") 快捷反手(" : L") 快捷平仓(") + legWord(leg_) + L")",
             true);
}

void QuickOrderRun::logEntry(const std::wstring& body, bool heading) {
    log_ += L"\n";
    if (heading) log_ += L"\r\n";
    log_ += stamp(host_.now ? host_.now() : std::chrono::system_clock::now());
    log_ += body;
    log_ += L"\r\n";
}

void QuickOrderRun::onWeekOrders(const my_order_queryOutput& orders) {
    if (!active_) return;
    // A list no longer than the snapshot is taken as not yet holding the new order, so the run
    // waits for a later one.
    if (orders.list.empty() || orders.list.size() <= snapshot_.size()) return;
    for (const orderREC& order : orders.list) {
        if (std::find(snapshot_.begin(), snapshot_.end(), order.OR_N) == snapshot_.end()) {
            watched_ = order.OR_N;
            break;
        }
    }
    snapshot_.clear();
    for (const orderREC& order : orders.list) snapshot_.push_back(order.OR_N);
    if (host_.startTimer) host_.startTimer(kUnfilledMs);
    logEntry(L"下单完毕，委托号：" + std::to_wstring(watched_), false);
}

void QuickOrderRun::onServerTime(const sys_time_queryOutput& time) {
    if (!active_ || watched_ <= 0) return;
    if (!time.new_trade || time.notices.empty()) return;
    // An answer with the same stamp and text as the last applied one is skipped, otherwise its
    // fills would be subtracted twice.
    if (time.TV_U == appliedTimeStamp_ && time.CU_T == appliedTimeText_) return;
    appliedTimeStamp_ = time.TV_U;
    appliedTimeText_ = time.CU_T;
    for (const tradeNoticeRec& fill : time.notices) {
        // lineDone resets watched_ to 0, directly or through place, so this test also keeps later
        // notices in the same answer from counting toward the next order.
        if (watched_ <= 0 || fill.OR_N != watched_) continue;
        if (host_.stopTimer) host_.stopTimer();
        remaining_ -= fill.TDQTY;
        const std::wstring id = std::to_wstring(watched_);
        if (remaining_ > 0) {
            logEntry(L"委托单 " + id + L" 部分成交,剩余：" + std::to_wstring(remaining_) + L"手", false);
            continue;
        }
        logEntry(L"委托单 " + id + L" 已全部成交", false);
        lineDone();
    }
}

void QuickOrderRun::lineDone() {
    if (leg_ == 2 && mode_ == kReverse) {
        leg_ = 1;
        logHeading();
        place(1, 0);
        return;
    }
    if (!queue_.empty()) queue_.pop_front();
    if (!queue_.empty()) {
        leg_ = 2;
        logHeading();
        place(2, 0);
        return;
    }
    watched_ = 0;
    remaining_ = 0;
    // active_ stays true here; onButton clears it and empties the finished queue.
    finished_ = true;
}

void QuickOrderRun::onCancel(const ResultHeader& cancel) {
    // Only the cancel this run asked for re-places, and only what is still
    // open: a cancel of some other order leaves the run alone.
    if (!active_ || !cancelAsked_ || cancel.RETCODE != 0) return;
    logEntry(L"委托单 " + std::to_wstring(watched_) + L"到限定时间未成交，已撤单", false);
    const int open = remaining_;
    watched_ = 0;
    cancelAsked_ = false;
    logHeading();
    // place asks the host for a new price and sends only the open part: an order of 5 with 2
    // filled goes out again as 3.
    place(leg_, open);
}

void QuickOrderRun::onTimer() {
    if (host_.stopTimer) host_.stopTimer();
    if (!active_ || watched_ <= 0) return;
    // Stays false when there is no cancel callback or it returns false, and onCancel then places
    // nothing again.
    cancelAsked_ = host_.cancel && host_.cancel(watched_);
}

void QuickOrderRun::onButton() {
    if (finished_) {
        queue_.clear();
        watched_ = 0;
        leg_ = 0;
        remaining_ = 0;
    }
    // active_ is cleared below, so an answer to this cancel that arrives later is ignored by
    // onCancel and the order is not placed again.
    if (watched_ > 0 && remaining_ > 0 && host_.cancel) host_.cancel(watched_);
    log_.clear();
    snapshot_.clear();
    if (host_.stopTimer) host_.stopTimer();
    active_ = false;
}

}  // namespace spot
