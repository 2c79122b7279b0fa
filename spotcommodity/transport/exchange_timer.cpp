/*
 * Runs an ACE reactor on a detached thread and turns its timer expiries into heartbeat ticks.
 * start_timer_thread_once lets one caller through to the starter, which by default spawns
 * timerThread; that thread schedules the handler and runs the event loop, whose timeouts reach
 * heartbeat_tick. A tick reads login state, session and time through engine(), so the engine's
 * calls must be set before the thread starts.
 */
#include "transport/exchange_timer.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <ace/Event_Handler.h>
#include <ace/Reactor.h>
#include <ace/Thread_Manager.h>
#include <ace/Time_Value.h>

#include "protocol/operations.h"
#include "store/query_result.h"
#include "transport/engine_calls.h"
#include "transport/spot_log.h"

namespace spot {
namespace {

std::uint64_t g_ticks = 0;          // timer thread only
bool g_firstQuery = true;           // timer thread only
std::atomic<bool> g_timerStarted{false};

// The server's quiet hours: no market-data polling.
bool isQuietHour(int hour) { return (hour >= 16 && hour <= 18) || (hour >= 4 && hour <= 8); }

}  // namespace

}  // namespace spot

class Exchange_Event_Handler : public ACE_Event_Handler {
public:
    int handle_timeout(const ACE_Time_Value&, const void*) override {
        spot::heartbeat_tick();
        // Zero keeps the timer scheduled; -1 would make the reactor cancel it and call
        // handle_close, which deletes the handler.
        return 0;
    }
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override {
        delete this;
        return 0;
    }
};

namespace spot {

void heartbeat_tick() {
    // Counted before the login check, so the rhythm runs on while logged out: after a login at
    // tick 7 the first time query goes out at tick 12.
    ++g_ticks;
    const EngineCalls& store = engine();
    if (!store.logged_in()) return;
    userloginOutput session;
    store.session(session);
    sys_time_queryOutput time;
    store.time(time);

    if (g_ticks % 6 == 0) {
        sysTimeRequestRec request;
        request.user_id = session.NAME;
        request.LAST_ID = 0;
        request.TD_CNT = time.TD_TTL;
        request.session_id = session.RETCODE;
        request.CU_LG = g_firstQuery || store.day_changed() == 1;
        // Cleared only once a query is built, so ticks while logged out leave CU_LG set for the
        // first one.
        g_firstQuery = false;
        store.send_sys_time_query(request);
        logLine("insert 9交易时间查询\n");
    }

    const std::time_t seconds = static_cast<std::time_t>(time.TV_U / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    if (isQuietHour(local.tm_hour)) return;
    if (g_ticks % 2 == 0) {
        logLine("insert 13.行情信息查询\n");
        store.send_commodity_data_query(session);
    }
}

void reset_heartbeat_for_test() {
    g_ticks = 0;
    g_firstQuery = true;
}

namespace {

ACE_THR_FUNC_RETURN timerThread(void*) {
    auto* handler = new (std::nothrow) Exchange_Event_Handler();
    if (!handler) {
        errno = ENOMEM;
        return 0;
    }
    ACE_Reactor* reactor = ACE_Reactor::instance();
    reactor->schedule_timer(handler, nullptr, ACE_Time_Value::zero, ACE_Time_Value(0, 500000));
    // The reactor singleton may have been created on another thread, and its event loop serves
    // only the owner.
    reactor->owner(ACE_Thread::self());
    reactor->run_reactor_event_loop();
    return 0;
}

std::function<void()>& starter() {
    static std::function<void()> start = [] {
        if (ACE_Thread_Manager::instance()->spawn(timerThread, nullptr, THR_NEW_LWP | THR_DETACHED) != -1)
            std::atexit([] { ACE_Reactor::instance()->end_reactor_event_loop(); });
    };
    return start;
}

}  // namespace

void set_timer_thread_starter(std::function<void()> start) { starter() = std::move(start); }
bool timer_thread_started() { return g_timerStarted.load(); }

void start_timer_thread_once() {
    if (g_timerStarted.exchange(true)) return;
    starter()();
}

}  // namespace spot
