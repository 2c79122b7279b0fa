// Order, trade, holding and commodity queries.

#include "protocol/operations.h"
#include "protocol/read_header.h"
#include "protocol/request_document.h"
#include "protocol/row_columns.h"
#include "transport/request_queue.h"

using spot::FieldReader;
using spot::readHeader;

// The reply comes back through dispatch_reply under kQueryTrade. `number` is sent as
// LAST_TRADE_ID.
void send_querytrade(const idRequestRec& request) {
    spot::RequestDocument doc("querytrade");
    doc.text("USER_ID", request.user_id)
        .integer("LAST_TRADE_ID", request.number)
        .integer("SESSION_ID", request.session_id);
    spot::queue_request(doc.serialise());
}

// `name` selects the list: my_order_query and my_weekorder_query take the same fields and differ
// only in the operation name. That name must be one of kOperationNames, because dispatch_reply
// compares the reply's kind with the one looked up from the request.
void send_order_query(const orderQueryRec& request, const std::string& name) {
    spot::RequestDocument doc(name);
    doc.text("USER_ID", request.user_id);
    // A filter below 1 counts as not set and goes out as an empty element, so the field is still
    // present in the document. BUY_SELL 0 sends an empty BUY_SELL, BUY_SELL 2 sends 2. ORDER_NO
    // and RECCNT follow the same rule, but STARTNUM is sent as it stands, 0 included.
    if (request.BUY_SELL >= 1) doc.integer("BUY_SELL", request.BUY_SELL); else doc.empty("BUY_SELL");
    if (request.ORDER_NO >= 1) doc.integer("ORDER_NO", request.ORDER_NO); else doc.empty("ORDER_NO");
    doc.text("COMMODITY_ID", request.COMMODITY_ID).integer("STARTNUM", request.STARTNUM);
    if (request.RECCNT >= 1) doc.integer("RECCNT", request.RECCNT); else doc.empty("RECCNT");
    // The sort is fixed here, by TIME in descending order, whereas send_holding_query leaves field
    // and direction to its caller.
    doc.integer("SESSION_ID", request.session_id).raw("SORTFLD", "TIME").integer("ISDESC", 1);
    spot::queue_request(doc.serialise());
}

void send_holding_query(const holdingQueryRec& request) {
    spot::RequestDocument doc("holding_query");
    doc.text("USER_ID", request.user_id)
        .text("COMMODITY_ID", request.COMMODITY_ID)
        .integer("SESSION_ID", request.session_id)
        .integer("STARTNUM", request.STARTNUM);
    if (request.RECCNT >= 1) doc.integer("RECCNT", request.RECCNT); else doc.empty("RECCNT");
    doc.text("SORTFLD", request.SORTFLD).integer("ISDESC", request.ISDESC);
    spot::queue_request(doc.serialise());
}

namespace {

// Both commodity queries differ only in their operation name. COMMODITY_ID is left empty, so the
// request names no single commodity, and the session number is the login's RETCODE.
void queueSessionQuery(const char* name, const userloginOutput& session) {
    spot::RequestDocument doc(name);
    doc.text("USER_ID", session.NAME).empty("COMMODITY_ID").integer("SESSION_ID", session.RETCODE);
    spot::queue_request(doc.serialise());
}

}  // namespace

void send_commodity_data_query(const userloginOutput& session) { queueSessionQuery("commodity_data_query", session); }
void send_querycommodity(const userloginOutput& session) { queueSessionQuery("querycommodity", session); }

