// The block register: the two sides, the lookup order and the refresh rules.
#include "quantcore/data/stock_block_mgr.h"

#include <gtest/gtest.h>

#include "fake_data_api.h"

namespace qdata_test {
namespace {

// The data overlaps on purpose: id 2 exists on both sides under different names, the name A
// belongs to system block 1 and user block 51, and stock 100 sits in blocks of both sides. Block 4
// has no member list.
class BlockRegister : public ::testing::Test {
protected:
    void SetUp() override {
        service.sub_blocks[L"XX"] = {block(1, L"A"), block(2, L"B"), block(3, L"C"), block(4, L"Empty")};
        service.sub_blocks[L"00"] = {block(50, L"Mine"), block(2, L"UserTwo"), block(51, L"A")};
        // Given out of order, so that the sorted list expected of block 1 shows the register's
        // ordering and not the service's.
        service.members[1] = {300, 100, 200};
        service.members[2] = {200, 400};
        service.members[3] = {100};
        service.members[50] = {100, 700};
        service.members[51] = {800};
        blocks.update_system_block();
        blocks.update_self_block();
    }
    FakeDataService service;
    // Members are built in declaration order and destroyed in reverse, so the scope must stand
    // after the service it refers to and before the register.
    ScopedDataService scope{service};
    stock_block_mgr blocks;
};

TEST_F(BlockRegister, LookupOrderPrefersSystemSide) {
    // The 9 must vanish: a successful lookup replaces the list.
    std::list<unsigned> out{9};
    blocks.get_blocks_by_stock_id(100, out);
    EXPECT_EQ(out, (std::list<unsigned>{1, 3}));  // not user block 50
    std::wstring names;
    blocks.get_block_names_by_stockid(100, names);
    EXPECT_EQ(names, L"A,C");
    // Names, unlike ids, are appended to the text already there, with a comma only when it is not
    // empty.
    names = L"X";
    blocks.get_block_names_by_stockid(700, names);  // only in a user block
    EXPECT_EQ(names, L"X,Mine");
    EXPECT_TRUE(blocks.is_exist_stock(100, L"A"));
    // Mine does hold 100, but system blocks hold it too, so the user side does not count for this
    // stock.
    EXPECT_FALSE(blocks.is_exist_stock(100, L"Mine"));
    EXPECT_TRUE(blocks.is_exist_stock(700, L"Mine"));
    EXPECT_FALSE(blocks.is_exist_stock(999, L"A"));
    EXPECT_EQ(blocks.get_id_by_name(L"A"), 1u);  // the system block of that name
    EXPECT_EQ(blocks.get_id_by_name(L"nobody"), 0u);
    stBlock b{};
    blocks.get_block_by_id(2, b);  // on both sides
    EXPECT_EQ(b.id, 2u);
    EXPECT_EQ(std::u16string(b.name), u"B");
    EXPECT_EQ(std::u16string(blocks.get_all_system_blocks().at(1).name), u"A");
    EXPECT_EQ(blocks.get_all_self_block().size(), 3u);
}

TEST_F(BlockRegister, MembersAndCounts) {
    std::list<unsigned> out{5};
    blocks.get_block_commodity(1, out);
    EXPECT_EQ(out, (std::list<unsigned>{100, 200, 300}));
    blocks.get_block_commodity(77, out);  // unknown: unchanged
    EXPECT_EQ(out.size(), 3u);
    std::list<unsigned> both{1};
    blocks.get_block_commodity(std::list<unsigned>{1, 2}, both);
    // The overload for several blocks appends: the initial 1 stays, and 200 appears twice because
    // both blocks contain it.
    EXPECT_EQ(both, (std::list<unsigned>{1, 100, 200, 300, 200, 400}));
    // A known block without members and an unknown id both count 0.
    const std::pair<unsigned, int> counts[] = {{1, 3}, {4, 0}, {77, 0}, {50, 2}};
    for (auto [id, n] : counts) EXPECT_EQ(blocks.get_block_stocks_count(id), n) << id;
    std::list<unsigned> none{8};
    blocks.get_blocks_by_stock_id(999, none);
    EXPECT_EQ(none, std::list<unsigned>{8});
}

TEST_F(BlockRegister, EmptyAnswerKeepsSide) {
    // With no blocks in the answer, both refreshes must leave the earlier register in place,
    // members included.
    service.sub_blocks.clear();
    blocks.update_system_block();
    blocks.update_self_block();
    EXPECT_EQ(blocks.get_block_stocks_count(1), 3);
    EXPECT_EQ(blocks.get_id_by_name(L"Mine"), 50u);
}

}  // namespace
}  // namespace qdata_test
