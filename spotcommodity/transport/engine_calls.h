#pragma once
// What the exchange transport asks of the trading module that opens it: the
// HTTP call, the replies' dispatch, the requests it makes by itself and the
// result store. The module hands its table to the transport's entry, so
// the transport's library links nothing of the module: the store, the
// settings and the platform's state stay one copy in the process.

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/spot_records.h"

namespace spot {

struct EngineCalls {
    int (*post_request)(const std::string& url, const std::string& body, std::string& reply);
    bool (*dispatch_reply)(int transport, const std::string& body, std::int64_t& retcode, std::string_view request);
    bool (*report_order_outcome)(std::string_view operation, const ResultHeader& result);
    std::string (*build_userlogin)(const userloginInput& credentials);
    void (*send_sys_time_query)(const sysTimeRequestRec& request);
    void (*send_commodity_data_query)(const userloginOutput& session);
    // The result store's parts the transport reads and writes.
    std::string (*server_address)();
    bool (*logged_in)();
    void (*set_logged_in)(bool value);
    int (*day_changed)();
    void (*session)(userloginOutput& out);
    void (*credentials)(userloginInput& out);
    void (*time)(sys_time_queryOutput& out);
    void (*set_transport_error)(const ResultHeader& in);
    void (*set_logoff)(const ResultHeader& in);
    void (*raise)(int kind);
};

// The engine's own calls (the trading module's, or the whole engine's in
// one program).
const EngineCalls& engineCalls();
// The calls the transport makes: the table its entry was given, or the
// engine's own where both are linked into one program.
const EngineCalls& engine();

}  // namespace spot
