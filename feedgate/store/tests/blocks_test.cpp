/*
 * Runs block queries and edits through mgr() and compares the answers with the generated world or
 * with edits the test has just made. The range a block id lies in decides its treatment: system
 * blocks are world rows, cloud pools come from callbacks in storeServices(), user groups and
 * temporary blocks hold what the test puts in. The user group tests call setUser first and then
 * edit step by step, so each expectation rests on the state the earlier edits left. Two tests pass
 * id lists longer than one SQLite statement can bind.
 */
#include <algorithm>
#include <set>

#include <sqlite3.h>

#include "feedgate/store/static_services.h"
#include "store_fixture.h"

namespace {

using Blocks = StoreTest;
using testkit::world::Block;
using testkit::world::BlockCategory;

// Skips blocks without members, so callers may use members.front() on the result. The reference
// points into the world's own list.
const Block& firstOf(const testkit::world::World& w, BlockCategory category) {
    for (const Block& b : w.blocks())
        if (b.category == category && !b.members.empty()) return b;
    throw std::runtime_error("no block");
}

// Works on its own copy and keeps duplicates, so comparing two sorted lists still notices a member
// returned twice.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// How many parameters one statement of this SQLite may bind.
std::size_t sqliteParameterLimit() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // A new limit of -1 changes nothing and makes SQLite return the current one.
    const int limit = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    sqlite3_close(db);
    return static_cast<std::size_t>(limit);
}

// A list of more block ids than one statement may bind: first and last the
// given blocks, between them ids of the same kind that hold nothing.
std::vector<unsigned> oversizedList(unsigned first, unsigned last, unsigned emptyBase, unsigned emptySpan) {
    std::vector<unsigned> ids{first};
    // The loop stops one short to leave room for the last id. With a limit of 5, total is 7: the
    // first id, five fillers, the last id. Fillers repeat once i reaches emptySpan, so the list
    // reaches its length even when the span is smaller than the limit.
    const std::size_t total = sqliteParameterLimit() + 2;
    for (std::size_t i = 0; ids.size() + 1 < total; ++i) ids.push_back(emptyBase + static_cast<unsigned>(i % emptySpan));
    ids.push_back(last);
    return ids;
}

TEST_F(Blocks, SystemBlocksAndTheirMembers) {
    const Block& industry = firstOf(world(), BlockCategory::Industry);
    auto block = mgr().FetchBlockData(kSystemBlockBase + industry.row);
    EXPECT_EQ(block->id, kSystemBlockBase + industry.row);
    EXPECT_EQ(block->kind, 1u);
    EXPECT_EQ(block->index_id, industry.indexId);
    EXPECT_EQ(block->count, industry.members.size());
    EXPECT_EQ(block->market, 6);
    // An unknown system block still gives an object to read, with id 0, and not a null result.
    EXPECT_EQ(mgr().FetchBlockData(kSystemBlockBase + 9999)->id, 0u);
    EXPECT_EQ(sorted(*mgr().FetchBlockCommodity({kSystemBlockBase + industry.row})), industry.members);
    EXPECT_TRUE(mgr().IsBlockMember(kSystemBlockBase + industry.row, industry.members.front()));
    EXPECT_FALSE(mgr().IsBlockMember(kSystemBlockBase + 9999, industry.members.front()));
    EXPECT_FALSE(mgr().HasBlock(kSystemBlockBase + 9999));
}

TEST_F(Blocks, MembersOfMoreBlocksThanOneStatementBinds) {
    const Block& industry = firstOf(world(), BlockCategory::Industry);
    const Block* other = nullptr;
    unsigned lastRow = 0;
    for (const Block& b : world().blocks()) {
        lastRow = std::max(lastRow, b.row);
        // No break here: lastRow needs the whole scan, so other ends up as the last block that
        // fits.
        if (b.category != BlockCategory::Industry && !b.members.empty() && b.row != industry.row) other = &b;
    }
    ASSERT_NE(other, nullptr);
    // Leaves at least 1000 unused rows for fillers while the row part stays below 0x10000. With
    // lastRow 500 the span is 65035, and the fillers cover rows 501 to 65535.
    ASSERT_LT(lastRow + 1000, 0x10000u);
    const auto ids = oversizedList(kSystemBlockBase + industry.row, kSystemBlockBase + other->row,
                                   kSystemBlockBase + lastRow + 1, 0x10000u - lastRow - 1);
    ASSERT_GT(ids.size(), sqliteParameterLimit());
    // Joined, not merged: a commodity that belongs to both blocks is expected twice.
    std::vector<std::uint32_t> expected(industry.members.begin(), industry.members.end());
    expected.insert(expected.end(), other->members.begin(), other->members.end());
    EXPECT_EQ(sorted(*mgr().FetchBlockCommodity(ids)), sorted(expected));
}

