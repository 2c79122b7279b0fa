#pragma once
// Quote lists: the cells of chosen columns for commodities, and sorted pages
// of a block. User blocks and cloud pools sort with SQL over t_quote and the
// local databases, market blocks by a static column with SQL over the static
// data, market blocks by a quote column from the server's page
// (CQuoteDataMgr::FetchSortPage).
//
// These are the bodies of the data-API exports of the same names; the API
// frame forwards to them. They run on the caller's thread; the locks used are
// the quote manager's and the static data's.
//
// Every value in a statement (block number, user name, pool name, paging) is
// a bound parameter; table names and order expressions come only from the
// program's own title table.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/enums.h"
#include "feedgate/api/quote_records.h"
#include "feedgate/api/title_records.h"
#include "feedgate/store/database.h"
#include "platform/system/hook_table.h"

namespace quotelist {

struct QuoteListServices {
    std::function<std::shared_ptr<stTitle>(eTitleID_T)> fetchTitle;
    std::function<std::string()> userName;
    std::function<std::vector<std::uint32_t>(std::uint32_t block)> blockMembers;
    std::function<std::string(std::uint32_t pool)> cloudBlockName;
    std::function<fgstore::DbPtr()> dynamicDb;
    std::function<fgstore::DbPtr()> memoryDb;
    std::function<bool()> debugLog;
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("fetchTitle", &QuoteListServices::fetchTitle, root);
        visit("userName", &QuoteListServices::userName, root);
        visit("blockMembers", &QuoteListServices::blockMembers, root);
        visit("cloudBlockName", &QuoteListServices::cloudBlockName, root);
        visit("dynamicDb", &QuoteListServices::dynamicDb, root);
        visit("memoryDb", &QuoteListServices::memoryDb, root);
        visit("debugLog", &QuoteListServices::debugLog, root);
    }
};
static_assert(plat::hooks::namesEveryMember<QuoteListServices>());

// The services of a running data service (the static data manager, the
// database registry).
QuoteListServices defaultQuoteListServices();
void SetQuoteListServices(QuoteListServices services);

std::shared_ptr<std::vector<stTitleFetchData>> FetchTitleData(const std::vector<stTitleDesc>& descs,
                                                              std::uint32_t id, bool passive);
std::shared_ptr<stQuoteListFetchData> FetchTitleListData(const std::vector<stTitleDesc>& descs,
                                                         const std::vector<std::uint32_t>& ids, bool passive);
std::shared_ptr<stQuoteListFetchData> FetchTitleSortData(const std::vector<stTitleDesc>& descs, std::uint32_t block,
                                                         eTitleID_T column, std::uint32_t direction,
                                                         std::uint32_t commodity, std::uint32_t start,
                                                         std::int32_t rows, bool passive);
std::shared_ptr<std::vector<stQuote_T>> FetchSortData(std::uint32_t block, eTitleID_T column, std::uint32_t direction,
                                                      std::uint32_t commodity, std::uint32_t start,
                                                      std::int32_t rows);

}  // namespace quotelist
