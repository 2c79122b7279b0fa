#pragma once
// Indicator rankings and the user's indicator lists of the data API.

#include <cstdint>
#include <string>
#include <vector>

// One row of the indicator ranking table.
struct stIndexRankingItem {
  int32_t stockid = 0;
  std::wstring stockcode;
  int32_t market = 0;
  int32_t indexid = 0;
  std::wstring indexname;
  int32_t ratetype = 0;
};

// Answer of both forms of FetchIndexRankingData.
struct stIndexRankingFetchData {
  int32_t count = 0;
  std::vector<stIndexRankingItem> items;
};

struct stUserIndexItem {
  int32_t indexid = 0;
  std::wstring indexname;
  int64_t indextime = 0;  // seconds since 1970-01-01 UTC; 0 when unknown
};

// Answer of GetUserIndex.
struct stUserIndex {
  int32_t count = 0;
  int32_t type = 0;  // list kind asked for (1 or 2)
  std::vector<stUserIndexItem> items;
};

struct stUserIndexFileItem {
  int32_t indexid = 0;
  std::wstring indexname;
  int32_t indexclass = 0;
  std::wstring filepath;  // local path of the downloaded file; empty when none
  int64_t indextime = 0;
};

// Answer of GetUserIndexFile.
struct stUserIndexFile {
  int32_t count = 0;
  int32_t type = 0;  // list kind 1 to 4
  std::vector<stUserIndexFileItem> items;
};