TEST_F(Blocks, SubBlocksOfACategory) {
    auto industries = mgr().FetchSubBlock(L"13");
    std::size_t expected = 0;
    for (const Block& b : world().blocks()) expected += b.category == BlockCategory::Industry;
    EXPECT_EQ(industries->size(), expected);
    for (const stBlock& b : *industries) EXPECT_EQ(std::u16string(b.blockno).substr(0, 2), u"13");
    // A block below the category has no sub-blocks of its own. The quoted text after it must be
    // taken as a plain block number that matches nothing, while "XX" returns the world's whole
    // list.
    EXPECT_TRUE(mgr().FetchSubBlock(L"1301")->empty());
    EXPECT_TRUE(mgr().FetchSubBlock(L"1' or '1'='1")->empty());
    EXPECT_EQ(mgr().FetchSubBlock(L"XX")->size(), world().blocks().size());
}

TEST_F(Blocks, BlocksOfACommodity) {
    const testkit::world::Commodity* share = world().commodityByCode(1, "600000");
    auto primary = mgr().FetchCommodityBlock(share->id, true);
    ASSERT_EQ(primary->size(), 1u);
    EXPECT_EQ(std::u16string((*primary)[0].name), u"上证A股");
    std::set<std::uint32_t> expected;
    // With false, the expected blocks are those with a four-character number whose second
    // character is 3, 4 or 5; "1301" qualifies, its category "13" does not. The binary search
    // needs b.members in ascending order.
    for (const Block& b : world().blocks())
        if (b.blockno.size() == 4 && (b.blockno[1] == '3' || b.blockno[1] == '4' || b.blockno[1] == '5') &&
            std::binary_search(b.members.begin(), b.members.end(), share->id))
            expected.insert(kSystemBlockBase + b.row);
    std::set<std::uint32_t> got;
    const auto blocks = mgr().FetchCommodityBlock(share->id, false);
    for (const stBlock& b : *blocks) got.insert(b.id);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(mgr().FetchCommodityBlock(4242, true)->empty());
    EXPECT_TRUE(mgr().FetchCommodityBlock(4242, false)->empty());
}

TEST_F(Blocks, IndexAndParentBlocks) {
    const Block& industry = firstOf(world(), BlockCategory::Industry);
    auto own = mgr().FetchIndexBlock(industry.indexId);
    ASSERT_EQ(own->size(), 1u);
    EXPECT_EQ((*own)[0].id, kSystemBlockBase + industry.row);
    auto parent = mgr().FetchParentBlock(kSystemBlockBase + industry.row);
    ASSERT_EQ(parent->size(), 1u);
    EXPECT_EQ(std::u16string((*parent)[0].blockno), u"13");
    auto category = mgr().FetchCommodityBlock(industry.indexId, false);  // index-like: its category
    ASSERT_EQ(category->size(), 1u);
    EXPECT_EQ((*category)[0].id, kSystemBlockBase + 1);
    EXPECT_TRUE(mgr().FetchParentBlock(kSystemBlockBase + 1)->empty());
}

TEST_F(Blocks, CloudPoolsComeFromTheIndicatorLists) {
    auto& services = fgstore::storeServices();
    // Three entries are offered for list 1, yet two pools are expected below. The count of 3 comes
    // from getCloudPoolSize alone and need not agree with the two stocks the other callback
    // returns.
    services.getIndexList = [](unsigned n) {
        return n == 1 ? std::vector<fgstore::IndexListEntry>{{L"趋势", 2}, {L"均线", 1}, {L"突破", 10}}
                      : std::vector<fgstore::IndexListEntry>{};
    };
    services.getCloudPoolSize = [](const std::string&) { return 3; };
    services.getCloudPoolStocks = [](const std::string&) { return std::vector<std::uint32_t>{7, 8}; };
    // Must run before FetchSubBlock: a pool has no name until the lists have been read, and the
    // last check of this test finds one.
    EXPECT_EQ(mgr().GetPoolBlockName(kYxgPoolBase + 1), "");
    auto pools = mgr().FetchSubBlock(L"YXG");
    ASSERT_EQ(pools->size(), 2u);
    EXPECT_EQ((*pools)[1].id, kYxgPoolBase + 2);
    EXPECT_EQ((*pools)[1].count, 3u);
    EXPECT_EQ(mgr().FetchBlockData(kYxgPoolBase + 2)->id, kYxgPoolBase + 2);
    // A pool id given twice yields its members twice, unlike the repeated user block in the
    // oversized list test.
    EXPECT_EQ(*mgr().FetchBlockCommodity({kYxgPoolBase + 1, kYxgPoolBase + 1}), (std::vector<std::uint32_t>{7, 8, 7, 8}));
    EXPECT_FALSE(mgr().GetPoolBlockName(kYxgPoolBase + 1).empty());
}

