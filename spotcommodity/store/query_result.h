#pragma once
// QueryResult: the process's one store of session state and of the latest
// result of every exchange operation, keyed by result kind.
//
// Threads: every accessor copies under the store's recursive lock, which is
// held only for that copy. The reply parser writes on the request thread and
// then raises result_ready there, outside the lock; slots must not touch
// windows (they post a message with the kind instead).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "protocol/spot_records.h"

class QueryResult {
public:
    static QueryResult* instance();

    bool get_logged_in() const;
    void set_logged_in(bool value);
    int get_day_changed() const;
    void set_day_changed(int value);

    void get_session(userloginOutput& out) const;
    void set_session(const userloginOutput& in);
    void get_credentials(userloginInput& out) const;
    void set_credentials(const userloginInput& in);
    void get_logoff(ResultHeader& out) const;
    void set_logoff(const ResultHeader& in);
    void set_check(const check_userOutput& in);
    void get_check(check_userOutput& out) const;
    void get_password(ResultHeader& out) const;
    void set_password(const ResultHeader& in);
    void get_firm(firm_infoOutput& out) const;
    void set_firm(const firm_infoOutput& in);
    void get_order(ResultHeader& out) const;
    void set_order(const ResultHeader& in);
    void get_cancel(ResultHeader& out) const;
    void set_cancel(const ResultHeader& in);
    void get_trades(queryTradeOutput& out) const;
    void set_trades(const queryTradeOutput& in);
    void get_time(sys_time_queryOutput& out) const;
    void set_time(const sys_time_queryOutput& in);
    void get_orders_today(my_order_queryOutput& out) const;
    void set_orders_today(const my_order_queryOutput& in);
    void get_orders_week(my_order_queryOutput& out) const;
    void set_orders_week(const my_order_queryOutput& in);
    void get_holdings(holding_queryOutput& out) const;
    void set_holdings(const holding_queryOutput& in);
    void get_market(commodity_data_queryOutput& out) const;
    void set_market(const commodity_data_queryOutput& in);
    void get_commodities(GoodsInfoRecordOutput& out) const;
    void set_commodities(const GoodsInfoRecordOutput& in);
    void get_transport_error(ResultHeader& out) const;
    void set_transport_error(const ResultHeader& in);
    std::string get_server_address() const;
    void set_server_address(const std::string& address);

    // logged_in false; time, firm, trades, holdings, both order lists,
    // market data and commodity list back to new results.
    void clear();

    boost::signals2::connection connect(const std::function<void(int)>& slot);
    void raise(int kind);

    // Back to the state of a new store (tests only; no slot is disconnected).
    void reset_for_test();

    // A new time result: RETCODE -1 and the local clock as TV_U.
    static sys_time_queryOutput new_time_result();

    QueryResult();
    ~QueryResult();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The default trade server until spot.ini names one (host:port).
inline constexpr const char* kDefaultServerAddress = "127.0.0.1:8080";
