// Exports for commodities, blocks, static tables, users, databases and
// background tasks: each is one pipe exchange (or one one-way message).

#include <cstring>

#include "data_processor.h"
#include "feedgate/api/feedgate_api.h"
#include "reply_decoders.h"
#include "request_encoders.h"

namespace rq = feedport::request;
using feedport::DataProcessor;

namespace {
// Serves the reference data and control calls through two helpers: ask sends a message and returns
// the reply for a decoder, while send is for calls that return nothing. Most exports only pair an
// encoder with its decoder. Three do more: UpdateStaticData and UpdateStaticDataEx reload the
// title cache after their exchange, and SetUserInfo leaves a message with DataProcessor to be
// repeated to a new host before it sends its own. The order of steps matters in those three.
feedport::Reply ask(const feedport::Message& m) { return DataProcessor::Instance().Exchange(m); }
// No reply is read, so an export built on this can't tell its caller whether the host carried the
// request out.
void send(const feedport::Message& m) { DataProcessor::Instance().Send(m); }
}  // namespace

std::shared_ptr<stCommodity> FetchCommodityData(uint32_t id) {
    // decodeCommodity also serves FetchCommodity, which looks up by market and code instead of id.
    // The command passed must match the request, as the two replies answer different commands.
    return feedport::decodeCommodity(ask(rq::FetchCommodityData(id)), feedport::kFetchCommodityDataOne);
}
std::shared_ptr<stCommodityFetchData> FetchCommodityData(std::vector<uint32_t> ids) {
    return feedport::decodeCommodityFetchData(ask(rq::FetchCommodityData(ids)), feedport::kFetchCommodityDataList);
}
std::shared_ptr<stCommodityFetchData> FetchCommodityDataByMarketID(unsigned int market) {
    return feedport::decodeCommodityFetchData(ask(rq::FetchCommodityDataByMarketID(market)),
                                              feedport::kFetchCommodityDataByMarketID);
}
std::shared_ptr<stCommodity> FetchCommodity(int market, const wchar_t* code) {
    return feedport::decodeCommodity(ask(rq::FetchCommodity(market, code)), feedport::kFetchCommodity);
}
std::shared_ptr<std::vector<stCommodityState>> FetchCommodityState(std::vector<uint32_t> ids) {
    return feedport::decodeCommodityState(ask(rq::FetchCommodityState(ids)));
}
std::shared_ptr<stExchangeInfo> FetchExchangeInfo(uint16_t exchange) {
    return feedport::decodeExchangeInfo(ask(rq::FetchExchangeInfo(exchange)));
}
std::shared_ptr<stMarketStatus_T> FetchMarketStatus(uint16_t market) {
    return feedport::decodeMarketStatus(ask(rq::FetchMarketStatus(market)));
}
std::shared_ptr<std::vector<stAllocate_T>> FetchAllocateData(uint32_t id) {
    return feedport::decodeAllocateList(ask(rq::FetchAllocateData(id)));
}
std::shared_ptr<std::vector<double>> FetchFinancialData(std::vector<eTitleID_T> titles, uint32_t id) {
    return feedport::decodeFinancialList(ask(rq::FetchFinancialData(titles, id)));
}
std::shared_ptr<std::vector<std::any>> FetchStaticData(std::vector<eTitleID_T> titles, uint32_t id) {
    return feedport::decodeTaggedValues(ask(rq::FetchStaticData(titles, id)));
}
// Builds no message here: DataProcessor has its own method for a single title. FetchAllTitle below
// asks over the pipe for the whole list on each call.
std::shared_ptr<stTitle> FetchTitle(eTitleID_T title) { return DataProcessor::Instance().FetchTitle(title); }
std::shared_ptr<std::vector<stTitle>> FetchAllTitle() {
    return feedport::decodeTitleList(ask(rq::Empty(feedport::kFetchAllTitle)));
}

// ---- Blocks ----
std::shared_ptr<stBlock> FetchBlockData(uint32_t block) {
    return feedport::decodeBlock(ask(rq::FetchBlockData(block)));
}
std::shared_ptr<std::vector<stBlock>> FetchCommodityBlock(uint32_t id, bool flag) {
    // Four block queries share decodeBlockList and differ in the request and the command. A new
    // query of this kind needs both changed together.
    return feedport::decodeBlockList(ask(rq::FetchCommodityBlock(id, flag)), feedport::kFetchCommodityBlock);
}
std::shared_ptr<std::vector<stBlock>> FetchIndexBlock(uint32_t id) {
    return feedport::decodeBlockList(ask(rq::FetchIndexBlock(id)), feedport::kFetchIndexBlock);
}
std::shared_ptr<std::vector<stBlock>> FetchSubBlock(const wchar_t* blockno) {
    return feedport::decodeBlockList(ask(rq::FetchSubBlock(blockno)), feedport::kFetchSubBlock);
}
std::shared_ptr<std::vector<stBlock>> FetchParentBlock(uint32_t block) {
    return feedport::decodeBlockList(ask(rq::FetchParentBlock(block)), feedport::kFetchParentBlock);
}
std::shared_ptr<std::vector<uint32_t>> FetchBlockCommodity(std::vector<uint32_t> blocks) {
    // Several blocks go in and one flat list of ids comes out, so the result doesn't say which
    // block an id came from. A caller that needs to know must ask block by block.
    return feedport::decodeIdList(ask(rq::FetchBlockCommodity(blocks)));
}
// Without a usable reply the block was not changed: that is a failure.
eModifyBlockTypeResult ModifyBlockCommodity(uint32_t block, std::vector<uint32_t> ids, eModifyBlockType type,
                                            unsigned int position) {
    // The host's number is cast to the enum as it stands, with no range check here.
    // MODIFY_RESULT_FAILED is what decodeInt gives without a usable reply, so a lost connection
    // reads as a failed change.
    return static_cast<eModifyBlockTypeResult>(feedport::decodeInt(
        ask(rq::ModifyBlockCommodity(block, ids, type, position)), feedport::kModifyBlockCommodity,
        MODIFY_RESULT_FAILED));
}
eModifyBlockTypeResult ModifyBlock(uint32_t block, std::wstring name, eModifyBlockType type, unsigned int position) {
    return static_cast<eModifyBlockTypeResult>(feedport::decodeInt(ask(rq::ModifyBlock(block, name, type, position)),
                                                                   feedport::kModifyBlock, MODIFY_RESULT_FAILED));
}
bool GetDefaultGrouplistStock() {
    return feedport::decodeBool(ask(rq::Empty(feedport::kGetDefaultGrouplistStock)),
                                feedport::kGetDefaultGrouplistStock);
}
bool GetUserDefaultStock(std::string user, unsigned int value) {
    return feedport::decodeBool(ask(rq::GetUserDefaultStock(user, value)), feedport::kGetUserDefaultStock);
}