struct UserGroups : StoreTest {
    std::vector<std::wstring> groupNames() {
        std::vector<std::wstring> names;
        const auto groups = mgr().FetchSubBlock(L"00");
        for (const stBlock& b : *groups) names.push_back(fgstore_wide(b.name));
        return names;
    }
    // Widens one UTF-16 unit at a time, which is exact for the names used here; a surrogate pair
    // would stay two units.
    static std::wstring fgstore_wide(const char16_t* text) {
        std::wstring out;
        for (; *text; ++text) out.push_back(static_cast<wchar_t>(*text));
        return out;
    }
};

TEST_F(UserGroups, CreateRenameMoveAndDeleteGroups) {
    setUser("alice");  // a new user: the default group is made
    EXPECT_EQ(groupNames(), (std::vector<std::wstring>{L"自选股"}));
    int notices = 0;
    // Declared after notices, so it disconnects before the counter its callback refers to is gone.
    boost::signals2::scoped_connection connection = mgr().ConnectEventNotice([&](eEventNoticeType_T kind, int, const wchar_t*, const std::string&, unsigned) {
        notices += kind == NOTICE_USER_BLOCK_CHANGED;
    });
    EXPECT_EQ(mgr().ModifyBlock(kUserBlockBase + 2, L"科技", MODIFY_CREATE_BLOCK, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(mgr().ModifyBlock(kUserBlockBase + 3, L"银'行", MODIFY_CREATE_BLOCK, 0), MODIFY_RESULT_OK);
    // The id is already taken by the group made just before, so creation fails and that group
    // keeps its name.
    EXPECT_EQ(mgr().ModifyBlock(kUserBlockBase + 3, L"x", MODIFY_CREATE_BLOCK, 0), MODIFY_RESULT_FAILED);
    EXPECT_EQ(mgr().ModifyBlock(kUserBlockBase + 2, L"新科技", MODIFY_RENAME_BLOCK, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(groupNames(), (std::vector<std::wstring>{L"自选股", L"新科技", L"银'行"}));
    // Position 9 lies past the end of three groups and means last place. The group keeps its id
    // when it moves, so the next delete still meets the default group and is refused.
    EXPECT_EQ(mgr().ModifyBlock(kUserBlockBase + 1, L"", MODIFY_MOVE_BLOCK, 9), MODIFY_RESULT_OK);
    EXPECT_EQ(groupNames(), (std::vector<std::wstring>{L"新科技", L"银'行", L"自选股"}));
    EXPECT_EQ(mgr().ModifyBlock(kUserBlockBase + 1, L"", MODIFY_DELETE_BLOCK, 0), MODIFY_RESULT_DEFAULT_BLOCK);
    EXPECT_EQ(mgr().ModifyBlock(kUserBlockBase + 2, L"", MODIFY_DELETE_BLOCK, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(groupNames(), (std::vector<std::wstring>{L"银'行", L"自选股"}));
    // The id range decides the refusal: a system block gives MARKET_BLOCK, while 600000, a number
    // outside the block ranges, gives plain FAILED.
    EXPECT_EQ(mgr().ModifyBlock(kSystemBlockBase + 100, L"", MODIFY_RENAME_BLOCK, 0), MODIFY_RESULT_MARKET_BLOCK);
    EXPECT_EQ(mgr().ModifyBlock(600000, L"", MODIFY_RENAME_BLOCK, 0), MODIFY_RESULT_FAILED);
    // Five edits succeeded (two creates, a rename, a move, a delete) but seven notices arrive, so
    // a listener cannot count edits by notices. The second version value below does match the
    // five.
    EXPECT_EQ(notices, 7);
    EXPECT_EQ(mgr().ReadStringTable("CustomCommodityConfigVersion", true), (std::vector<std::string>{"100000", "5"}));
    // Unlike an unknown system block, an unknown user block comes back under the id asked for, as
    // an empty group.
    auto unknown = mgr().FetchBlockData(kUserBlockBase + 77);
    EXPECT_EQ(unknown->id, kUserBlockBase + 77);
    EXPECT_EQ(unknown->kind, 2u);
    EXPECT_EQ(unknown->count, 0u);
}

TEST_F(UserGroups, MembersAddMoveRemoveWithCustomFlags) {
    std::set<std::uint32_t> flagged;
    fgstore::storeServices().setCustomFlag = [&](bool flag, std::set<std::uint32_t> ids) {
        // The casts to void give both branches one type, since insert and erase return different
        // ones.
        for (std::uint32_t id : ids) flag ? (void)flagged.insert(id) : (void)flagged.erase(id);
    };
    setUser("bob");
    const std::uint32_t a = 1600000, b = 2000001, c = 1000001;
    // A repeat within one call is stored, giving a, b, b. The next call skips a, already a member,
    // and appends only c.
    EXPECT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {a, b, b}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {a, c}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(*mgr().FetchBlockCommodity({kDefaultUserBlock}), (std::vector<std::uint32_t>{a, b, b, c}));
    EXPECT_TRUE(mgr().IsCustomCommodity(c));
    EXPECT_EQ(flagged, (std::set<std::uint32_t>{a, b, c}));
    EXPECT_EQ(mgr().GetBlockMemberList({a, 4242}), (std::vector<bool>{true, false}));
    // One remove takes out both copies of b.
    EXPECT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {b}, MODIFY_REMOVE_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(*mgr().FetchBlockCommodity({kDefaultUserBlock}), (std::vector<std::uint32_t>{a, c}));
    EXPECT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {c}, MODIFY_MOVE_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(*mgr().FetchBlockCommodity({kDefaultUserBlock}), (std::vector<std::uint32_t>{c, a}));
    // Removing a commodity that is not a member counts as success.
    EXPECT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {4242}, MODIFY_REMOVE_COMMODITY, 0), MODIFY_RESULT_OK);
    auto states = mgr().FetchCommodityState({a, 4242});
    ASSERT_EQ((*states)[0].blocks.size(), 1u);
    EXPECT_EQ((*states)[0].blocks[0].id, kDefaultUserBlock);
    // An unknown commodity keeps its place in the result with id 0, so positions still match the
    // request.
    EXPECT_EQ((*states)[1].id, 0u);
    EXPECT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {}, MODIFY_RESET_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_TRUE(mgr().FetchBlockCommodity({kDefaultUserBlock})->empty());
    EXPECT_EQ(mgr().ModifyBlockCommodity(kSystemBlockBase + 100, {a}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_MARKET_BLOCK);
}

TEST_F(UserGroups, MembersOfMoreUserAndTemporaryBlocksThanOneStatementBinds) {
    setUser("carol");
    const std::uint32_t a = 1600000, b = 2000001;
    ASSERT_EQ(mgr().ModifyBlockCommodity(kDefaultUserBlock, {a, b}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    // The default group stands at both ends of the list, yet its members are expected once and in
    // their stored order. The fillers cycle through 3000 ids.
    const auto users = oversizedList(kDefaultUserBlock, kDefaultUserBlock, kUserBlockBase + 100, 3000);
    EXPECT_EQ(*mgr().FetchBlockCommodity(users), (std::vector<std::uint32_t>{a, b}));

    // Called only for its effect: the configuration database is open before the first temporary
    // block is used. The test after this one covers the opposite order.
    g_dbmgr.GetConfigDB();
    const std::uint32_t temp = kTempBlockBase + 5;
    ASSERT_EQ(mgr().ModifyBlockCommodity(temp, {7, 9}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    const auto temps = oversizedList(temp, temp, kTempBlockBase + 100, 30000);
    EXPECT_EQ(sorted(*mgr().FetchBlockCommodity(temps)), (std::vector<std::uint32_t>{7, 9}));
    // The next test uses the same block id and expects exactly its own members, so nothing may
    // stay behind here.
    EXPECT_EQ(mgr().ModifyBlockCommodity(temp, {}, MODIFY_RESET_COMMODITY, 0), MODIFY_RESULT_OK);
}

// The memory database opened first, as a terminal's first temporary block
// opens it.
TEST_F(UserGroups, TemporaryBlocksLiveInTheMemoryDatabase) {
    const std::uint32_t temp = kTempBlockBase + 5;
    EXPECT_EQ(mgr().ModifyBlockCommodity(temp, {1, 2, 3}, MODIFY_ADD_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(mgr().ModifyBlockCommodity(temp, {2}, MODIFY_REMOVE_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_EQ(sorted(*mgr().FetchBlockCommodity({temp})), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(mgr().ModifyBlockCommodity(temp, {}, MODIFY_RESET_COMMODITY, 0), MODIFY_RESULT_OK);
    EXPECT_TRUE(mgr().FetchBlockCommodity({temp})->empty());
}

}  // namespace
