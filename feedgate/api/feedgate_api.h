/*
 * Declares the free functions by which callers read market data, edit blocks, keep user settings
 * and manage the local databases. A caller registers slots to hear of arriving data, takes
 * references on an id, type and period, and reads with the fetch functions, whose answers are the
 * record types of feedgate_records.h. Several functions are overloads told apart by argument types
 * alone, so changing a parameter type here can redirect a call or stop it from compiling. The
 * critical section is the one shared object exposed, for hosts that must exclude the network work.
 */
#pragma once
// The data API: every call a module of the system makes for market data.
// Feedgate implements it over its managers; Feedport forwards each call over
// the pipe to the data-service host. Results are new records in shared
// pointers owned by the caller; vectors and strings passed in are copies and
// nothing keeps a pointer into the arguments.

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "feedgate/api/signal_types.h"

// Keeps these symbols exported from a shared library even when it is built with hidden visibility
// as the default.
#define FEEDGATE_API __attribute__((visibility("default")))

// A forward declaration is enough for the extern reference below; code that locks the section
// needs the full class definition.
class CTheCriticalSection;

// Held by the network IO while it stores an answer in a manager and fires
// that manager's signal; a host that must not overlap with that work takes
// it too. Re-entrant.
extern FEEDGATE_API CTheCriticalSection g_criticalsection;

// ---- Subscriptions and notices ---------------------------------------------
FEEDGATE_API boost::signals2::connection AttendDataPullRegister(eDataType_T type, const DataArrivalSlot& slot);
// Destroying the returned connection object does not detach the slot. The caller keeps it and
// calls disconnect, or holds it in a scoped_connection, before anything the slot refers to goes
// away.
FEEDGATE_API boost::signals2::connection AttendDataPushRegister(eDataType_T type, const DataArrivalSlot& slot);
// The add, release and check calls take the same id, type and period, so a release has to be given
// the triple that its add was given.
FEEDGATE_API void AttendDataAddRef(uint32_t id, eDataType_T type, eTimePeriod_T period);
FEEDGATE_API void AttendDataRelease(uint32_t id, eDataType_T type, eTimePeriod_T period);
FEEDGATE_API bool AttendDataCheckRef(uint32_t id, eDataType_T type, eTimePeriod_T period);
FEEDGATE_API boost::signals2::connection EventNoticeRegister(const EventNoticeSlot& slot);
FEEDGATE_API boost::signals2::connection FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot);
FEEDGATE_API boost::signals2::connection UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot);

// ---- Commodities, static tables and titles ----------------------------------
FEEDGATE_API std::shared_ptr<stCommodity> FetchCommodityData(uint32_t id);
// A braced list with one element does not reach this overload: FetchCommodityData({5}) converts 5
// to uint32_t and picks the single-id form, while {5, 6} picks this one. For a list that may hold
// one id, pass a named vector.
FEEDGATE_API std::shared_ptr<stCommodityFetchData> FetchCommodityData(std::vector<uint32_t> ids);
FEEDGATE_API std::shared_ptr<stCommodityFetchData> FetchCommodityDataByMarketID(unsigned int market);
FEEDGATE_API std::shared_ptr<stCommodity> FetchCommodity(int market, const wchar_t* code);
FEEDGATE_API std::shared_ptr<std::vector<stCommodityState>> FetchCommodityState(std::vector<uint32_t> ids);
FEEDGATE_API std::shared_ptr<stExchangeInfo> FetchExchangeInfo(uint16_t exchange);
// The argument type alone separates this from the uint16_t form. A uint32_t value lands here, a
// uint16_t value in the other, and a plain int, such as the result of arithmetic on a uint16_t, is
// ambiguous and does not compile.
FEEDGATE_API std::shared_ptr<stExchangeInfo> FetchExchangeInfo(unsigned int id);
// The market is 16 bits wide and a larger int is cut down silently: 65537 would ask for market 1.
FEEDGATE_API std::shared_ptr<stMarketStatus_T> FetchMarketStatus(uint16_t market);
// Worked adjustment with one event: alloc_interest 500 and give 0.25, the other share ratios 0,
// make cash_adjust -500 and share_ratio 1.25. A scaled price of 10000 before the event adjusts
// forward to (10000 - 500) / 1.25 = 7600, and 7600 adjusts backward to 7600 * 1.25 + 500 = 10000.
FEEDGATE_API std::shared_ptr<std::vector<stAllocate_T>> FetchAllocateData(uint32_t id);
FEEDGATE_API std::shared_ptr<std::vector<double>> FetchFinancialData(std::vector<eTitleID_T> titles, uint32_t id);
// Each std::any must be read as exactly the type stored in it: any_cast by value throws
// std::bad_any_cast on a mismatch, even between int and int64_t, while the pointer form returns
// null.
FEEDGATE_API std::shared_ptr<std::vector<std::any>> FetchStaticData(std::vector<eTitleID_T> titles, uint32_t id);
FEEDGATE_API std::shared_ptr<stTitle> FetchTitle(eTitleID_T title);
FEEDGATE_API std::shared_ptr<std::vector<stTitle>> FetchAllTitle();
FEEDGATE_API std::shared_ptr<std::vector<std::wstring>> FetchAllMarketMonitorEvent();

