// Order, trade, holding and commodity queries.

#include "protocol/operations.h"
#include "protocol/read_header.h"
#include "protocol/request_document.h"
#include "transport/request_queue.h"

using spot::FieldReader;
using spot::readHeader;

void send_querytrade(const idRequestRec& request) {
    spot::RequestDocument doc("querytrade");
    doc.text("USER_ID", request.user_id)
        .integer("LAST_TRADE_ID", request.number)
        .integer("SESSION_ID", request.session_id);
    spot::queue_request(doc.serialise());
}

void send_order_query(const orderQueryRec& request, const std::string& name) {
    spot::RequestDocument doc(name);
    doc.text("USER_ID", request.user_id);
    if (request.BUY_SELL >= 1) doc.integer("BUY_SELL", request.BUY_SELL); else doc.empty("BUY_SELL");
    if (request.ORDER_NO >= 1) doc.integer("ORDER_NO", request.ORDER_NO); else doc.empty("ORDER_NO");
    doc.text("COMMODITY_ID", request.COMMODITY_ID).integer("STARTNUM", request.STARTNUM);
    if (request.RECCNT >= 1) doc.integer("RECCNT", request.RECCNT); else doc.empty("RECCNT");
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

void queueSessionQuery(const char* name, const userloginOutput& session) {
    spot::RequestDocument doc(name);
    doc.text("USER_ID", session.NAME).empty("COMMODITY_ID").integer("SESSION_ID", session.RETCODE);
    spot::queue_request(doc.serialise());
}

}  // namespace

void send_commodity_data_query(const userloginOutput& session) { queueSessionQuery("commodity_data_query", session); }
void send_querycommodity(const userloginOutput& session) { queueSessionQuery("querycommodity", session); }

// Number fields that can pass the 32-bit range (order and trade numbers,
// account codes) are read as 64-bit numbers, so a large order number still
// names the right order.
std::int64_t read_querytrade(const spot::ReplyTree& reply, queryTradeOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        readHeader(reply.result(), out);
        if (out.RETCODE != 0) return;
        reply.rep().eachRow("RESULTLIST", [&](const FieldReader& row) {
            queryTradeRec r;
            r.TR_N = row.lenient64("TR_N");
            r.OR_N = row.lenient64("OR_N");
            r.TI = row.text("TI");
            r.TY = row.lenient32("TY");
            r.SE_F = row.lenient32("SE_F");
            r.FI_I = row.lenient64("FI_I");
            r.CU_I = row.lenient64("CU_I");
            r.CO_I = row.text("CO_I");
            r.PR = row.real("PR");
            r.QTY = row.lenient32("QTY");
            r.O_PR = row.real("O_PR");
            r.LIQPL = row.real("LIQPL");
            r.COMM = row.real("COMM");
            r.S_TR_N = row.lenient64("S_TR_N");
            r.A_TR_N = row.lenient64("A_TR_N");
            r.TR_T = row.lenient32("TR_T");
            r.TIMEFLAG = row.lenient32("TIMEFLAG");
            out.list.push_back(std::move(r));
        });
    });
    return out.RETCODE;
}

std::int64_t read_order_query(const spot::ReplyTree& reply, my_order_queryOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        const auto result = reply.result();
        readHeader(result, out);
        if (out.RETCODE != 0) return;
        out.TTLREC = result.strict32("TTLREC");
        out.UT = result.strict64("UT");
        if (out.TTLREC < 1) return;
        reply.rep().eachRow("RESULTLIST", [&](const FieldReader& row) {
            orderREC r;
            r.OR_N = row.lenient64("OR_N");
            r.TIME = row.text("TIME");
            r.STA = row.lenient32("STA");
            r.TYPE = row.lenient32("TYPE");
            r.SE_F = row.lenient32("SE_F");
            r.TR_I = row.lenient32("TR_I");
            r.FI_I = row.lenient32("FI_I");
            r.CU_I = row.lenient32("CU_I");
            r.CO_I = row.text("CO_I");
            r.PRI = row.real("PRI");
            r.QTY = row.lenient32("QTY");
            r.BAL = row.lenient32("BAL");
            r.L_P = row.real("L_P");
            r.WD_T = row.text("WD_T");
            r.C_F = row.lenient32("C_F");
            r.B_T_T = row.lenient32("B_T_T");
            r.TIMEFLAG = row.lenient32("TIMEFLAG");
            out.list.push_back(std::move(r));
        });
    });
    return out.RETCODE;
}

