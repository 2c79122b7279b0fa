// The server time query: heartbeat, new-trade notices, trading-day change
// and broadcast messages.

#include <cwchar>

#include "protocol/operations.h"
#include "protocol/read_header.h"
#include "protocol/request_document.h"
#include "store/query_result.h"
#include "transport/request_queue.h"
#include "transport/spot_log.h"

void send_sys_time_query(const sysTimeRequestRec& request) {
    spot::RequestDocument doc("sys_time_query");
    doc.text("USER_ID", request.user_id)
        .integer("LAST_ID", request.LAST_ID)
        .integer("TD_CNT", request.TD_CNT)
        .integer("SESSION_ID", request.session_id)
        .integer("CU_LG", request.CU_LG ? 1 : 0);
    spot::queue_request(doc.serialise());
}

namespace {

// The leading digits of a wide text; 0 without digits.
long long dayNumber(const std::wstring& day) {
    // Reading stops at the first character that is not a digit: " 20240315x" gives 20240315. An
    // empty text gives 0, which the caller takes as no day known yet.
    long long value = 0;
    std::size_t i = 0;
    while (i < day.size() && std::iswspace(day[i])) ++i;
    bool negative = false;
    if (i < day.size() && (day[i] == L'+' || day[i] == L'-')) negative = day[i++] == L'-';
    // The bound stops the loop once value has fifteen digits, so the multiplication cannot
    // overflow.
    for (; i < day.size() && day[i] >= L'0' && day[i] <= L'9' && value < 100000000000000LL; ++i)
        value = value * 10 + (day[i] - L'0');
    return negative ? -value : value;
}

// Takes the session from the store, since the time reply being read does not carry it.
void queueNewTradeQueries() {
    userloginOutput session;
    QueryResult::instance()->get_session(session);
    send_querytrade(idRequestRec{session.NAME, 0, session.RETCODE});
    spot::logLine("insert 8查询成交\n");
    orderQueryRec query;
    query.user_id = session.NAME;
    query.session_id = session.RETCODE;
    send_order_query(query, "my_order_query");
    spot::logLine("insert 10查委托\n");
    send_order_query(query, "my_weekorder_query");
    spot::logLine("insert 12当日委托指令浏览\n");
    send_firm_info(session);
}

}  // namespace

std::int64_t read_sys_time_query(const spot::ReplyTree& reply, sys_time_queryOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        const auto result = reply.result();
        spot::readHeader(result, out);
        // TV_U is zeroed because a new record starts with the local clock, which must not pass for
        // server time after a failed query.
        if (out.RETCODE != 0) {
            out.TV_U = 0;
            return;
        }
        out.CU_T = result.text("CU_T");
        // Read here but held back until the message list is rebuilt at the end. If CU_D is
        // missing, reading stops before any query is queued.
        const std::wstring firstMessage = result.text("CU_D");
        out.TV_U = result.strict64("TV_U");
        out.new_trade = result.lenient32("NEW_T") > 0;
        out.TD_TTL = result.lenient32("TD_TTL");
        // Queued before the notices are read, so an incomplete TDRP row cannot suppress the
        // queries.
        if (out.new_trade) queueNewTradeQueries();
        // Otherwise the notices already in the record are left alone.
        if (out.TD_TTL != 0 && out.new_trade) {
            out.notices.clear();
            result.eachRow("TDRP", [&](const spot::FieldReader& row) {
                tradeNoticeRec notice;
                notice.OR_N = row.lenient64("OR_N");
                notice.CO_I = row.text("CO_I");
                notice.TDQTY = row.lenient32("TDQTY");
                out.notices.push_back(std::move(notice));
            });
        }
        out.DAY = result.text("DAY");

        sys_time_queryOutput previous;
        // The store must still hold the previous reply at this point; if this one were stored
        // first, both days would be equal and no change would be seen.
        QueryResult::instance()->get_time(previous);
        const long long newDay = dayNumber(out.DAY);
        const long long previousDay = dayNumber(previous.DAY);
        // With 20240315 stored and 20240318 received, the session data is fetched anew. A previous
        // day of 0 means there is nothing to compare with, so the first reply does not trigger a
        // refresh.
        if (newDay != previousDay && previousDay != 0) {
            refresh_session_data();
            QueryResult::instance()->set_day_changed(1);
        } else {
            QueryResult::instance()->set_day_changed(0);
        }

        out.messages.clear();
        // CU_D takes the first place even when it is empty; the broadcast rows follow it.
        out.messages.push_back(firstMessage);
        result.eachRow("BCRS", [&](const spot::FieldReader& row) {
            // The inner readUntilStop confines a missing BC to its own row. Without it the
            // ReadStop would end the whole reading and drop the later messages.
            spot::readUntilStop([&] { out.messages.push_back(row.text("BC")); });
        });
    });
    return out.RETCODE;
}
