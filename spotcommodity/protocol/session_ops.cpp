// Session operations: userlogin, userlogoff, check_user, change_password,
// firm_info, and the burst of requests that follows a complete login.

#include "protocol/operations.h"
#include "protocol/read_header.h"
#include "protocol/request_document.h"
#include "store/query_result.h"
#include "transport/exchange_timer.h"
#include "transport/request_queue.h"

namespace {

// For requests that need nothing but the session. RETCODE of the login reply doubles as the
// session id, so the caller passes the record of a login that succeeded.
void queueSessionRequest(const char* operation, const userloginOutput& session) {
    spot::RequestDocument doc(operation);
    doc.text("USER_ID", session.NAME).integer("SESSION_ID", session.RETCODE);
    spot::queue_request(doc.serialise());
}

}  // namespace

std::string build_userlogin(const userloginInput& credentials) {
    spot::RequestDocument doc("userlogin");
    doc.text("USER_ID", credentials.USER_ID)
        .text("PASSWORD", credentials.PASSWORD)
        .text("VERSIONINFO", credentials.VERSIONINFO);
    return doc.serialise();
}

void send_userlogin(const userloginInput& credentials) {
    spot::queue_request(build_userlogin(credentials));
    QueryResult::instance()->set_credentials(credentials);
}

void send_userlogoff(const userloginOutput& session) { queueSessionRequest("userlogoff", session); }

void send_check_user(const userloginOutput& session) {
    spot::RequestDocument doc("check_user");
    doc.text("USER_ID", session.NAME).integer("SESSION_ID", session.RETCODE).integer("MODULE_ID", session.MODULE_ID);
    spot::queue_request(doc.serialise());
}

void send_change_password(const change_passwordInput& request) {
    spot::RequestDocument doc("change_password");
    doc.text("USER_ID", request.USER_ID)
        .text("OLD_PASSWORD", request.OLD_PASSWORD)
        .text("NEW_PASSWORD", request.NEW_PASSWORD)
        .integer("SESSION_ID", request.SESSION_ID);
    spot::queue_request(doc.serialise());
}

void send_firm_info(const userloginOutput& session) { queueSessionRequest("firm_info", session); }

using spot::readHeader;

// Fields are filled in reading order, and the first missing or unreadable one ends the reading
// without touching RETCODE. If only CHG_PWD is missing, the session id is still returned, NAME is
// already set and CHG_PWD keeps its earlier value.
std::int64_t read_userlogin(const spot::ReplyTree& reply, userloginOutput& out) {
    spot::readUntilStop([&] {
        // Stands until the header is read, so a reply without RESULT returns -1 and not a code
        // left in the record.
        out.RETCODE = -1;
        const auto result = reply.result();
        readHeader(result, out);
        // Success is a positive code here, because it carries the session id; read_firm_info takes
        // 0 as success instead. On refusal the remaining fields stay as they were.
        if (out.RETCODE <= 0) return;
        out.MODULE_ID = result.strict32("MODULE_ID");
        out.LAST_TIME = result.text("LAST_TIME");
        out.LAST_IP = result.text("LAST_IP");
        out.NAME = result.text("NAME");
        out.CHG_PWD = result.strict32("CHG_PWD");
    });
    return out.RETCODE;
}

std::int64_t read_result(const spot::ReplyTree& reply, ResultHeader& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] { readHeader(reply.result(), out); });
    return out.RETCODE;
}

// MODULE_ID is read whatever the code says. When it is missing, the returned RETCODE is still the
// header's.
std::int64_t read_check_user(const spot::ReplyTree& reply, check_userOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        const auto result = reply.result();
        readHeader(result, out);
        out.MODULE_ID = result.strict32("MODULE_ID");
    });
    return out.RETCODE;
}

std::int64_t read_firm_info(const spot::ReplyTree& reply, firm_infoOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        readHeader(reply.result(), out);
        if (out.RETCODE != 0) return;
        // A row is appended only once its fields have all been read. A ReadStop inside a row also
        // leaves eachRow: if the third row lacks EQT, the first two stay in the list, and the
        // third and those after it are lost. Rows are added to whatever the list already holds.
        reply.rep().eachRow("RESULTLIST", [&](const spot::FieldReader& row) {
            InformationRecord r;
            r.FI = row.text("FI");
            // The two arrays are matched by position, so a new field must go into both at the same
            // place; the loop takes its length from keys.
            double* const numbers[] = {&r.IF, &r.CM,  &r.CF,  &r.RM, &r.RF,  &r.OR_F, &r.OT_F, &r.UF,
                                       &r.FEE, &r.PL, &r.IOF, &r.HPF, &r.OC, &r.PGF, &r.EQT};
            const char* const keys[] = {"IF", "CM", "CF", "RM", "RF", "OR_F", "OT_F", "UF",
                                        "FEE", "PL", "IOF", "HPF", "OC", "PGF", "EQT"};
            for (std::size_t i = 0; i < std::size(keys); ++i) *numbers[i] = row.real(keys[i]);
            out.list.push_back(std::move(r));
        });
    });
    return out.RETCODE;
}

// Runs after a login and again when read_sys_time_query sees the trading day change, so it must
// bear being repeated within one session. It only queues requests; the replies fill the store
// later.
void refresh_session_data() {
    QueryResult* store = QueryResult::instance();
    store->clear();
    userloginOutput session;
    // Read after clear, so the requests below depend on clear leaving the session in the store.
    store->get_session(session);

    send_check_user(session);
    send_firm_info(session);
    send_querytrade(idRequestRec{session.NAME, 0, session.RETCODE});
    // The fields not set here keep their defaults, which mean no filter by side, order number or
    // commodity, and an empty record count. Both order queries share this record.
    orderQueryRec query;
    query.user_id = session.NAME;
    query.session_id = session.RETCODE;
    send_order_query(query, "my_order_query");
    send_order_query(query, "my_weekorder_query");
    send_commodity_data_query(session);
    send_querycommodity(session);

    spot::start_timer_thread_once();
    store->set_logged_in(true);
}
