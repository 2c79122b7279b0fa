#pragma once
// A history manager over a temporary install folder: history databases with
// their t_history table, two commodities (one on market 1, one on market 2),
// a settable clock and a record of the requests the manager sends.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/managers/history_data_mgr.h"

namespace historytest {

inline constexpr std::uint32_t kStock = 600000;   // market 1
inline constexpr std::uint32_t kPushed = 700001;  // market 2 (real-time push path)

struct SentRequest {
  bool push_path = false;
  std::uint16_t market = 0;
  std::uint32_t id = 0;
  std::int32_t period = 0;
  std::int64_t time = 0;
  std::int32_t rows = 0;
  bool subscribe = false;
};

// Packed time of day i after 2013-01-01 (i = 0 is 1 January 2013).
std::uint64_t day(int i);
std::int64_t dayTimeT(int i);
stHistory_T bar(std::uint64_t time, std::int32_t price);
HistoryAnswer answer(const std::vector<stHistory_T>& bars, std::uint64_t begin, std::uint64_t end,
                     std::uint16_t total);

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the t_history table in the file of (market, period).
  void createTable(std::uint16_t market, std::int32_t period);
  // Rows of (id, period) in the file, ascending time.
  std::vector<stHistory_T> storedRows(std::uint16_t market, std::int32_t period, std::uint32_t id);
  void insertRows(std::uint16_t market, std::int32_t period, std::uint32_t id, const std::vector<stHistory_T>& rows);

  std::string root_;
  std::int64_t now_ = 1357000000;  // 2013-01-01
  std::vector<SentRequest> sent_;
  std::vector<stAllocate_T> dividends_;
  std::vector<std::uint32_t> attended_;
  bool option_ = true;
  std::unique_ptr<CHistoryDataMgr> mgr_;
};

}  // namespace historytest