// ---- Blocks --------------------------------------------------------------------
FEEDGATE_API std::shared_ptr<stBlock> FetchBlockData(uint32_t block);
FEEDGATE_API std::shared_ptr<std::vector<stBlock>> FetchCommodityBlock(uint32_t id, bool flag);
FEEDGATE_API std::shared_ptr<std::vector<stBlock>> FetchIndexBlock(uint32_t id);
FEEDGATE_API std::shared_ptr<std::vector<stBlock>> FetchSubBlock(const wchar_t* blockno);
FEEDGATE_API std::shared_ptr<std::vector<stBlock>> FetchParentBlock(uint32_t block);
FEEDGATE_API std::shared_ptr<std::vector<uint32_t>> FetchBlockCommodity(std::vector<uint32_t> blocks);
FEEDGATE_API eModifyBlockTypeResult ModifyBlockCommodity(uint32_t block, std::vector<uint32_t> ids,
                                                         eModifyBlockType type, unsigned int position);
FEEDGATE_API eModifyBlockTypeResult ModifyBlock(uint32_t block, std::wstring name, eModifyBlockType type,
                                                unsigned int position);
// Despite the Get in their names, this call and the next hand back only a bool and no stock list.
FEEDGATE_API bool GetDefaultGrouplistStock();
FEEDGATE_API bool GetUserDefaultStock(std::string user, unsigned int value);

// ---- Quotes, quote lists, sorts and column values ------------------------------
FEEDGATE_API std::shared_ptr<stQuoteExt> FetchQuoteData(uint32_t id);
// Rows here are plain stQuote_T, without the derived values such as change, change_rate and the
// price limits, which stQuoteExt adds in the single-id form. A one-element braced list picks that
// form here too.
FEEDGATE_API std::shared_ptr<std::vector<stQuote_T>> FetchQuoteData(std::vector<uint32_t> ids);
FEEDGATE_API std::shared_ptr<std::vector<stQuote_T>> FetchSortData(uint32_t block, eTitleID_T column,
                                                                   unsigned int direction, unsigned int id,
                                                                   unsigned int start, int rows);
// This call and the three column calls below share the titles and passive parameters. They differ
// in the rows they cover: a whole block here, then one commodity, a given list of ids, and a page
// of a block sorted by one column.
FEEDGATE_API std::shared_ptr<stQuoteListFetchData> FetchFullSortData(std::vector<stTitleDesc> titles,
                                                                     uint32_t block, bool passive);
// No column can be named in this overload; each row carries the sorted value in sort_data beside
// last and last_close.
FEEDGATE_API std::shared_ptr<std::vector<stFullSort_T>> FetchFullSortData(uint32_t block);
FEEDGATE_API std::shared_ptr<std::vector<stTitleFetchData>> FetchTitleData(std::vector<stTitleDesc> titles,
                                                                           uint32_t id, bool passive);
FEEDGATE_API std::shared_ptr<stQuoteListFetchData> FetchTitleListData(std::vector<stTitleDesc> titles,
                                                                      std::vector<uint32_t> ids, bool passive);
FEEDGATE_API std::shared_ptr<stQuoteListFetchData> FetchTitleSortData(std::vector<stTitleDesc> titles,
                                                                      uint32_t block, eTitleID_T column,
                                                                      unsigned int direction, unsigned int id,
                                                                      unsigned int start, int rows, bool passive);

// ---- Charts and market monitor -----------------------------------------------
FEEDGATE_API std::shared_ptr<stMinchartFetchData> FetchMinchartData(uint32_t id, int64_t from, int rows, bool push,
                                                                    unsigned int tag);
// The length is given in days here but in rows in FetchMinchartData, and both are plain int, so
// the compiler does not catch a mix-up of the two.
FEEDGATE_API std::shared_ptr<stMinchartFetchData> FetchMinchartData2(uint32_t id, int64_t from, int days, bool push,
                                                                     unsigned int tag, bool match_start_date);
