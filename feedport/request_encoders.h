/*
 * Turns call arguments into byte vectors and leaves the sending to the caller, as when the
 * deadline test passes Empty(kCheckDB) to DataProcessor::Exchange. StandingFetches stores messages
 * of this same vector type, so an encoded fetch can be sent again to a new host unchanged. The
 * order and width of the arguments are a contract with the host's reader, so both sides have to
 * change together.
 */
#pragma once
// The request message of every pipe command, one function per data-API
// call with that call's arguments, in the order the host reads them.
// Commands without arguments use Empty(). Each returns the whole message,
// header included, ready for the pipe.

#include <cstdint>
#include <string>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "pipe_commands.h"

namespace feedport::request {

using Message = std::vector<std::uint8_t>;

// 3, 4, 5, 43, 50, 51, 52, 53, 56, 59, 60, 88.
Message Empty(PipeCommand id);

Message AttendDataPullRegister(eDataType_T type);
Message AttendDataPushRegister(eDataType_T type);
// References outlive a host: the client repeats those it still holds to the next one, so pair each
// with an AttendDataRelease of the same id, type and period.
Message AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period);
Message AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period);
Message AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period);
// The payload starts with the id as a u32. FetchCommodityData({5}) picks this overload, not the
// list one, because a single braced number converts straight to an integer; FetchQuoteData behaves
// alike.
Message FetchCommodityData(std::uint32_t id);
Message FetchExchangeInfo(std::uint16_t market);
Message FetchMarketStatus(std::uint16_t market);
Message FetchCommodity(int market, const wchar_t* code);
Message FetchCommodityData(const std::vector<std::uint32_t>& ids);
Message FetchCommodityState(const std::vector<std::uint32_t>& ids);
Message FetchCommodityDataByMarketID(unsigned int market);
Message FetchBlockData(std::uint32_t block);
Message FetchParentBlock(std::uint32_t block);
Message FetchCommodityBlock(std::uint32_t id, bool flag);
Message FetchIndexBlock(std::uint32_t id);
Message FetchSubBlock(const wchar_t* blockno);
Message FetchBlockCommodity(const std::vector<std::uint32_t>& blocks);
// The end-to-end test adds a share with `position` 0xFFFFFFFF and expects MODIFY_RESULT_OK.
Message ModifyBlockCommodity(std::uint32_t block, const std::vector<std::uint32_t>& ids, eModifyBlockType type,
                             unsigned int position);
Message ModifyBlock(std::uint32_t block, const std::wstring& name, eModifyBlockType type, unsigned int position);
Message FetchAllocateData(std::uint32_t id);
Message FetchFinancialData(const std::vector<eTitleID_T>& titles, std::uint32_t id);
Message FetchStaticData(const std::vector<eTitleID_T>& titles, std::uint32_t id);
Message FetchTitleData(const std::vector<stTitleDesc>& titles, std::uint32_t id, bool passive);
// With `passive` off this opens a subscription in the host, so a newer fetch of the same ids
// replaces the remembered one.
Message FetchTitleListData(const std::vector<stTitleDesc>& titles, const std::vector<std::uint32_t>& ids, bool passive);
Message FetchTitleSortData(const std::vector<stTitleDesc>& titles, std::uint32_t block, eTitleID_T column,
                           unsigned int direction, unsigned int id, unsigned int start, int rows, bool passive);
Message FetchFullSortData(const std::vector<stTitleDesc>& titles, std::uint32_t block, bool passive);
Message FetchPriceStatchartData(std::uint32_t id, bool push);
Message FetchDealchartData(std::uint32_t id, std::int64_t from, int count, bool push);
Message FetchMarketMonitor(std::uint16_t market, unsigned int block, bool kindFilter,
                           const std::vector<std::uint8_t>& kinds, std::uint64_t time, int count, bool noRequest,
                           unsigned int tag);
Message FetchMinchartData(std::uint32_t id, std::int64_t from, int rows, bool push, unsigned int tag);
// Takes days where FetchMinchartData takes rows; both are int, so the compiler accepts a count in
// the wrong unit.
Message FetchMinchartData2(std::uint32_t id, std::int64_t from, int days, bool push, unsigned int tag,
                           bool matchStartDate);
// `rows` may be negative: a test asks for -1000 from kLatestDataTime and expects at most 1000 bars
// in rising time order. The period is part of the standing key, so two periods of one id are
// remembered separately.
Message FetchKchartData(std::uint32_t id, eTimePeriod_T period, const stDividedInfo_T& divided, std::int64_t start,
                        int rows, bool push, bool second);
Message FetchQuoteData(std::uint32_t id);
Message FetchQuoteData(const std::vector<std::uint32_t>& ids);
Message FetchSortData(std::uint32_t block, eTitleID_T column, unsigned int direction, unsigned int id,
                      unsigned int start, int rows);
Message FetchFullSortData(std::uint32_t block);
Message FetchURLData(unsigned int number, const std::string& url, int mode);
Message DownloadHisData(std::uint16_t market, const std::vector<std::uint32_t>& ids, int start, int end,
                        eTimePeriod_T period);
Message CancelBackgroundTask(int task);
Message UpdateStaticData(const std::string& path, bool reload);
Message UpdateStaticDataEx(const std::string& path, bool reload, int form);
// A new host has to hear the user again, because the user's own groups are kept under that name.
Message SetUserInfo(const stUserInfo& info, bool flag);
Message set_request_networkio_option(bool on);
Message GetUserDefaultStock(const std::string& user, unsigned int value);
Message FetchIndexRankingData(const std::string& code, int a, int b, int c);
Message FetchIndexRankingData(int a, int b, int c, int d);
Message GetUserIndex(int kind);
Message GetUserIndexFile(int kind);
Message FetchKchartDataFromDB(std::uint32_t id, eTimePeriod_T period, const stDividedInfo_T& divided,
                              std::int64_t from, std::int64_t to, bool flag1, bool flag2);

}  // namespace feedport::request