namespace {

using spot::Column;

// The row tables; their short record aliases stay inside this namespace
// (a unity build compiles neighbouring sources together).
namespace query_rows {

// Number fields that can pass the 32-bit range (order and trade numbers,
// account codes) are 64-bit members, read as 64-bit numbers, so a large
// order number still names the right order.
using T = queryTradeRec;
// Each table pairs a column name as it stands in the reply with the member that receives it. The
// strings belong to the protocol, so a member may be renamed but its string may not.
const Column<T> kTradeColumns[] = {
    {"TR_N", &T::TR_N},     {"OR_N", &T::OR_N},   {"TI", &T::TI},         {"TY", &T::TY},
    {"SE_F", &T::SE_F},     {"FI_I", &T::FI_I},   {"CU_I", &T::CU_I},     {"CO_I", &T::CO_I},
    {"PR", &T::PR},         {"QTY", &T::QTY},     {"O_PR", &T::O_PR},     {"LIQPL", &T::LIQPL},
    {"COMM", &T::COMM},     {"S_TR_N", &T::S_TR_N}, {"A_TR_N", &T::A_TR_N}, {"TR_T", &T::TR_T},
    {"TIMEFLAG", &T::TIMEFLAG},
};

using O = orderREC;
// One table serves both order lists, since read_order_query reads the replies of my_order_query
// and my_weekorder_query alike.
const Column<O> kOrderColumns[] = {
    {"OR_N", &O::OR_N}, {"TIME", &O::TIME}, {"STA", &O::STA},   {"TYPE", &O::TYPE},   {"SE_F", &O::SE_F},
    {"TR_I", &O::TR_I}, {"FI_I", &O::FI_I}, {"CU_I", &O::CU_I}, {"CO_I", &O::CO_I},   {"PRI", &O::PRI},
    {"QTY", &O::QTY},   {"BAL", &O::BAL},   {"L_P", &O::L_P},   {"WD_T", &O::WD_T},   {"C_F", &O::C_F},
    {"B_T_T", &O::B_T_T}, {"TIMEFLAG", &O::TIMEFLAG},
};

using H = holdingRec;
const Column<H> kHoldingColumns[] = {
    {"CO_I", &H::CO_I},   {"CU_I", &H::CU_I}, {"BU_H", &H::BU_H}, {"SE_H", &H::SE_H},
    {"B_V_H", &H::B_V_H}, {"S_V_H", &H::S_V_H}, {"BU_A", &H::BU_A}, {"SE_A", &H::SE_A},
    {"GO_Q", &H::GO_Q},   {"FL_P", &H::FL_P}, {"MAR", &H::MAR},   {"NP_PF", &H::NP_PF},
};

using D = commodityDataRec;
const Column<D> kCommodityDataColumns[] = {
    {"CO_I", &D::CO_I}, {"CO_N", &D::CO_N}, {"L_SET", &D::L_SET}, {"PR_C", &D::PR_C}, {"BID", &D::BID},
    {"BI_D", &D::BI_D}, {"OFFER", &D::OFFER}, {"OF_D", &D::OF_D}, {"HIGH", &D::HIGH},   {"LOW", &D::LOW},
    {"LAST", &D::LAST}, {"AVG", &D::AVG},   {"CHA", &D::CHA},     {"VO_T", &D::VO_T},   {"TT_O", &D::TT_O},
};

using G = GoodsInfoRecord;
const Column<G> kGoodsColumns[] = {
    {"MA_I", &G::MA_I},     {"CO_I", &G::CO_I},     {"CO_N", &G::CO_N},   {"L_SET", &G::L_SET},
    {"STA", &G::STA},       {"CT_S", &G::CT_S},     {"SPREAD", &G::SPREAD}, {"SP_U", &G::SP_U},
    {"SP_D", &G::SP_D},     {"MA_A", &G::MA_A},     {"BMA", &G::BMA},     {"SMA", &G::SMA},
    {"BAS", &G::BAS},       {"SAS", &G::SAS},       {"PR_C", &G::PR_C},   {"FE_A", &G::FE_A},
    {"TE_T", &G::TE_T},     {"BCHFE", &G::BCHFE},   {"SCHFE", &G::SCHFE}, {"BCTFE", &G::BCTFE},
    {"SCTFE", &G::SCTFE},   {"BCFFE", &G::BCFFE},   {"SCFFE", &G::SCFFE}, {"SFE_A", &G::SFE_A},
    {"TM_SET", &G::TM_SET}, {"STM_SET", &G::STM_SET}, {"BRDID", &G::BRDID}, {"B_T_M", &G::B_T_M},
};

}  // namespace query_rows

// A query whose reply is its header and the rows of its list.
template <typename Out, typename Rec, std::size_t N>
std::int64_t readListReply(const spot::ReplyTree& reply, Out& out, const Column<Rec> (&columns)[N]) {
    // The preset -1 is what remains when the read stops before RETCODE, so such a reply never
    // looks successful. A stop later, among the rows, leaves the RETCODE already read, which is 0.
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        readHeader(reply.result(), out);
        // For these queries 0 is the only success; a login, by contrast, succeeds with a positive
        // RETCODE. Any other code returns with its MESSAGE and no rows read.
        if (out.RETCODE != 0) return;
        spot::readRows(reply, out.list, columns);
    });
    return out.RETCODE;
}

}  // namespace

std::int64_t read_querytrade(const spot::ReplyTree& reply, queryTradeOutput& out) {
    return readListReply(reply, out, query_rows::kTradeColumns);
}

// Unlike readListReply, this reads a record count first and touches the rows only when it is at
// least 1.
std::int64_t read_order_query(const spot::ReplyTree& reply, my_order_queryOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        const auto result = reply.result();
        readHeader(result, out);
        if (out.RETCODE != 0) return;
        out.TTLREC = result.strict32("TTLREC");
        // UT is read before the count is tested, so an empty list still brings its UT: with TTLREC
        // 0 the record ends with RETCODE 0, UT set and `list` untouched. Moving this below the
        // test would lose it.
        out.UT = result.strict64("UT");
        if (out.TTLREC < 1) return;
        spot::readRows(reply, out.list, query_rows::kOrderColumns);
    });
    return out.RETCODE;
}

// Same path as read_order_query but without UT. A user without holdings gives TTLREC 0, which
// returns RETCODE 0 with no rows read, so a caller must not take an empty list for a failure.
std::int64_t read_holding_query(const spot::ReplyTree& reply, holding_queryOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        const auto result = reply.result();
        readHeader(result, out);
        if (out.RETCODE != 0) return;
        out.TTLREC = result.strict32("TTLREC");
        if (out.TTLREC < 1) return;
        spot::readRows(reply, out.list, query_rows::kHoldingColumns);
    });
    return out.RETCODE;
}

// This reply and the goods list are read without a TTLREC, so the rows alone decide how many
// records come out.
std::int64_t read_commodity_data_query(const spot::ReplyTree& reply, commodity_data_queryOutput& out) {
    return readListReply(reply, out, query_rows::kCommodityDataColumns);
}

std::int64_t read_querycommodity(const spot::ReplyTree& reply, GoodsInfoRecordOutput& out) {
    return readListReply(reply, out, query_rows::kGoodsColumns);
}
