// The reply dispatcher: one HTTP exchange in, one stored result and one
// result_ready kind out.

#include <chrono>
#include <string>

#include <curl/curl.h>

#include "platform/text/text.h"
#include "protocol/local_results.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "protocol/order_outcome.h"
#include "store/query_result.h"
#include "transport/request_queue.h"
#include "transport/spot_log.h"

namespace {

// Runs `reader` on a new record of the kind and hands it to `store`.
template <class Record, class Reader, class Store>
void readAndStore(const spot::ReplyTree& reply, Reader reader, Store store) {
    Record record;
    reader(reply, record);
    (QueryResult::instance()->*store)(record);
}

// A failed exchange reaches the user: an order's or a cancel's outcome is
// unknown, so it is reported under its own kind and the order lists are
// asked for; any other request's failure is the transport result (kind 0).
void reportFailure(std::int64_t code, const std::wstring& reason, std::string_view request) {
    QueryResult* store = QueryResult::instance();
    ResultHeader failure;
    failure.RETCODE = code;
    failure.MESSAGE = reason;
    store->set_transport_error(failure);
    if (!spot::isOrderOperation(request)) {
        store->raise(kNetwork);
        return;
    }
    const bool order = request == "ordersubmit";
    spot::logLine(order ? "委托没有可读的应答，状态未知\n" : "撤单没有可读的应答，状态未知\n");
    ResultHeader unknown;
    unknown.RETCODE = spot::kOutcomeUnknown;
    unknown.MESSAGE = std::wstring(spot::kExchangeFailed) + reason +
                      (order ? L"\n委托状态未知，正在重新查询委托，请核对委托后再操作。"
                             : L"\n撤单状态未知，正在重新查询委托，请核对委托后再操作。");
    queue_order_list_queries();
    spot::reportOrderOutcome(request, unknown);
}

// A reply's operation name as the log may hold it: short, printable ASCII.
std::string printableName(const std::string& name) {
    std::string out;
    for (char c : name.substr(0, 40)) out.push_back(c > 0x20 && c < 0x7F ? c : '?');
    return out;
}

}  // namespace

bool dispatch_reply(int transport, const std::string& body, std::int64_t& retcode, std::string_view request) {
    QueryResult* store = QueryResult::instance();
    if (transport != 0) {
        retcode = 0;
        reportFailure(transport, plat::text::fromGbk(curl_easy_strerror(static_cast<CURLcode>(transport))), request);
        return false;
    }
    if (body.empty()) {
        reportFailure(spot::kUnreadableReply, L"交易服务器的应答为空", request);
        return false;
    }

    const auto reply = spot::ReplyTree::parse(body);
    int kind = kUnknownReply;
    std::int64_t code = 0;
    std::string name;
    bool readable = reply != nullptr;
    if (readable) {
        try {
            name = reply->name();
            code = reply->result().strict64("RETCODE");
            kind = lookupResultKind(name);
        } catch (const spot::ReadStop&) {
            readable = false;  // no REP, no name or no readable RETCODE
        }
    }
    if (!readable) {
        reportFailure(spot::kUnreadableReply, L"交易服务器的应答无法识别", request);
        return false;
    }
    // The reply is the answer to what was sent: one that names another
    // operation (anything on the path may send one) would otherwise be
    // stored as that operation's result, a login's among them, which ends
    // the session. It is refused as an unreadable reply, nothing stored.
    if (!request.empty() && kind != lookupResultKind(request)) {
        spot::logLineText("应答的操作与请求不符，已拒绝：%s\n", printableName(name).c_str());
        reportFailure(spot::kUnreadableReply, L"交易服务器的应答与请求不符", request);
        return false;
    }
    retcode = code;

    switch (kind) {
    case kUserLogin: {
        userloginOutput session;
        read_userlogin(*reply, session);
        store->set_session(session);
        if (session.RETCODE > 0 && session.CHG_PWD == 2) {
            refresh_session_data();
            spot::logLine("Receive 11111111111111111登录完毕\n");
        }
        break;
    }
    case kUserLogoff: {
        ResultHeader header;
        read_result(*reply, header);
        store->set_logged_in(false);
        spot::flush_requests();
        store->set_logoff(header);
        break;
    }
    case kCheckUser: readAndStore<check_userOutput>(*reply, read_check_user, &QueryResult::set_check); break;
    case kChangePassword: readAndStore<ResultHeader>(*reply, read_result, &QueryResult::set_password); break;
    case kFirmInfo: readAndStore<firm_infoOutput>(*reply, read_firm_info, &QueryResult::set_firm); break;
    case kOrderSubmit: readAndStore<ResultHeader>(*reply, read_ordersubmit, &QueryResult::set_order); break;
    case kOrderCancel: readAndStore<ResultHeader>(*reply, read_ordercancel, &QueryResult::set_cancel); break;
    case kQueryTrade:
        spot::logLine("Receive 8查询成交\n");
        readAndStore<queryTradeOutput>(*reply, read_querytrade, &QueryResult::set_trades);
        break;
    case kSysTimeQuery: {
        spot::logLine("Receive 9交易时间查询\n");
        sys_time_queryOutput time;
        store->get_time(time);
        read_sys_time_query(*reply, time);
        if (time.RETCODE != 0) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::system_clock::now().time_since_epoch());
            time.TV_U = static_cast<std::int64_t>(seconds.count()) * 1000;
        }
        store->set_time(time);
        break;
    }
    case kMyOrderQuery:
        spot::logLine("Receive 10查询成交\n");
        readAndStore<my_order_queryOutput>(*reply, read_order_query, &QueryResult::set_orders_today);
        break;
    case kHoldingQuery: readAndStore<holding_queryOutput>(*reply, read_holding_query, &QueryResult::set_holdings); break;
    case kMyWeekOrderQuery:
        spot::logLine("Receive 12当日委托指令浏览\n");
        readAndStore<my_order_queryOutput>(*reply, read_order_query, &QueryResult::set_orders_week);
        break;
    case kCommodityDataQuery:
        spot::logLine("Receive 13.行情信息查询\n");
        readAndStore<commodity_data_queryOutput>(*reply, read_commodity_data_query, &QueryResult::set_market);
        break;
    case kQueryCommodity:
        readAndStore<GoodsInfoRecordOutput>(*reply, read_querycommodity, &QueryResult::set_commodities);
        break;
    default: break;  // kinds 0 and 15: nothing stored
    }
    store->raise(kind);
    return true;
}
