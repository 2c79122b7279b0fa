#pragma once
// Signs that the indicator web service publishes per commodity for the
// formulas of class 10 and 11: one request per call, nothing cached.
//
// Thread safety: keeps no state; blocks the calling thread for the request.

#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 4)
struct st_special_sign {
    int32_t formula_id = 0;
    uint32_t stock_id = 0;
    int64_t first_time = 0;   // decimal timestamp (buy time of a trading system)
    int64_t second_time = 0;  // sell time of a trading system, else 0
};
#pragma pack(pop)
static_assert(sizeof(st_special_sign) == 24);

class special_select_stock_data {
public:
    virtual ~special_select_stock_data() = default;
    // Appends the commodity's signs; on any failure the vector keeps what it
    // had (and what was appended before the failure).
    void fetch_signs(unsigned stock_id, int formula_id, int formula_kind, std::vector<st_special_sign>& out);
    // Reads a sign document; false when it is not XML or has no "root".
    static bool parse_signs(const std::string& xml, unsigned stock_id, int formula_id, bool trading,
                            std::vector<st_special_sign>& out);
};
