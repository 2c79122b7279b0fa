/*
 * Holds the latest results and session values of the process behind one lock, and tells listeners
 * which kind of result has changed. A writer first stores a result through a setter and then calls
 * raise with the kind; the signal carries no data, so a slot fetches the result with the matching
 * getter. Setters do not raise by themselves. Getters hand out copies, so a caller keeps a stable
 * snapshot while other threads go on writing.
 */
#include "store/query_result.h"

#include <chrono>
#include <mutex>

#include <boost/signals2/signal.hpp>

struct QueryResult::State {
    // Recursive because reset_for_test calls clear while it already holds the lock; a plain mutex
    // would deadlock there.
    mutable std::recursive_mutex lock;
    boost::signals2::signal<void(int)> result_ready;

    int day_changed = 0;
    ResultHeader transport_error;
    bool logged_in = false;
    userloginOutput session;
    userloginInput credentials;
    ResultHeader logoff;
    check_userOutput check;
    ResultHeader password;
    firm_infoOutput firm;
    ResultHeader order;
    ResultHeader cancel;
    queryTradeOutput trades;
    // Starts with RETCODE -1 and the local clock, so a reader has a usable time before the
    // exchange has answered.
    sys_time_queryOutput time = QueryResult::new_time_result();
    my_order_queryOutput orders_today;
    holding_queryOutput holdings;
    my_order_queryOutput orders_week;
    commodity_data_queryOutput market;
    GoodsInfoRecordOutput commodities;
    std::string server_address = kDefaultServerAddress;
};

QueryResult::QueryResult() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete; unique_ptr cannot delete it from the header, which only
// declares it.
QueryResult::~QueryResult() = default;

QueryResult* QueryResult::instance() {
    // Initialised once even when several threads call first. It is never deleted, so threads still
    // running at process exit can go on using it.
    static QueryResult* const store = new QueryResult();  // lives until process end
    return store;
}

sys_time_queryOutput QueryResult::new_time_result() {
    sys_time_queryOutput result;
    result.RETCODE = -1;
    result.TV_U = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    return result;
}

// Each pair locks for one copy only. A get followed by a set is two separate steps: a write by
// another thread in between is overwritten, so callers must not build read-modify-write sequences
// on them.
#define SPOT_STORE_PAIR(getter, setter, Type, member)                      \
    void QueryResult::getter(Type& out) const {                            \
        std::lock_guard guard(state_->lock);                               \
        out = state_->member;                                              \
    }                                                                      \
    void QueryResult::setter(const Type& in) {                             \
        std::lock_guard guard(state_->lock);                               \
        state_->member = in;                                               \
    }

SPOT_STORE_PAIR(get_session, set_session, userloginOutput, session)
SPOT_STORE_PAIR(get_credentials, set_credentials, userloginInput, credentials)
SPOT_STORE_PAIR(get_logoff, set_logoff, ResultHeader, logoff)
SPOT_STORE_PAIR(get_check, set_check, check_userOutput, check)
SPOT_STORE_PAIR(get_password, set_password, ResultHeader, password)
SPOT_STORE_PAIR(get_firm, set_firm, firm_infoOutput, firm)
SPOT_STORE_PAIR(get_order, set_order, ResultHeader, order)
SPOT_STORE_PAIR(get_cancel, set_cancel, ResultHeader, cancel)
SPOT_STORE_PAIR(get_trades, set_trades, queryTradeOutput, trades)
SPOT_STORE_PAIR(get_time, set_time, sys_time_queryOutput, time)
SPOT_STORE_PAIR(get_orders_today, set_orders_today, my_order_queryOutput, orders_today)
SPOT_STORE_PAIR(get_orders_week, set_orders_week, my_order_queryOutput, orders_week)
SPOT_STORE_PAIR(get_holdings, set_holdings, holding_queryOutput, holdings)
SPOT_STORE_PAIR(get_market, set_market, commodity_data_queryOutput, market)
SPOT_STORE_PAIR(get_commodities, set_commodities, GoodsInfoRecordOutput, commodities)
SPOT_STORE_PAIR(get_transport_error, set_transport_error, ResultHeader, transport_error)
#undef SPOT_STORE_PAIR

bool QueryResult::get_logged_in() const {
    std::lock_guard guard(state_->lock);
    return state_->logged_in;
}
void QueryResult::set_logged_in(bool value) {
    std::lock_guard guard(state_->lock);
    state_->logged_in = value;
}
int QueryResult::get_day_changed() const {
    std::lock_guard guard(state_->lock);
    return state_->day_changed;
}
void QueryResult::set_day_changed(int value) {
    std::lock_guard guard(state_->lock);
    state_->day_changed = value;
}
std::string QueryResult::get_server_address() const {
    std::lock_guard guard(state_->lock);
    return state_->server_address;
}
void QueryResult::set_server_address(const std::string& address) {
    std::lock_guard guard(state_->lock);
    state_->server_address = address;
}

void QueryResult::clear() {
    // Held across all the assignments, so a getter on another thread waits and never meets a
    // half-cleared result. The session, credentials, server address and the order, cancel and
    // password replies stay, and no signal is raised.
    std::lock_guard guard(state_->lock);
    state_->logged_in = false;
    state_->time = new_time_result();
    state_->firm = {};
    state_->trades = {};
    state_->holdings = {};
    state_->orders_today = {};
    state_->orders_week = {};
    state_->market = {};
    state_->commodities = {};
}

boost::signals2::connection QueryResult::connect(const std::function<void(int)>& slot) {
    return state_->result_ready.connect(slot);
}

// Runs the slots one after another on the calling thread, without the store's lock. A slot may
// therefore call any accessor, and a slow one delays the caller but not other threads' reads.
void QueryResult::raise(int kind) { state_->result_ready(kind); }

void QueryResult::reset_for_test() {
    std::lock_guard guard(state_->lock);
    state_->day_changed = 0;
    state_->transport_error = {};
    state_->logged_in = false;
    state_->session = {};
    state_->credentials = {};
    state_->logoff = {};
    state_->check = {};
    state_->password = {};
    state_->order = {};
    state_->cancel = {};
    state_->server_address = kDefaultServerAddress;
    // Resets the members not listed above, such as time, firm and holdings; a new member of State
    // belongs either here or in clear.
    clear();
}
