// The request thread: sends the queued request texts one at a time, hands
// each reply to dispatch_reply and logs in again by itself when the server
// says the session has gone (-201).

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <ace/Message_Block.h>
#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>
#include <ace/Task.h>
#include <curl/curl.h>

#include "protocol/local_results.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "protocol/order_outcome.h"
#include "store/query_result.h"
#include "transport/engine_calls.h"
#include "transport/request_queue.h"
#include "transport/spot_log.h"

namespace {

using spot::operationOf;

constexpr std::size_t kWaterMark = 16384;
constexpr std::int64_t kSessionGone = -201;
// A server that answers the re-login itself with -201, or accepts it and
// answers everything after it with -201, would keep the request thread
// logging in forever, the password sent each time. Automatic logins with no
// other answer than -201 in between are counted; after this many the thread
// gives up, tells the user and stays logged out until the user logs in.
constexpr int kMaxRelogins = 3;
// The pause before the n-th automatic login in a row (0-based): none for
// the first, a session that simply expired comes back at once; then 1 s, 2 s.
std::chrono::milliseconds reloginPause(int done) {
    return done == 0 ? std::chrono::milliseconds(0) : std::chrono::milliseconds(1000) * (1 << (done - 1));
}

std::atomic<bool> g_started{false};
std::atomic<bool> g_busy{false};  // a request is being sent or its reply handled
std::atomic<std::thread::id> g_requestThread{};

// The heartbeat's queries: sent again every few seconds, so a copy already
// waiting is as good as a new one, and they are the first to go when the
// queue is full.
bool isRepeating(std::string_view operation) {
    return operation == "sys_time_query" || operation == "commodity_data_query";
}


}  // namespace

class Exchange_Query_Task : public ACE_Task<ACE_MT_SYNCH> {
public:
    Exchange_Query_Task() { msg_queue()->high_water_mark(kWaterMark), msg_queue()->low_water_mark(kWaterMark); }

    int open(void* = nullptr) override {
        if (g_started.exchange(true)) return 0;
        return activate();
    }

    enum class Offer { Queued, Repeat, Full };

    // Appends without ever waiting. The request thread is the only consumer
    // and may not wait on its own queue; any other thread is the user's or
    // the heartbeat's, and an exchange that does not answer must not hold
    // them (one transfer may take 20 s). A heartbeat query already waiting
    // is not queued twice; on a full queue the waiting heartbeat queries
    // make room for anything else, and what still finds it full is refused.
    Offer offer(ACE_Message_Block* block) {
        ACE_Time_Value noWait;  // an absolute time long past: never blocks
        const std::string text(block->rd_ptr());
        const bool repeating = isRepeating(operationOf(text));
        // Noted before it can be taken, so the taker always finds the note.
        if (repeating) note(text);
        const auto queued = [&](bool ok) {
            if (!ok && repeating) taken(text);
            return ok ? Offer::Queued : Offer::Full;
        };
        if (std::this_thread::get_id() == g_requestThread.load())
            return queued(msg_queue()->enqueue_tail(block, &noWait) != -1 || forceTail(block) != -1);
        std::lock_guard producers(producers_);
        if (repeating && waitingCopies(text) > 1) {
            taken(text);
            return Offer::Repeat;
        }
        if (msg_queue()->enqueue_tail(block, &noWait) != -1) return Offer::Queued;
        if (repeating) return queued(false);
        dropRepeating();
        return queued(msg_queue()->enqueue_tail(block, &noWait) != -1);
    }

    // A request leaves the queue (taken, flushed or dropped).
    void left(ACE_Message_Block* block) {
        const std::string_view text(block->rd_ptr());
        if (isRepeating(operationOf(text))) taken(std::string(text));
    }

    int put(ACE_Message_Block* block, ACE_Time_Value* = nullptr) override {
        return offer(block) == Offer::Queued ? 0 : -1;
    }

    int svc() override;

    std::vector<std::string> pending() {
        std::vector<std::string> texts;
        // The iterator takes the queue's lock at each step itself.
        for (ACE_Message_Queue_Iterator<ACE_MT_SYNCH> it(*msg_queue()); !it.done(); it.advance()) {
            ACE_Message_Block* block = nullptr;
            if (it.next(block)) texts.emplace_back(block->rd_ptr());
        }
        return texts;
    }

    // Flushed requests that were orders: their senders are told.
    std::vector<std::string> flushKeepingOrders() {
        std::vector<std::string> lost;
        ACE_Message_Block* block = nullptr;
        ACE_Time_Value noWait;
        while (!msg_queue()->is_empty() && msg_queue()->dequeue_head(block, &noWait) != -1) {
            const std::string_view text(block->rd_ptr());
            const auto operation = operationOf(text);
            if (spot::isOrderOperation(operation)) lost.emplace_back(operation);
            left(block);
            block->release();
        }
        return lost;
    }