FEEDGATE_API std::shared_ptr<stDealchartFetchData> FetchDealchartData(uint32_t id, int64_t from, int count,
                                                                      bool push);
FEEDGATE_API std::shared_ptr<stPriceStatchartFetchData> FetchPriceStatchartData(uint32_t id, bool push);
// The last bool is accepted and not used.
FEEDGATE_API std::shared_ptr<stKchartFetchData> FetchKchartData(uint32_t id, eTimePeriod_T period,
                                                                stDividedInfo_T divided, int64_t start, int rows,
                                                                bool push, bool unused);
// The two bools are accepted and not used.
FEEDGATE_API std::shared_ptr<stKchartFetchData> FetchKchartDataFromDB(uint32_t id, eTimePeriod_T period,
                                                                      stDividedInfo_T divided, int64_t from,
                                                                      int64_t to, bool unused1, bool unused2);
FEEDGATE_API void SaveHistoryData();
// The time is unsigned here but int64_t in the chart calls, so a negative marker such as -1 turns
// silently into 18446744073709551615.
FEEDGATE_API std::shared_ptr<stMarketMonitorFetchData> FetchMarketMonitor(uint16_t market, unsigned int block,
                                                                          bool kind_filter,
                                                                          std::vector<uint8_t> kinds,
                                                                          uint64_t time, int count,
                                                                          bool no_request, unsigned int tag);

// ---- User indicators -------------------------------------------------------------
FEEDGATE_API int UpdateUserIndex();
// The answer's type field holds the list kind asked for, 1 or 2, whereas the answers of
// GetUserIndexFile use kinds 1 to 4.
FEEDGATE_API std::shared_ptr<stUserIndex> GetUserIndex(int index);
FEEDGATE_API std::shared_ptr<stUserIndexFile> GetUserIndexFile(int index);
FEEDGATE_API int UpdateCloudSelectStock();
// Both overloads take four arguments, so a call that replaces the name with a number still
// compiles, and its second argument is then ignored.
FEEDGATE_API std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(std::string name, int a, int b, int c);
// The second argument is accepted and not used.
FEEDGATE_API std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(int a, int unused, int b, int c);
FEEDGATE_API int UpdateIndexRankingData();

// ---- Static data, databases and users ----------------------------------------
FEEDGATE_API bool CheckDB();
FEEDGATE_API int CloseDB();
FEEDGATE_API bool RePlaceStaticDBFile();
FEEDGATE_API void LoadStaticData();
FEEDGATE_API int UpdateStaticData(std::string path, bool reload);
FEEDGATE_API int UpdateStaticDataEx(std::string path, bool reload, int form);
FEEDGATE_API void SetUserInfo(const stUserInfo* info, bool sync_now);
FEEDGATE_API bool UserLogout();
FEEDGATE_API bool CheckCustomCommodityUpdate(bool throttled);
FEEDGATE_API bool IncrementCustomCommodityConfigVersion();
FEEDGATE_API int GetHisDataLastDate(uint16_t market);
FEEDGATE_API void SetHisDataLastDate(uint16_t market, int date);

// ---- Network and background tasks --------------------------------------------
FEEDGATE_API void set_request_networkio_option(bool on);
FEEDGATE_API int FetchURLData(unsigned int value, std::string url, int mode);
FEEDGATE_API int DownloadHisData(uint16_t market, std::vector<uint32_t> ids, int start, int end,
                                 eTimePeriod_T period);
FEEDGATE_API void CancelBackgroundTask(int task);

// ---- Display formatting ----------------------------------------------------------
FEEDGATE_API std::wstring FormatString(double value, eCommodityType_T type, eFormatType format,
                                       unsigned int scale, eTitleID_T title);

// ---- Test entry points (not used by the data API) --------------------------------
// Control record of procAddTestQuoteToBuffer, owned by the caller; only
// run_state may change while the replay runs.
struct stTestQuoteReplay {
  // The default 0 means stop, so the caller sets 2 before starting the replay.
  int32_t run_state = 0;  // 2 run, 1 pause, anything else stop
  // Holds a path of at most 255 bytes plus the terminating zero. The zero initialiser keeps a
  // shorter copied path terminated.
  char database[256] = {};  // narrow path of the test database
  // A plain function pointer with no context argument: a capturing lambda does not convert to it,
  // so the callback has to find its state elsewhere, for example in a global.
  void (*progress)(int, const char*) = nullptr;  // may be null
};
FEEDGATE_API void testHistoryData();
FEEDGATE_API void TestUnit();
// The replay works on the caller's own record through this pointer, so the record has to stay
// alive until the replay has ended.
FEEDGATE_API int procAddTestQuoteToBuffer(stTestQuoteReplay* control);
