#pragma once
// Small value helpers every chart shares: the empty-value markers, the value
// to row mapping of the value axes, the tick-step rounding, rectangle
// ordering and the price-limit class of a commodity.

#include <cstdint>
#include <limits>
#include <string>

#include "ui/types.h"

struct stCommodity;

// Markers the data objects store where a value is absent.
inline constexpr double kEmptyDouble = std::numeric_limits<double>::max();
inline constexpr float kEmptyFloat = std::numeric_limits<float>::max();
inline constexpr std::int64_t kEmptyInt64 = std::numeric_limits<std::int64_t>::max();
// The marker of a 32-bit price inside a bar record.
inline constexpr std::int32_t kEmptyPrice32 = std::numeric_limits<std::int32_t>::max();

bool is_EmptyValue(double x);
bool is_EmptyFloat(float x);

// The vertical frame of a value axis as value_to_Y reads it: the axis
// rectangle's top and bottom, the 20-pixel title line and the bottom margin
// (counted only while its switch is on).
struct stValueAxisFrame {
    int top = 0;
    int bottom = 0;
    bool title_line = false;
    bool bottom_margin_on = false;
    int bottom_margin = 0;
};

inline constexpr int kTitleLineHeight = 20;
// Answer of value_to_Y for an axis without usable height; callers stop their
// tick loops on it.
inline constexpr int kNoRow = -1000;

// The row of `value` on an axis whose top row shows `high` and whose usable
// height spans `span` values. REQUIRES: span != 0 (callers exclude it).
int value_to_Y(const double* high, double span, const double* value, const stValueAxisFrame& axis);

// The tick step rounded to one significant digit (see chart_values.cpp).
int nice_Step(double x);

// The rectangle with its corners ordered.
plat::Rect normalize_Rect(plat::Rect r);

// 3 for new listings ('N' first), 2 for special-treatment names ("ST"), 1 for
// the other stocks of types 1, 2, 6 and 14; 0 for every other type.
int get_PriceLimitKind(const stCommodity& commodity);

// Decimal digits of a price multiplier: the integer part of log10 (1000 -> 3).
int price_DigitsOf(std::uint32_t multiplier);
// 10 to the power of the digits, in single precision as the charts scale.
float price_ScaleOf(int digits);
