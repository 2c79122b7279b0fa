/*
 * Builds oversized or extreme reply bodies in the same envelope as the double's normal replies.
 * Each function assembles REC rows with field and hands them to document with the operation's name
 * and return code 0, so the client sees an ordinary success and the strain lies in the rows alone.
 * Codes and prices go in exactly as given.
 */
#include "hostile_replies.h"

#include "reply_text.h"

namespace testkit::spotx {

// The quantity fills both BU_H and B_V_H while the sell side stays 0. TTLREC matches the number of
// rows; a count of 0 gives an empty RESULTLIST.
std::string manyHoldings(const std::string& code, int count, int quantity) {
    std::string rows;
    const std::string lots = std::to_string(quantity);
    for (int i = 0; i < count; ++i)
        rows += "<REC>" + field("CO_I", code) + field("CU_I", "80100") + field("BU_H", lots) + field("SE_H", "0") +
                field("B_V_H", lots) + field("S_V_H", "0") + field("BU_A", "100") + field("SE_A", "0") +
                field("GO_Q", "0") + field("FL_P", "0") + field("MAR", "0") + field("NP_PF", "0") + "</REC>";
    return document("holding_query", 0, L"", field("TTLREC", std::to_string(count)),
                    "<RESULTLIST>" + rows + "</RESULTLIST>");
}

// Trade numbers run from 1 to count while OR_N stays the same, so the rows are distinct fills of
// one order. Like the double's own querytrade reply, this one carries no TTLREC.
std::string manyTrades(const std::string& code, int count, std::int64_t order) {
    std::string rows;
    for (int i = 0; i < count; ++i)
        rows += "<REC>" + field("TR_N", std::to_string(i + 1)) + field("OR_N", std::to_string(order)) +
                field("TI", "2026-12-13 10:00:01") + field("TY", "1") + field("SE_F", "1") + field("FI_I", "1") +
                field("CU_I", "80100") + field("CO_I", code) + field("PR", "100") + field("QTY", "1") +
                field("O_PR", "100") + field("LIQPL", "0") + field("COMM", "0") + field("S_TR_N", "0") +
                field("A_TR_N", "0") + field("TR_T", "1") + field("TIMEFLAG", "0") + "</REC>";
    return document("querytrade", 0, L"", "", "<RESULTLIST>" + rows + "</RESULTLIST>");
}

// OR_N does not tell the rows apart here. Matched by order number against manyTrades for the same
// order, 1000 orders and 1000 trades make 1,000,000 pairs.
std::string manyOrders(const std::string& code, int count, std::int64_t order) {
    std::string rows;
    for (int i = 0; i < count; ++i)
        rows += "<REC>" + field("OR_N", std::to_string(order)) + field("TIME", "2026-12-13 10:00:00") +
                field("STA", "3") + field("TYPE", "1") + field("SE_F", "1") + field("TR_I", "801") +
                field("FI_I", "1") + field("CU_I", "80100") + field("CO_I", code) + field("PRI", "100") +
                field("QTY", "1") + field("BAL", "0") + field("L_P", "0") + field("WD_T", "") + field("C_F", "0") +
                field("B_T_T", "0") + field("TIMEFLAG", "0") + "</REC>";
    return document("my_weekorder_query", 0, L"", field("TTLREC", std::to_string(count)) + field("UT", "0"),
                    "<RESULTLIST>" + rows + "</RESULTLIST>");
}

// Prices are texts so that a value such as nan reaches the reply exactly as written. The last
// price also fills HIGH, LOW and AVG.
std::string marketPrices(const std::string& code, const std::string& last, const std::string& bid,
                         const std::string& offer) {
    const std::string row = "<REC>" + field("CO_I", code) + field("CO_N", "x") + field("L_SET", "20271231") +
                            field("PR_C", "100") + field("BID", bid) + field("BI_D", "10") + field("OFFER", offer) +
                            field("OF_D", "10") + field("HIGH", last) + field("LOW", last) + field("LAST", last) +
                            field("AVG", last) + field("CHA", "0") + field("VO_T", "7") + field("TT_O", "1000") +
                            "</REC>";
    return document("commodity_data_query", 0, L"", "", "<RESULTLIST>" + row + "</RESULTLIST>");
}

}  // namespace testkit::spotx
