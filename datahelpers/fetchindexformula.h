#pragma once
// FetchIndexFormula: a built-in indicator computed over a commodity's K-line
// or time-share data, fetched through the data API of the library it is
// built into (link the target datahelpers_fetch into that library).
//
// Never returns an empty pointer: an unknown name gives an empty object
// (number 0, result 255), an unknown commodity or empty data a loaded object
// without lines (result 255). The returned object keeps its outputs; its
// input pointers are cleared, as the arrays they named are gone.

#include <cstdint>
#include <memory>
#include <string_view>

#include "datahelpers/indexformula.h"
#include "feedgate/api/chart_records.h"
#include "feedgate/api/enums.h"
#include "feedgate/api/exrights_records.h"

std::shared_ptr<CIndexFormula> FetchIndexFormula(std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                 std::int64_t time, int count, std::wstring_view name);
std::shared_ptr<CIndexFormula> FetchIndexFormula(std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                 std::int64_t time, int count, std::wstring_view name,
                                                 std::shared_ptr<stKchartFetchData> kchart);
std::shared_ptr<CIndexFormula> FetchIndexFormula(std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                 std::int64_t time, int count, std::wstring_view name,
                                                 std::shared_ptr<stKchartFetchData> kchart,
                                                 std::shared_ptr<stMinchartFetchData> minchart);
