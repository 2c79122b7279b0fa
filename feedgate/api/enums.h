#pragma once
// Enumerations of the data API. Every one travels as a 32-bit value through
// the pipe, so each has a fixed 32-bit underlying type. The enumerators are
// unscoped on purpose: callers pass plain numbers (a column id read from the
// title table, a period from a layout file) and compare them with these names.
//
// eTitleID_T and eCommodityType_T are open sets (their values are rows of the
// static database); only the numbers the data service treats specially are
// named here, and any other value is valid.

#include <cstdint>

// Kind of market data of a subscription, a signal or a fetch notice. The
// values equal the request type codes of the market-data wire protocol.
enum eDataType_T : int32_t {
  DATATYPE_QUOTE = 2,           // real-time quotes of listed commodities
  DATATYPE_SORT = 3,            // a sorted page of a block
  DATATYPE_MINUTE = 4,          // time-share minutes
  DATATYPE_DEAL = 5,            // ticks
  DATATYPE_PRICESTAT = 6,       // price statistics
  DATATYPE_HISTORY = 8,         // K-line history
  DATATYPE_FULLSORT = 9,        // full sort of a block
  DATATYPE_MARKETMONITOR = 11,  // market monitor events
  DATATYPE_HISTORYMINUTE = 12,  // history minutes (fetch-data notices only)
};

// Bar period of a K-line request and the time-share marker. 18 to 25 are
// week..year with ex-rights adjustment done by the server; they appear only
// inside the data service, results and signals carry 2 to 5 again.
enum eTimePeriod_T : int32_t {
  PERIOD_NONE = 0,
  PERIOD_DAY = 1,
  PERIOD_WEEK = 2,
  PERIOD_MONTH = 3,
  PERIOD_QUARTER = 4,
  PERIOD_YEAR = 5,
  PERIOD_MIN1 = 6,
  PERIOD_MIN5 = 7,
  PERIOD_MIN15 = 8,
  PERIOD_MIN30 = 9,
  PERIOD_HOUR = 10,
  PERIOD_TIMESHARE = 11,
  PERIOD_FORWARD_WEEK = 18,
  PERIOD_FORWARD_MONTH = 19,
  PERIOD_FORWARD_QUARTER = 20,
  PERIOD_FORWARD_YEAR = 21,
  PERIOD_BACKWARD_WEEK = 22,
  PERIOD_BACKWARD_MONTH = 23,
  PERIOD_BACKWARD_QUARTER = 24,
  PERIOD_BACKWARD_YEAR = 25,
};

// True for the periods whose bar times are dates (1 to 5 and 18 to 25).
constexpr bool IsDayBasedPeriod(int32_t period) {
  return (period >= PERIOD_DAY && period <= PERIOD_YEAR) ||
         (period >= PERIOD_FORWARD_WEEK && period <= PERIOD_BACKWARD_YEAR);
}

// Ex-rights adjustment mode. A and B are cash_adjust and share_ratio of
// stAllocate_T.
enum eDividedInfo_T : int32_t {
  DIVIDED_NONE = 0,
  DIVIDED_FORWARD = 1,   // prices before each dividend date: (P + A) / B
  DIVIDED_BACKWARD = 2,  // prices on or after each dividend date: P * B - A
};

// Kind of a notice of the event-notice or the fetch-data notice signal.
enum eEventNoticeType_T : int32_t {
  NOTICE_MARKET_NEWDAY = 0,         // int: market number
  NOTICE_STATIC_UPDATED = 1,        // static data update finished
  NOTICE_URL_FETCHED = 100,         // wide "true"/"false", narrow body, int request number
  NOTICE_USER_BLOCK_CHANGED = 101,  // int: block id, 0 after a synchronisation
  NOTICE_REQUEST_FAILED = 102,      // fetch-data notice: failed after its resend
  NOTICE_HISTORY_DOWNLOAD = 103,    // wide "true"/"false", narrow progress, int task number
  NOTICE_ANSWER_MISMATCH = 104,     // fetch-data notice: answer without its request
};

// Edit of ModifyBlockCommodity (0 to 3) and of ModifyBlock (4 to 7).
enum eModifyBlockType : int32_t {
  MODIFY_ADD_COMMODITY = 0,
  MODIFY_REMOVE_COMMODITY = 1,
  MODIFY_RESET_COMMODITY = 2,
  MODIFY_MOVE_COMMODITY = 3,  // last argument: the position
  MODIFY_RENAME_BLOCK = 4,
  MODIFY_CREATE_BLOCK = 5,
  MODIFY_DELETE_BLOCK = 6,
  MODIFY_MOVE_BLOCK = 7,      // last argument: the position
};

