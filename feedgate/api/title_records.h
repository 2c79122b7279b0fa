#pragma once
// Columns (titles) and quote-list pages of the data API.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Definition of one column of the quote lists, loaded from the title table
// of the static database. Fixed layout, 712 bytes.
struct stTitle {
  int32_t id = 0;  // eTitleID_T
  int32_t col1 = 0;
  int32_t col2 = 0;
  int32_t kind = 0;    // 1 commodity attribute, 2/4 real-time, 3/7 static or financial
  int32_t format = 0;  // eFormatType
  int32_t col5 = 0;
  char16_t name[32] = {};
  char table[32] = {};   // table holding the value when sorting by the column
  char col8[256] = {};   // order expression of FetchSortData
  int32_t up_colour = 0;
  int32_t down_colour = 0;
  int32_t equal_colour = 0;
  char col12[64] = {};
  int32_t attribute = 0;     // copied into every cell of the column
  char sort_expr[256] = {};  // order expression of FetchTitleSortData
};
static_assert(sizeof(stTitle) == 712);
static_assert(offsetof(stTitle, kind) == 12);
static_assert(offsetof(stTitle, format) == 16);
static_assert(offsetof(stTitle, name) == 24);
static_assert(offsetof(stTitle, table) == 88);
static_assert(offsetof(stTitle, col8) == 120);
static_assert(offsetof(stTitle, up_colour) == 376);
static_assert(offsetof(stTitle, down_colour) == 380);
static_assert(offsetof(stTitle, equal_colour) == 384);
static_assert(offsetof(stTitle, col12) == 388);
static_assert(offsetof(stTitle, attribute) == 452);
static_assert(offsetof(stTitle, sort_expr) == 456);
static_assert(std::is_trivially_copyable_v<stTitle>);

// One requested column. Fixed layout, 8 bytes.
struct stTitleDesc {
  uint32_t id = 0;      // eTitleID_T; 119 asks for the row number
  uint32_t format = 0;  // replaces the column's own format when not 0
};
static_assert(sizeof(stTitleDesc) == 8);
static_assert(offsetof(stTitleDesc, format) == 4);

// One cell of a list.
struct stTitleFetchData {
  bool changed = false;    // bit 0 of the column's change flag
  int32_t direction = 0;   // 0 equal, 1 below, 2 above the previous close
  int32_t colour = 3;      // colour index for the direction
  int32_t attribute = 0;   // the column's attribute
  std::wstring text = L"--";
};

// A page of a quote list.
struct stQuoteListFetchData {
  uint32_t count = 0;  // rows
  std::vector<std::shared_ptr<std::vector<stTitleFetchData>>> rows;
  std::vector<uint32_t> ids;        // commodity id of each row
  std::vector<uint32_t> extra_ids;  // six ranking blocks of a full-sort page
};
