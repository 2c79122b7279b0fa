#pragma once
// Request builders (send_*) and reply readers (read_*) of the fourteen
// exchange operations, and the reply dispatcher.
//
// Builders may run on any thread: they queue the request text and return.
// Readers and dispatch_reply run on the request thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/reply_tree.h"
#include "protocol/spot_records.h"

// ---- Session --------------------------------------------------------------
std::string build_userlogin(const userloginInput& credentials);
void send_userlogin(const userloginInput& credentials);
void send_userlogoff(const userloginOutput& session);
void send_check_user(const userloginOutput& session);
void send_change_password(const change_passwordInput& request);
void send_firm_info(const userloginOutput& session);
std::int64_t read_userlogin(const spot::ReplyTree& reply, userloginOutput& out);
std::int64_t read_result(const spot::ReplyTree& reply, ResultHeader& out);
std::int64_t read_check_user(const spot::ReplyTree& reply, check_userOutput& out);
std::int64_t read_firm_info(const spot::ReplyTree& reply, firm_infoOutput& out);
// The burst after a complete login and on a new trading day.
void refresh_session_data();

// ---- Orders ---------------------------------------------------------------
std::string build_ordersubmit(const ordersubmit& order);
void send_ordersubmit(const ordersubmit& order);
void send_ordercancel(const idRequestRec& request);
std::int64_t read_ordersubmit(const spot::ReplyTree& reply, ResultHeader& out);
std::int64_t read_ordercancel(const spot::ReplyTree& reply, ResultHeader& out);
// Queries both order lists of the session (after an accepted order or
// cancel, and after one whose outcome is unknown).
void queue_order_list_queries();

// ---- Order and trade queries ----------------------------------------------
void send_querytrade(const idRequestRec& request);
void send_order_query(const orderQueryRec& request, const std::string& name);
std::int64_t read_querytrade(const spot::ReplyTree& reply, queryTradeOutput& out);
std::int64_t read_order_query(const spot::ReplyTree& reply, my_order_queryOutput& out);

// ---- Holding and commodity queries ----------------------------------------
void send_holding_query(const holdingQueryRec& request);
void send_commodity_data_query(const userloginOutput& session);
void send_querycommodity(const userloginOutput& session);
std::int64_t read_holding_query(const spot::ReplyTree& reply, holding_queryOutput& out);
std::int64_t read_commodity_data_query(const spot::ReplyTree& reply, commodity_data_queryOutput& out);
std::int64_t read_querycommodity(const spot::ReplyTree& reply, GoodsInfoRecordOutput& out);

// ---- Server time ------------------------------------------------------------
void send_sys_time_query(const sysTimeRequestRec& request);
std::int64_t read_sys_time_query(const spot::ReplyTree& reply, sys_time_queryOutput& out);

// ---- Dispatch ---------------------------------------------------------------
// Turns one HTTP exchange into a stored result and a result_ready kind.
// `transport` is the CURLcode; `retcode` is written as the protocol says
// (0 after a transport failure, the reply's RETCODE once read).
// `request` names the operation that was sent. A failed exchange (transport
// failure, empty or unreadable reply) is raised as kind 0 with its reason,
// or, for an order or a cancel, as that kind with kOutcomeUnknown and the
// order lists queried again. A reply is dispatched as the answer to
// `request`: one that names another operation is such a failure, nothing
// of it stored. Without `request` the reply's own name decides. False for a
// failed exchange.
bool dispatch_reply(int transport, const std::string& body, std::int64_t& retcode, std::string_view request = {});