    std::atomic<int> stop{0};

private:
    // Sleeps for `pause`, or less when the thread is being stopped.
    void pauseUnlessStopped(std::chrono::milliseconds pause) {
        const auto until = std::chrono::steady_clock::now() + pause;
        while (stop == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Ends automatic logins: logged out, waiting requests dropped (lost
    // orders reported by the caller), and a log-off result that says why.
    void giveUpRelogin(std::vector<std::string>& lostOrders);

    // The heartbeat queries waiting, by text: kept beside the queue, since
    // walking the queue while the request thread takes and frees its blocks
    // is not safe.
    void note(const std::string& text) {
        std::lock_guard guard(repeatsLock_);
        repeatsWaiting_.insert(text);
    }
    void taken(const std::string& text) {
        std::lock_guard guard(repeatsLock_);
        if (const auto at = repeatsWaiting_.find(text); at != repeatsWaiting_.end()) repeatsWaiting_.erase(at);
    }
    std::size_t waitingCopies(const std::string& text) {
        std::lock_guard guard(repeatsLock_);
        return repeatsWaiting_.count(text);
    }

    // Takes the waiting heartbeat queries out, the others keep their order.
    // Producers hold producers_, so only the request thread's own follow-ups
    // can come in between; it takes from the head and waits while the queue
    // is empty.
    void dropRepeating() {
        std::vector<ACE_Message_Block*> kept;
        ACE_Message_Block* block = nullptr;
        ACE_Time_Value noWait;
        int dropped = 0;
        while (!msg_queue()->is_empty() && msg_queue()->dequeue_head(block, &noWait) != -1) {
            if (isRepeating(operationOf(block->rd_ptr()))) {
                left(block);
                block->release();
                ++dropped;
            } else {
                kept.push_back(block);
            }
        }
        for (ACE_Message_Block* k : kept)
            if (msg_queue()->enqueue_tail(k, &noWait) == -1 && forceTail(k) == -1) k->release();
        spot::logLineNumber("请求队列已满，丢弃等待中的行情和时间查询%lld个\n", dropped);
    }

    std::mutex producers_;         // serialises the producers other than the request thread
    std::mutex repeatsLock_;
    std::multiset<std::string> repeatsWaiting_;
    int reloginsInARow_ = 0;       // request thread only
    bool reloginStopped_ = false;  // request thread only

    int forceTail(ACE_Message_Block* block) {
        // Over the high-water mark: raise it for this one block rather than
        // deadlock the only thread that empties the queue.
        const std::size_t mark = msg_queue()->high_water_mark();
        msg_queue()->high_water_mark(mark + block->total_size());
        ACE_Time_Value noWait;
        const int result = msg_queue()->enqueue_tail(block, &noWait);
        msg_queue()->high_water_mark(mark);
        return result == -1 ? -1 : 0;
    }
};

using Exchange_Query_Singleton = ACE_Singleton<Exchange_Query_Task, ACE_Null_Mutex>;

namespace {

Exchange_Query_Task* task() { return Exchange_Query_Singleton::instance(); }

std::string endpoint() { return "http://" + spot::engine().server_address() + "/tradeweb/mobileServlet"; }

// An order the re-login swallowed is reported as a failure of its kind; it
// is not sent again by itself.
void reportLostOrder(std::string_view operation) {
    ResultHeader lost;
    lost.RETCODE = kSessionGone;
    lost.MESSAGE = operation == "ordersubmit" ? L"登录已失效，委托未提交，请重新下单" : L"登录已失效，撤单未提交，请重新撤单";
    spot::engine().report_order_outcome(operation, lost);
}

// A request the full queue refused never left: the user is told the
// exchange does not answer, an order or cancel under its own kind.
void reportNotSent(std::string_view operation) {
    spot::logLineText("请求队列已满，请求未发出：%s\n", std::string(operation).c_str());
    ResultHeader refused;
    refused.RETCODE = spot::kRequestNotSent;
    refused.MESSAGE = std::wstring(spot::kExchangeFailed) + L"交易服务器长时间没有应答，" +
                      (operation == "ordersubmit" ? L"委托未提交，请稍后再试。" : L"撤单未提交，请稍后再试。");
    if (spot::engine().report_order_outcome(operation, refused)) return;
    refused.MESSAGE = L"交易服务器长时间没有应答，请求未发出，请稍后再试。";
    spot::engine().set_transport_error(refused);
    spot::engine().raise(kNetwork);
}

}  // namespace

void Exchange_Query_Task::giveUpRelogin(std::vector<std::string>& lostOrders) {
    spot::logLine("重新登录失败，停止自动登录\n");
    reloginStopped_ = true;
    const spot::EngineCalls& store = spot::engine();
    store.set_logged_in(false);
    for (auto& lost : flushKeepingOrders()) lostOrders.push_back(std::move(lost));
    ResultHeader stopped;
    stopped.RETCODE = kSessionGone;
    stopped.MESSAGE = L"登录已失效，自动重新登录" + std::to_wstring(kMaxRelogins) + L"次未成功，已停止。请重新登录！";
    store.set_logoff(stopped);
    store.raise(kUserLogoff);
}

int Exchange_Query_Task::svc() {
    g_requestThread = std::this_thread::get_id();
    while (stop == 0) {
        ACE_Message_Block* block = nullptr;
        if (getq(block) == -1) continue;
        left(block);
        g_busy = true;
        const std::string text(block->rd_ptr());
        std::string reply;
        const int code = spot::engine().post_request(endpoint(), text, reply);
        spot::logLineText("网络请求返回值：%s\n", curl_easy_strerror(static_cast<CURLcode>(code)));
        std::int64_t retcode = -1;
        const auto operation = operationOf(text);
        spot::engine().dispatch_reply(code, reply, retcode, operation);
        spot::logLineNumber("请求返回值：%lld  \n", static_cast<std::int32_t>(retcode));

        std::vector<std::string> lostOrders;
        // The user's own login starts the count afresh; a reply that carries
        // another RETCODE than -201 shows the session works. A transport
        // failure or an empty or unreadable reply shows nothing either way.
        const bool sessionWorks = code == 0 && retcode != -1 && retcode != kSessionGone;
        if (operation == "userlogin") reloginStopped_ = false;
        if (operation == "userlogin" || sessionWorks) reloginsInARow_ = 0;
        if (retcode == kSessionGone && spot::isOrderOperation(operation))
            lostOrders.emplace_back(operation);
        while (retcode == kSessionGone && !reloginStopped_ && stop == 0) {
            if (reloginsInARow_ == kMaxRelogins) {
                giveUpRelogin(lostOrders);
                break;
            }
            pauseUnlessStopped(reloginPause(reloginsInARow_++));
            spot::logLine("Receive 11111111111111111需要重新登录\n");
            spot::engine().set_logged_in(false);
            for (auto& lost : flushKeepingOrders()) lostOrders.push_back(std::move(lost));
            userloginInput credentials;
            spot::engine().credentials(credentials);
            reply.clear();
            const int loginCode = spot::engine().post_request(endpoint(), spot::engine().build_userlogin(credentials), reply);
            retcode = -1;
            spot::engine().dispatch_reply(loginCode, reply, retcode, "userlogin");
            spot::logLineNumber("请求返回值：%lld  \n", static_cast<std::int32_t>(retcode));
        }
        for (const auto& lost : lostOrders) reportLostOrder(lost);
        block->release();
        g_busy = false;
    }
    return 0;
}

namespace spot {

void queue_request(const std::string& text) {
    auto* block = new ACE_Message_Block(text.size() + 1);
    std::memcpy(block->wr_ptr(), text.c_str(), text.size() + 1);
    block->wr_ptr(text.size() + 1);
    const auto offered = task()->offer(block);
    if (offered == Exchange_Query_Task::Offer::Queued) return;
    block->release();
    const auto operation = operationOf(text);
    // A heartbeat query finds its copy waiting or the next tick sends it.
    if (offered == Exchange_Query_Task::Offer::Repeat || isRepeating(operation)) return;
    reportNotSent(operation);
}

void adopt_request_thread() { g_requestThread = std::this_thread::get_id(); }

bool request_thread_idle() { return !g_busy.load() && task()->msg_queue()->is_empty(); }

void flush_requests() { task()->flushKeepingOrders(); }

std::vector<std::string> pending_requests() { return task()->pending(); }

namespace {

// The request thread is stopped and joined when the process ends, before
// ACE tears its singletons down (ACE waits for its threads then).
void stopRequestThread() {
    Exchange_Query_Task* t = task();
    t->stop = 1;
    t->msg_queue()->deactivate();
    t->wait();
}

}  // namespace

int start_request_thread() {
    const bool first = !g_started.load();
    const int result = task()->open();
    if (first && result == 0) std::atexit(stopRequestThread);
    return result;
}

}  // namespace spot
