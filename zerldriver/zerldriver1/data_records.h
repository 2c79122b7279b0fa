/*
 * Plain value records for decoded data, passed to the slots of the data signals. Prices start as
 * NaN and times as kTimeNoDate, so a field that was not filled in differs from a real zero.
 */
#pragma once
// The decoded records that QvZerldriver1 hands to its hosts.

#include <cstdint>
#include <limits>
#include <vector>

#include "time_stamp.h"

namespace data {

// NaN is unequal even to itself, so test for it with std::isnan, not with ==.
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Level {
    float price = kNaN;
    float volume = 0;
};

struct CReportData {
    std::int64_t time = kTimeNoDate;
    std::uint16_t minutesTag = 0;
    float price0 = kNaN, price1 = kNaN, price2 = kNaN, price3 = kNaN;
    float quantity0 = 0, quantity1 = 0;
    float price4 = kNaN;
    float futuresQuantity = 0;
    std::uint32_t extraWord = 0;
    unsigned char extraBytes[16] = {};
    unsigned char extraByte = 0;
    std::vector<Level> sellLevels;
    std::vector<Level> buyLevels;

    CReportData() = default;
    // Gives both sides the same number of levels, each with a NaN price and volume 0; the default
    // constructor leaves both lists empty. The count must not be negative, since it is converted
    // to an unsigned size.
    explicit CReportData(int levels) : sellLevels(levels), buyLevels(levels) {}
};

struct CRefData {
    std::uint32_t refWord = 0;
    float refPrice1 = kNaN, refPrice2 = kNaN, refPrice3 = kNaN;
    float refValue = kNaN;
    float refFuturesPrice = kNaN;
    float refFuturesValue = kNaN;
};

struct DC_HISTORY_DATA {
    std::int64_t time = kTimeNoDate;
    std::uint16_t minutesTag = 0;
    float open = kNaN, high = kNaN, low = kNaN, close = kNaN;
    unsigned char barWord[4] = {};
    float quantity0 = 0, quantity1 = 0;
    unsigned char spare[4] = {};
    float copyQuantity = 0;
};

// Quantities and level volumes start as NaN here, whereas CReportData and DC_HISTORY_DATA start
// their quantities at 0.
struct DC_TICK_DATA {
    std::int64_t time = kTimeNoDate;
    std::uint16_t minutesTag = 0;
    float price = kNaN, quantity0 = kNaN, quantity1 = kNaN, copyQuantity = kNaN;
    float levelPriceA = kNaN, levelVolumeA = kNaN, levelPriceB = kNaN, levelVolumeB = kNaN;
    unsigned char tickByte = 0;
    std::uint16_t halfWord0 = 0, halfWord1 = 0;
};

}  // namespace data

// Accompanies the tick, trend and history signals.
struct DATA_INFO {
    std::uint32_t generation = 0;
    std::uint64_t sequence = 0;
};