enum eModifyBlockTypeResult : int32_t {
  MODIFY_RESULT_OK = 0,
  MODIFY_RESULT_FAILED = 1,
  MODIFY_RESULT_DEFAULT_BLOCK = 2,  // the default user block cannot be deleted
  MODIFY_RESULT_MARKET_BLOCK = 3,   // members of a market block cannot be edited
  MODIFY_RESULT_BLOCK_FULL = 4,
};

// Display format of a column; every value outside 1 to 12 formats as 4.
enum eFormatType : int32_t {
  FORMAT_NONE = 0,
  FORMAT_PRICE = 1,
  FORMAT_VOLUME = 2,
  FORMAT_AMOUNT = 3,
  FORMAT_DECIMAL2 = 4,
  FORMAT_DATE = 5,
  FORMAT_TIME = 6,
  FORMAT_DATETIME = 7,
  FORMAT_HUNDREDTHS = 8,
  FORMAT_PERCENT = 9,
  FORMAT_LARGE_COUNT = 10,
  FORMAT_INT64 = 11,
  FORMAT_SIGNED = 12,
};

// Commodity type code (type of stCommodity). Open set; the named values are
// the ones with special rules.
enum eCommodityType_T : int32_t {
  COMMODITY_TYPE_1 = 1,
  COMMODITY_TYPE_2 = 2,
  COMMODITY_TYPE_3 = 3,
  COMMODITY_TYPE_4 = 4,
  COMMODITY_TYPE_5 = 5,
  COMMODITY_TYPE_6 = 6,
  COMMODITY_TYPE_8 = 8,
  COMMODITY_TYPE_10 = 10,
  COMMODITY_TYPE_11 = 11,
  COMMODITY_TYPE_14 = 14,
  COMMODITY_TYPE_22 = 22,
};

// Types 1, 2, 6 and 14 have daily price limits.
constexpr bool HasPriceLimit(int32_t type) {
  return type == 1 || type == 2 || type == 6 || type == 14;
}
// Types 3, 4, 5 and 11 have no average price and no projected volume.
constexpr bool HasNoAveragePrice(int32_t type) {
  return type == 3 || type == 4 || type == 5 || type == 11;
}
// Types 10, 14 and 22 are futures: pre_settle is the reference price.
constexpr bool UsesSettleReference(int32_t type) {
  return type == 10 || type == 14 || type == 22;
}
// Lot size of volumes: 10 for type 8, 1 for 10 and 14, none (1) for 22,
// 100 for every other type.
constexpr int32_t LotSize(int32_t type) {
  if (type == 8) return 10;
  if (type == 10 || type == 14 || type == 22) return 1;
  return 100;
}

// Number of a column (title). Open set; the values named here are the ones
// the data service treats specially.
enum eTitleID_T : int32_t {
  TITLE_MARKET = 1,
  TITLE_EXCHANGE = 3,
  TITLE_ID = 6,
  TITLE_CODE = 7,
  TITLE_NAME = 8,
  TITLE_TYPE = 9,
  TITLE_SCALE = 10,
  TITLE_STATUS = 11,
  TITLE_TIME = 32,
  TITLE_LAST = 33,
  TITLE_LAST_CLOSE = 34,
  TITLE_PRE_SETTLE = 35,
  TITLE_OPEN = 36,
  TITLE_HIGH = 37,
  TITLE_LOW = 38,
  TITLE_LAST2 = 39,
  TITLE_LAST3 = 40,
  TITLE_BUY_PRICE1 = 44,   // to TITLE_BUY_PRICE1 + 4
  TITLE_SELL_PRICE1 = 54,  // to TITLE_SELL_PRICE1 + 4
  TITLE_BUY_VOLUME1 = 64,  // to TITLE_BUY_VOLUME1 + 4
  TITLE_SELL_VOLUME1 = 74, // to TITLE_SELL_VOLUME1 + 4
  TITLE_CHANGE = 90,
  TITLE_CHANGE_RATE = 91,
  TITLE_AMPLITUDE = 93,
  TITLE_AVERAGE_PRICE = 94,
  TITLE_ENTRUST_RATIO = 95,
  TITLE_ENTRUST_DIFFERENCE = 96,
  TITLE_OPEN_INTEREST_CHANGE = 103,
  TITLE_RISING_COUNT = 105,
  TITLE_FALLING_COUNT = 106,
  TITLE_LIMIT_UP = 108,
  TITLE_LIMIT_DOWN = 109,
  TITLE_RANK = 119,
  TITLE_PROJECTED_VOLUME = 120,
  TITLE_AUX_PRICE1 = 121,
  TITLE_AUX_PRICE2 = 122,
  TITLE_USER_ORDER = 4096,
};

// Number of per-column change flags kept with a quote (columns 0 to 127).
inline constexpr int kQuoteChangeFlagCount = 128;
