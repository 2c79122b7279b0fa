// The engine's table of calls for the exchange transport.

#include "transport/engine_calls.h"

#include "protocol/operations.h"
#include "protocol/order_outcome.h"
#include "store/query_result.h"
#include "transport/http_transport.h"

namespace spot {

// The table is a function-local static: built once, on the first call, even when several threads
// arrive together, and shared by reference afterwards. Callers may therefore keep the reference
// for the life of the program.
const EngineCalls& engineCalls() {
    // Designated initialisers must follow the member order of EngineCalls, and a member left out
    // would be silently empty. The lambdas fetch QueryResult::instance() at each call, so building
    // the table does not touch the store.
    static const EngineCalls calls{
        .post_request = post_request,
        .dispatch_reply = ::dispatch_reply,
        .report_order_outcome = reportOrderOutcome,
        .build_userlogin = ::build_userlogin,
        .send_sys_time_query = ::send_sys_time_query,
        .send_commodity_data_query = ::send_commodity_data_query,
        .server_address = [] { return QueryResult::instance()->get_server_address(); },
        .logged_in = [] { return QueryResult::instance()->get_logged_in(); },
        .set_logged_in = [](bool value) { QueryResult::instance()->set_logged_in(value); },
        .day_changed = [] { return QueryResult::instance()->get_day_changed(); },
        .session = [](userloginOutput& out) { QueryResult::instance()->get_session(out); },
        .credentials = [](userloginInput& out) { QueryResult::instance()->get_credentials(out); },
        .time = [](sys_time_queryOutput& out) { QueryResult::instance()->get_time(out); },
        .set_transport_error = [](const ResultHeader& in) { QueryResult::instance()->set_transport_error(in); },
        .set_logoff = [](const ResultHeader& in) { QueryResult::instance()->set_logoff(in); },
        .raise = [](int kind) { QueryResult::instance()->raise(kind); }};
    return calls;
}

}  // namespace spot
