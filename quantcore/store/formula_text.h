#pragma once
// Small text, number and bar-time routines shared by the compiler, the
// interpreter, the formula store and the test engines. Narrow texts are GBK.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quantcore {

// Cuts text at every occurrence of separator; each piece (also an empty one
// between two separators) is appended as wide text. A non-empty rest after
// the last separator is appended too, cut before a trailing GBK ellipsis
// (the byte pair 0xA1 0xAD) when it holds one.
void split_joined_text(std::string_view text, std::vector<std::wstring>& pieces, std::string_view separator);

// At most 7 pinyin initials, capital letters and digits, of a GBK name.
std::string pinyin_initials(std::string_view gbk);

// Nearest integer, halves away from zero; beyond the int range the nearest
// int limit, and 0 for NaN.
int round_half_away(float value);

// The shortest of "%d", "%.1f", "%.2f", "%.3f" that shows the value closely
// enough, else "%.4f".
std::wstring number_text(float value);

// "(v1,v2,...)" in number_text form; "" for a count of 0 or less.
std::wstring value_list_text(int count, const float* values);

// qsort comparators: larger first, and smaller first.
int compare_float_desc(const void* a, const void* b);
int compare_float_asc(const void* a, const void* b);

// 1 when value is in the list ended by 0, else 0.
int int_list_contains(const int32_t* list, int32_t value);

// Local date "%Y%m%d" of a time in seconds since 1970; "" when it cannot be converted.
std::wstring date_text(int64_t time);

// Orders two bar times at the granularity of a period code (1 day, 2 week,
// 3 month, 5 year, 6 one minute, 7 to 10 five-minute buckets): 0 when both
// fall in one bar, else -1 or 1 by plain order.
int compare_period_time(int64_t t1, int64_t t2, int period);

}  // namespace quantcore