// ---- Static data, databases and users ----
bool CheckDB() { return feedport::decodeBool(ask(rq::Empty(feedport::kCheckDB)), feedport::kCheckDB); }
int CloseDB() { return feedport::decodeInt(ask(rq::Empty(feedport::kCloseDB)), feedport::kCloseDB); }
// One-way, unlike UpdateStaticData: the caller gets no result, and the title cache is not reloaded
// here.
void LoadStaticData() { send(rq::Empty(feedport::kLoadStaticData)); }
// The column definitions may have changed with the static data, whatever
// the update answered.
int UpdateStaticData(std::string path, bool reload) {
    // The result is kept in a variable so that the cache can be reloaded between the reply and the
    // return. The path and the reload flag only travel in the message; no file is opened here.
    const int result = feedport::decodeInt(ask(rq::UpdateStaticData(path, reload)), feedport::kUpdateStaticData);
    // Must follow the exchange: loaded before it, the cache would hold the definitions from before
    // the update. It runs for a failed result too, and its own outcome doesn't alter the value
    // returned.
    DataProcessor::Instance().LoadTitleCache();
    return result;
}
int UpdateStaticDataEx(std::string path, bool reload, int form) {
    const int result =
        feedport::decodeInt(ask(rq::UpdateStaticDataEx(path, reload, form)), feedport::kUpdateStaticDataEx);
    // Same order as in UpdateStaticData, and for the same reason. A further update call that can
    // change the columns needs this step as well.
    DataProcessor::Instance().LoadTitleCache();
    return result;
}
// The record holds the user's cookie: the message is wiped once sent and
// nothing of it is logged.
void SetUserInfo(const stUserInfo* info, bool sync_now) {
    // A null record is ignored: nothing is remembered and nothing is sent, so a user set earlier
    // stays as it was.
    if (!info) return;
    // A host started anew hears the user again (without a synchronisation).
    DataProcessor::Instance().RememberUserInfo(rq::SetUserInfo(*info, false));
    // Built apart from the remembered message, because sync_now belongs to this one call. With
    // sync_now true, the host is asked to synchronise now, while a later repeat to a new host
    // still carries false.
    feedport::Message m = rq::SetUserInfo(*info, sync_now);
    send(m);
    // Has to come after send, which reads m by reference. A plain memset on a buffer about to be
    // destroyed may be dropped by the compiler; explicit_bzero is not.
    explicit_bzero(m.data(), m.size());
}
bool UserLogout() { return feedport::decodeBool(ask(rq::Empty(feedport::kUserLogout)), feedport::kUserLogout); }

// ---- Network and background tasks ----
void set_request_networkio_option(bool on) { send(rq::set_request_networkio_option(on)); }
int FetchURLData(unsigned int value, std::string url, int mode) {
    // The caller gets a number, not the content of the URL.
    return feedport::decodeInt(ask(rq::FetchURLData(value, url, mode)), feedport::kFetchURLData);
}
int DownloadHisData(uint16_t market, std::vector<uint32_t> ids, int start, int end, eTimePeriod_T period) {
    return feedport::decodeInt(ask(rq::DownloadHisData(market, ids, start, end, period)), feedport::kDownloadHisData);
}
// No answer comes back, so returning from this call doesn't show that the task has ended.
void CancelBackgroundTask(int task) { send(rq::CancelBackgroundTask(task)); }

// The bodies of the plain-named exports (exports_plain.cpp).
int feedportUpdateStaticData(std::string path, bool reload) { return UpdateStaticData(std::move(path), reload); }
// Goes through the C++ export instead of asking the pipe itself, so a program that looked the
// function up by its plain name also gets the title cache reloaded. The path is moved because each
// layer takes it by value and doesn't use it again.
int feedportUpdateStaticDataEx(std::string path, bool reload, int form) {
    return UpdateStaticDataEx(std::move(path), reload, form);
}