std::int64_t read_holding_query(const spot::ReplyTree& reply, holding_queryOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        const auto result = reply.result();
        readHeader(result, out);
        if (out.RETCODE != 0) return;
        out.TTLREC = result.strict32("TTLREC");
        if (out.TTLREC < 1) return;
        reply.rep().eachRow("RESULTLIST", [&](const FieldReader& row) {
            holdingRec r;
            r.CO_I = row.text("CO_I");
            r.CU_I = row.text("CU_I");
            r.BU_H = row.lenient32("BU_H");
            r.SE_H = row.lenient32("SE_H");
            r.B_V_H = row.lenient32("B_V_H");
            r.S_V_H = row.lenient32("S_V_H");
            r.BU_A = row.real("BU_A");
            r.SE_A = row.real("SE_A");
            r.GO_Q = row.lenient32("GO_Q");
            r.FL_P = row.real("FL_P");
            r.MAR = row.real("MAR");
            r.NP_PF = row.real("NP_PF");
            out.list.push_back(std::move(r));
        });
    });
    return out.RETCODE;
}

std::int64_t read_commodity_data_query(const spot::ReplyTree& reply, commodity_data_queryOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        readHeader(reply.result(), out);
        if (out.RETCODE != 0) return;
        reply.rep().eachRow("RESULTLIST", [&](const FieldReader& row) {
            commodityDataRec r;
            r.CO_I = row.text("CO_I");
            r.CO_N = row.text("CO_N");
            r.L_SET = row.text("L_SET");
            double* const numbers[] = {&r.PR_C, &r.BID, &r.BI_D, &r.OFFER, &r.OF_D, &r.HIGH,
                                       &r.LOW,  &r.LAST, &r.AVG, &r.CHA,   &r.VO_T, &r.TT_O};
            const char* const keys[] = {"PR_C", "BID", "BI_D", "OFFER", "OF_D", "HIGH",
                                        "LOW",  "LAST", "AVG", "CHA",   "VO_T", "TT_O"};
            for (std::size_t i = 0; i < std::size(keys); ++i) *numbers[i] = row.real(keys[i]);
            out.list.push_back(std::move(r));
        });
    });
    return out.RETCODE;
}

std::int64_t read_querycommodity(const spot::ReplyTree& reply, GoodsInfoRecordOutput& out) {
    out.RETCODE = -1;
    spot::readUntilStop([&] {
        readHeader(reply.result(), out);
        if (out.RETCODE != 0) return;
        reply.rep().eachRow("RESULTLIST", [&](const FieldReader& row) {
            GoodsInfoRecord r;
            r.MA_I = row.text("MA_I");
            r.CO_I = row.text("CO_I");
            r.CO_N = row.text("CO_N");
            r.L_SET = row.text("L_SET");
            r.STA = row.lenient32("STA");
            r.CT_S = row.lenient32("CT_S");
            r.SPREAD = row.real("SPREAD");
            r.SP_U = row.real("SP_U");
            r.SP_D = row.real("SP_D");
            r.MA_A = row.lenient32("MA_A");
            double* const numbers[] = {&r.BMA,   &r.SMA,   &r.BAS,   &r.SAS,   &r.PR_C,  &r.FE_A,
                                       &r.TE_T,  &r.BCHFE, &r.SCHFE, &r.BCTFE, &r.SCTFE, &r.BCFFE,
                                       &r.SCFFE, &r.SFE_A, &r.TM_SET, &r.STM_SET};
            const char* const keys[] = {"BMA",   "SMA",   "BAS",   "SAS",   "PR_C",  "FE_A",
                                        "TE_T",  "BCHFE", "SCHFE", "BCTFE", "SCTFE", "BCFFE",
                                        "SCFFE", "SFE_A", "TM_SET", "STM_SET"};
            for (std::size_t i = 0; i < std::size(keys); ++i) *numbers[i] = row.real(keys[i]);
            r.BRDID = row.lenient32("BRDID");
            r.B_T_M = row.real("B_T_M");
            out.list.push_back(std::move(r));
        });
    });
    return out.RETCODE;
}
