// Exports: quotes, quote lists, sorted pages, full sorts, column values and
// the display formatting of values.

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/never_null.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/managers/display_format.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/managers/quote_list.h"

using feedgate::dataapi::EnsureDataService;
using feedgate::dataapi::NeverNull;

// One id gives an extended stQuoteExt, while the overload for a list gives plain stQuote_T
// records, so the two results aren't interchangeable.
std::shared_ptr<stQuoteExt> FetchQuoteData(uint32_t id) {
    EnsureDataService();
    return NeverNull(CQuoteDataMgr::Instance().FetchQuote(id));
}

std::shared_ptr<std::vector<stQuote_T>> FetchQuoteData(std::vector<uint32_t> ids) {
    EnsureDataService();
    return NeverNull(CQuoteDataMgr::Instance().FetchQuotes(ids));
}

// Sorted pages and column values come from the quotelist functions, while single quotes and full
// sorts go straight to CQuoteDataMgr.
std::shared_ptr<std::vector<stQuote_T>> FetchSortData(uint32_t block, eTitleID_T column, unsigned int direction,
                                                      unsigned int id, unsigned int start, int rows) {
    EnsureDataService();
    return NeverNull(quotelist::FetchSortData(block, column, direction, id, start, rows));
}

// With column descriptions the answer is a quote list; the overload that takes just a block
// returns the stFullSort_T records instead.
std::shared_ptr<stQuoteListFetchData> FetchFullSortData(std::vector<stTitleDesc> titles, uint32_t block,
                                                        bool passive) {
    EnsureDataService();
    return NeverNull(CQuoteDataMgr::Instance().FetchFullSortList(titles, block, passive));
}

std::shared_ptr<std::vector<stFullSort_T>> FetchFullSortData(uint32_t block) {
    EnsureDataService();
    return NeverNull(CQuoteDataMgr::Instance().FetchFullSortRecords(block));
}

// Many columns of one commodity; FetchTitleListData takes the same descriptions for a list of ids.
std::shared_ptr<std::vector<stTitleFetchData>> FetchTitleData(std::vector<stTitleDesc> titles, uint32_t id,
                                                              bool passive) {
    EnsureDataService();
    return NeverNull(quotelist::FetchTitleData(titles, id, passive));
}

std::shared_ptr<stQuoteListFetchData> FetchTitleListData(std::vector<stTitleDesc> titles, std::vector<uint32_t> ids,
                                                         bool passive) {
    EnsureDataService();
    return NeverNull(quotelist::FetchTitleListData(titles, ids, passive));
}

// Combines the column choice of FetchTitleListData with the block, sort column and paging
// arguments of FetchSortData.
std::shared_ptr<stQuoteListFetchData> FetchTitleSortData(std::vector<stTitleDesc> titles, uint32_t block,
                                                         eTitleID_T column, unsigned int direction, unsigned int id,
                                                         unsigned int start, int rows, bool passive) {
    EnsureDataService();
    return NeverNull(quotelist::FetchTitleSortData(titles, block, column, direction, id, start, rows, passive));
}

// The casts are what select the integer overload of FormatString: a plain integer doesn't convert
// to an enum, so this function no longer fits the call. With the enums passed on as they are, it
// would call itself without end. It needs only its arguments and so doesn't start the data
// service.
std::wstring FormatString(double value, eCommodityType_T type, eFormatType format, unsigned int scale,
                          eTitleID_T title) {
    return FormatString(value, static_cast<int32_t>(type), static_cast<int32_t>(format), static_cast<uint32_t>(scale),
                        static_cast<int32_t>(title));
}
