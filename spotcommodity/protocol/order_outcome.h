#pragma once
// The outcome of an order or a cancel that this program gives itself (lost
// to a re-login, refused by a full queue, left without an answer): stored
// where the exchange's answer would be and raised under the same kind.

#include <string_view>

#include "protocol/spot_records.h"

namespace spot {

inline bool isOrderOperation(std::string_view operation) {
    return operation == "ordersubmit" || operation == "ordercancel";
}

// The operation named by one of our own request texts.
inline std::string_view operationOf(std::string_view request) {
    const std::string_view marker = "<REQ name=\"";
    const auto begin = request.find(marker);
    if (begin == std::string_view::npos) return {};
    const auto start = begin + marker.size();
    const auto end = request.find('"', start);
    return end == std::string_view::npos ? std::string_view{} : request.substr(start, end - start);
}

// Stores `result` as the order's (ordersubmit) or the cancel's (ordercancel)
// and raises that kind; false, with nothing done, for any other operation.
bool reportOrderOutcome(std::string_view operation, const ResultHeader& result);

}  // namespace spot
