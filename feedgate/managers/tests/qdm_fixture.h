#pragma once
// Fixture of the quote manager's tests: the singleton reset and given
// services of its own, an in-memory t_quote with a "client" schema holding
// one user block, a small commodity table, and recorders for every request.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/managers/quote_data_mgr.h"

inline constexpr std::uint32_t kStock1 = 1001;
inline constexpr std::uint32_t kStock2 = 1002;
inline constexpr std::uint32_t kStock3 = 1003;
inline constexpr std::uint32_t kPushStock = 2001;  // market 2: push-subscribed quotes
inline constexpr std::uint32_t kUnknown = 9999;
inline constexpr std::uint32_t kUserBlock = 0xFFFD0002u;    // members kStock1..3
inline constexpr std::uint32_t kMarketBlock = 0xFFFC0005u;  // market 1

class QdmTest : public ::testing::Test {
protected:
    struct QuoteRequest {
        std::vector<std::uint32_t> ids;
        std::vector<std::int64_t> times;
        std::string tag;
        bool repeat = false;
    };
    struct SortRequest {
        std::uint16_t market = 0;
        SortPageKey key;
        std::int64_t time = 0;
        bool subscribe = false;
    };
    struct BlockChange {
        std::uint32_t block = 0;
        std::vector<std::uint32_t> ids;
        int operation = 0;
    };

    void SetUp() override;
    void TearDown() override;

    static CQuoteDataMgr& mgr() { return CQuoteDataMgr::Instance(); }
    static std::shared_ptr<stCommodity> commodity(std::uint32_t id);
    fgstore::DbPtr db() const { return db_; }
    int quoteRows() const;
    std::int64_t quoteLast(std::uint32_t id) const;
    void clearQuoteTable();

    bool option = true;
    std::vector<QuoteRequest> quoteRequests;
    std::vector<QuoteRequest> pushRequests;
    std::vector<SortRequest> sortRequests;
    std::vector<SortRequest> shortSortRequests;
    std::vector<SortRequest> fullSortRequests;  // key.block_id, key.rows
    std::vector<BlockChange> blockChanges;

private:
    fgstore::DbPtr db_;
};
