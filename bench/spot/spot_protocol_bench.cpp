// Targets: a 500-row querycommodity reply dispatched under 3 ms; an
// ordersubmit request built under 20 us. The references parse and write the
// same documents with the XML library alone, so the ratios show what the
// engine adds on top.

#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "protocol/operations.h"
#include "transport/exchange_timer.h"
#include "transport/request_queue.h"

namespace {

// The reply is put together as plain text, so no XML writer takes part in making the input. Each
// record holds 28 elements: ten written out, sixteen from the key loop and two at the end. For 500
// rows that makes 14,000 elements under RESULTLIST.
std::string commodityReply(int rows) {
    std::string list;
    for (int i = 0; i < rows; ++i) {
        // The code is "99" followed by 600 + i, so no two records share one: row 0 gives 99600,
        // row 399 gives 99999 and row 400 gives 991000, one digit longer.
        list += "<REC><MA_I>1</MA_I><CO_I>99" + std::to_string(600 + i) +
                "</CO_I><CO_N>\xB0\xD7\xD2\xF8</CO_N><L_SET>20271231</L_SET><STA>1</STA><CT_S>1</CT_S>"
                "<SPREAD>1</SPREAD><SP_U>5500</SP_U><SP_D>4500</SP_D><MA_A>1</MA_A>";
        for (const char* key : {"BMA", "SMA", "BAS", "SAS", "PR_C", "FE_A", "TE_T", "BCHFE", "SCHFE", "BCTFE", "SCTFE",
                                "BCFFE", "SCFFE", "SFE_A", "TM_SET", "STM_SET"})
            list += std::string("<") + key + ">1.25</" + key + ">";
        list += "<BRDID>1</BRDID><B_T_M>0</B_T_M></REC>";
    }
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<MEBS_MOBILE><REP name=\"querycommodity\"><RESULT>"
           "<RETCODE>0</RETCODE><MESSAGE/></RESULT><RESULTLIST>" + list + "</RESULTLIST></REP></MEBS_MOBILE>";
}

void BM_DispatchQueryCommodity500(benchmark::State& state) {
    // Built once before the loop, so the time covers the dispatch and not the string building.
    const std::string body = commodityReply(500);
    for (auto _ : state) {
        // Set afresh in each round, so a code left by the previous dispatch cannot pass for this
        // one's.
        std::int64_t retcode = -1;
        dispatch_reply(0, body, retcode);
        benchmark::DoNotOptimize(retcode);
    }
}
BENCHMARK(BM_DispatchQueryCommodity500)->Unit(benchmark::kMillisecond);

void BM_ParseQueryCommodity500Reference(benchmark::State& state) {
    const std::string body = commodityReply(500);
    for (auto _ : state) {
        // Tree and stream live inside the loop: copying the body into the stream and freeing the
        // parsed tree count towards the time.
        boost::property_tree::ptree tree;
        std::istringstream in(body);
        boost::property_tree::read_xml(in, tree);
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_ParseQueryCommodity500Reference)->Unit(benchmark::kMillisecond);

void BM_BuildOrdersubmit(benchmark::State& state) {
    ordersubmit order;
    order.user_id = L"801";
    order.COMMODITY_ID = L"99600";
    order.PRICE = 38.5;
    order.QTY = 3;
    order.SESSION_ID = 977;
    // The order is filled once and reused; a round covers building the request and releasing the
    // result.
    for (auto _ : state) benchmark::DoNotOptimize(build_ordersubmit(order));
}
BENCHMARK(BM_BuildOrdersubmit)->Unit(benchmark::kMicrosecond);

void BM_WriteTenFieldDocumentReference(benchmark::State& state) {
    for (auto _ : state) {
        boost::property_tree::ptree tree;
        // The dotted path creates MEBS_MOBILE and REQ below it; the returned reference stays valid
        // while the fields are appended.
        auto& req = tree.add_child("MEBS_MOBILE.REQ", boost::property_tree::ptree());
        for (const char* key : {"USER_ID", "CUSTOMER_ID", "BUY_SELL", "COMMODITY_ID", "PRICE", "QTY", "SETTLE_BASIS",
                                "CLOSEMODE", "TIMEFLAG", "SESSION_ID"})
            req.push_back({key, boost::property_tree::ptree("1")});
        std::ostringstream out;
        boost::property_tree::write_xml(out, tree);
        benchmark::DoNotOptimize(out.str());
    }
}
BENCHMARK(BM_WriteTenFieldDocumentReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
