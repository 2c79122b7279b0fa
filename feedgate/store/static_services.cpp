/*
 * Supplies default functions for what the store calls in its neighbours and keeps the set in one
 * ServiceSlot. resetStoreServices refills that set from makeServices, which wires the HTTP
 * helpers, the manager's table loads and two small local functions. storeServices hands out a
 * reference to the shared set, so replacing an entry changes it for its other users too.
 */
#include "feedgate/store/static_services.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "feedgate/api/fault_report.h"
#include "feedgate/common/http_fetch.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/record_text.h"
#include "feedgate/store/static_data_mgr.h"
#include "qvutility.h"

namespace fgstore {

namespace {

std::shared_ptr<stCommodity> commodityFromTable(std::uint32_t id) {
    auto c = std::make_shared<stCommodity>();
    try {
        auto db = g_dbmgr.GetStaticDB();
        if (!db) return c;
        // The id is narrowed to signed 32 bits because _buildCodeInfoSql stores it so: 0xFFFD0001
        // is looked up as -196607. Fields are read by position, so the table's column order
        // matters.
        auto q = db->prepare("select * from code_info where fld_ID = ?;", {static_cast<std::int64_t>(static_cast<std::int32_t>(id))});
        if (!q.step()) return c;
        c->id = static_cast<std::uint32_t>(q.getInt(0));
        copyWide(c->code, utf8string2wstring(q.getText(1)));
        copyWide(c->name, utf8string2wstring(q.getText(2)));
        c->market = static_cast<std::uint16_t>(q.getInt(3));
        c->exchange = static_cast<std::uint16_t>(q.getInt(4));
        c->type = q.getInt(5);
        c->scale = static_cast<std::uint32_t>(q.getInt(6));
        c->status = q.getInt(7);
    } catch (const std::exception&) {
        fgapi::reportDropped("commodityFromTable");
    }
    return c;
}

std::wstring plainFormat(double value, std::int32_t, std::int32_t, std::uint32_t divisor, std::int32_t) {
    if (value == DBL_MAX) return L"--";
    int decimals = 0;
    // A divisor of 1000 gives three decimals and 10 gives one; below 10 the count stays 0 and two
    // decimals are printed.
    for (std::uint32_t d = divisor; d >= 10; d /= 10) ++decimals;
    wchar_t text[64];
    std::swprintf(text, 64, L"%.*f", decimals == 0 ? 2 : decimals, value);
    return text;
}

StoreServices makeServices() {
    // Entries not assigned here stay empty, and calling an empty std::function throws.
    StoreServices s;
    s.loadStaticData = [] {
        CStaticDataMgr::Instance().LoadTitleTable();
        CStaticDataMgr::Instance().LoadExchangeInfo();
    };
    s.fetchCommodityData = commodityFromTable;
    s.fetchQuoteData = [](std::uint32_t) { return std::make_shared<stQuoteExt>(); };
    s.quoteTitleValue = [](const stQuoteExt&, int) { return DBL_MAX; };
    s.formatString = plainFormat;
    s.getURLData = GetURLData;
    s.postURLData = PostURLData;
    return s;
}

}  // namespace

StoreServices& storeServices() {
    StoreServices& services = feedgate::ServiceSlot<StoreServices>::Get();
    return services;
}

void resetStoreServices() { storeServices() = makeServices(); }

}  // namespace fgstore
