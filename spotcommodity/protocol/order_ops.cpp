// Order operations: ordersubmit and ordercancel.

#include "protocol/operations.h"
#include "protocol/read_header.h"
#include "protocol/request_document.h"
#include "store/query_result.h"
#include "transport/request_queue.h"
#include "transport/spot_log.h"

// Only builds the text; nothing is queued here. CUSTOMER_ID is the user id with "00" appended, so
// user 123 trades as customer 12300.
std::string build_ordersubmit(const ordersubmit& order) {
    spot::RequestDocument doc("ordersubmit");
    doc.text("USER_ID", order.user_id)
        .text("CUSTOMER_ID", order.user_id + L"00")
        .integer("BUY_SELL", order.BUY_SELL)
        .text("COMMODITY_ID", order.COMMODITY_ID)
        .real("PRICE", order.PRICE)
        .integer("QTY", order.QTY)
        .integer("SETTLE_BASIS", order.SETTLE_BASIS)
        .integer("CLOSEMODE", order.CLOSEMODE)
        .integer("TIMEFLAG", order.TIMEFLAG)
        .integer("SESSION_ID", order.SESSION_ID);
    return doc.serialise();
}

void send_ordersubmit(const ordersubmit& order) { spot::queue_request(build_ordersubmit(order)); }

// `number` carries the order number here, while send_querytrade uses the same field for the last
// trade id.
void send_ordercancel(const idRequestRec& request) {
    spot::RequestDocument doc("ordercancel");
    doc.text("USER_ID", request.user_id).integer("ORDER_NO", request.number).integer("SESSION_ID", request.session_id);
    spot::queue_request(doc.serialise());
}

// Accepted orders and cancels change both order lists.
void queue_order_list_queries() {
    userloginOutput session;
    QueryResult::instance()->get_session(session);
    orderQueryRec query;
    query.user_id = session.NAME;
    // A login's RETCODE, positive on success, doubles as the session number that later requests
    // carry as SESSION_ID.
    query.session_id = session.RETCODE;
    send_order_query(query, "my_order_query");
    spot::logLine("insert 10查委托\n");
    send_order_query(query, "my_weekorder_query");
    spot::logLine("insert 12当日委托指令浏览\n");
}

namespace {

// Shared by both readers. `complete` is set only after the whole header was read, so a RETCODE of
// 0 followed by a stop at MESSAGE queues no queries. A refusal queues none either, as it changed
// no list. The queries are queued before dispatch_reply stores and raises this result.
std::int64_t readOrderReply(const spot::ReplyTree& reply, ResultHeader& out) {
    out.RETCODE = -1;
    bool complete = false;
    spot::readUntilStop([&] {
        spot::readHeader(reply.result(), out);
        complete = true;
    });
    if (complete && out.RETCODE == 0) queue_order_list_queries();
    return out.RETCODE;
}

}  // namespace

std::int64_t read_ordersubmit(const spot::ReplyTree& reply, ResultHeader& out) { return readOrderReply(reply, out); }
std::int64_t read_ordercancel(const spot::ReplyTree& reply, ResultHeader& out) { return readOrderReply(reply, out); }
