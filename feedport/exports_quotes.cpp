// Exports for quotes, quote lists, sorted pages and column values.

#include "data_processor.h"
#include "feedgate/api/feedgate_api.h"
#include "reply_decoders.h"
#include "request_encoders.h"

namespace rq = feedport::request;

namespace {
// Carries quote, sorting and column requests over the pipe and decodes what comes back. Fetches
// with a passive argument go through askListing, which opens standing subscriptions when passive
// is off; the others use this plain ask. The functions share no state of their own, only the
// DataProcessor instance. Several replies have the same shape and share a decoder, which is then
// told the command.
feedport::Reply ask(const feedport::Message& m) { return feedport::DataProcessor::Instance().Exchange(m); }
// A fetch asked with passive off opens the subscriptions of what it shows.
feedport::Reply askListing(const feedport::Message& m, bool passive, feedport::PipeCommand command,
                           std::vector<uint32_t> ids) {
    // The flag runs opposite to push in the chart exports: true here means a plain exchange, and
    // ids is dropped unused.
    if (passive) return ask(m);
    // ids is this function's own copy, so moving it into the key leaves the caller's list intact.
    // The variant is always 0 for listings.
    return feedport::DataProcessor::Instance().ExchangeStanding(m, {command, std::move(ids), 0});
}
}  // namespace

std::shared_ptr<stQuoteExt> FetchQuoteData(uint32_t id) {
    return feedport::decodeQuoteExt(ask(rq::FetchQuoteData(id)));
}
std::shared_ptr<std::vector<stQuote_T>> FetchQuoteData(std::vector<uint32_t> ids) {
    return feedport::decodeQuoteList(ask(rq::FetchQuoteData(ids)), feedport::kFetchQuoteDataList);
}
std::shared_ptr<std::vector<stQuote_T>> FetchSortData(uint32_t block, eTitleID_T column, unsigned int direction,
                                                      unsigned int id, unsigned int start, int rows) {
    return feedport::decodeQuoteList(ask(rq::FetchSortData(block, column, direction, id, start, rows)),
                                     feedport::kFetchSortData);
}
std::shared_ptr<stQuoteListFetchData> FetchFullSortData(std::vector<stTitleDesc> titles, uint32_t block,
                                                        bool passive) {
    // The key holds the block's id, not the ids of the rows in it: block 5 with passive off gives
    // {command, {5}, 0}. The chosen titles are in the message only.
    return feedport::decodeListPage(
        askListing(rq::FetchFullSortData(titles, block, passive), passive, feedport::kFetchFullSortDataColumns, {block}),
        feedport::kFetchFullSortDataColumns);
}
std::shared_ptr<std::vector<stFullSort_T>> FetchFullSortData(uint32_t block) {
    return feedport::decodeFullSortList(ask(rq::FetchFullSortData(block)));
}
std::shared_ptr<std::vector<stTitleFetchData>> FetchTitleData(std::vector<stTitleDesc> titles, uint32_t id,
                                                              bool passive) {
    return feedport::decodeCellList(
        askListing(rq::FetchTitleData(titles, id, passive), passive, feedport::kFetchTitleData, {id}));
}
std::shared_ptr<stQuoteListFetchData> FetchTitleListData(std::vector<stTitleDesc> titles, std::vector<uint32_t> ids,
                                                         bool passive) {
    // ids is copied into askListing, not moved. The encoder reads the same list in the same call,
    // and C++ doesn't fix which argument is evaluated first, so a move could empty the list before
    // it is encoded.
    return feedport::decodeListPage(
        askListing(rq::FetchTitleListData(titles, ids, passive), passive, feedport::kFetchTitleListData, ids),
        feedport::kFetchTitleListData);
}
std::shared_ptr<stQuoteListFetchData> FetchTitleSortData(std::vector<stTitleDesc> titles, uint32_t block,
                                                         eTitleID_T column, unsigned int direction, unsigned int id,
                                                         unsigned int start, int rows, bool passive) {
    // Only the block enters the key. Pages starting at row 0 and at row 50 of one block give the
    // same key, as do two sort columns; the column, direction, start and row count matter to the
    // message alone.
    return feedport::decodeListPage(
        askListing(rq::FetchTitleSortData(titles, block, column, direction, id, start, rows, passive), passive,
                   feedport::kFetchTitleSortData, {block}),
        feedport::kFetchTitleSortData);
}
