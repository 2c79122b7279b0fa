#pragma once
// QuickOrderRun: one run of "快捷反手" (quick reverse) or "快捷平仓" (quick
// close) over the selected holding lines, without its window. It places one
// order per leg, recognises it in the period's order list, follows the fill
// notices, cancels an order left unfilled for five seconds and places the
// open quantity again, and keeps the run's log text.
//
// The host (the order-log dialog) supplies the facade's actions, the timer
// and the clock; tests supply their own.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pages/holding_lines.h"
#include "protocol/spot_records.h"

namespace spot {

struct QuickOrderHost {
    // Queues the order (the facade's open_Order).
    std::function<void(const ordersubmit&)> place;
    // Asks for the cancel of one order (the facade's cancel_Order, which
    // confirms first); true when it was queued.
    std::function<bool(std::int64_t)> cancel;
    // The current price of a display code: 2 BID, 3 OFFER.
    std::function<double(const std::wstring&, unsigned)> price;
    std::function<void(int ms)> startTimer;
    std::function<void()> stopTimer;
    std::function<std::chrono::system_clock::time_point()> now;
};

class QuickOrderRun {
public:
    static constexpr int kReverse = 1;
    static constexpr int kClose = 2;
    static constexpr int kUnfilledMs = 5000;

    explicit QuickOrderRun(QuickOrderHost host);

    void load(const std::vector<stTradeOrder>& lines);
    // Starts a run over the loaded lines with `orders` as the snapshot of the
    // period's orders; nothing without lines.
    void start(int mode, const my_order_queryOutput& orders);

    // Results, as the facade passes them on.
    void onWeekOrders(const my_order_queryOutput& orders);
    void onServerTime(const sys_time_queryOutput& time);
    void onCancel(const ResultHeader& cancel);
    // The five seconds ran out.
    void onTimer();
    // The dialog's button: stops a running run (cancelling its open order)
    // or closes a finished one; the log is emptied either way.
    void onButton();

    // Esc: the window hides, the run keeps its state and ignores results.
    void hide() { active_ = false; }
    bool active() const { return active_; }
    bool finished() const { return finished_; }
    const std::wstring& log() const { return log_; }
    std::int64_t watchedOrder() const { return watched_; }
    int remaining() const { return remaining_; }
    int leg() const { return leg_; }
    std::size_t linesLeft() const { return queue_.size(); }

private:
    // Places the front line's order for `leg`; `quantity` 0 takes the
    // line's whole quantity.
    void place(int leg, int quantity);
    void logEntry(const std::wstring& body, bool heading);
    void logHeading();
    std::wstring frontCode() const;
    bool frontLong() const;
    void lineDone();

    QuickOrderHost host_;
    std::deque<stTradeOrder> queue_;
    std::vector<std::int64_t> snapshot_;
    int mode_ = 0;
    std::int64_t watched_ = 0;
    int leg_ = 0;
    int remaining_ = 0;
    bool finished_ = true;
    // Results count only while the run's window is up.
    bool active_ = false;
    bool cancelAsked_ = false;
    // The last server-time reply whose fills were applied: a result raised
    // again must not take the same fills twice.
    std::int64_t appliedTimeStamp_ = 0;
    std::wstring appliedTimeText_;
    std::wstring log_;
};

}  // namespace spot
