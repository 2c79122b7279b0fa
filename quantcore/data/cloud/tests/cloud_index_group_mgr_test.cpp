// Cloud indicator groups: reading group texts, storing, posting.
#include "quantcore/data/cloud/cloud_index_group_mgr.h"

#include <gtest/gtest.h>

#include "text/text.h"

namespace cloud_test {
namespace {

// Builds one group message in GBK. userid is pasted in as raw JSON, so the caller supplies its
// quotes: the default yields the string "77", and "x7" makes a value that is no integer. The
// attached indicator can be left out altogether or given an empty name, which are different cases
// for the manager.
std::string groupText(const std::string& attachName, bool withAttach = true, const std::string& userid = "\"77\"") {
    std::string t = R"({"index_group_id":"g1","index_group_name":"趋势组","index_group_type":2,"fld_userid":)" +
                    userid + R"(,"fld_username":"demo","stockid":600,)" +
                    R"("index_base":{"indexid":41,"indexname":"MACD","indexclass":10})";
    if (withAttach)
        t += R"(,"index_attach":{"indexid":"42","indexname":")" + attachName + R"(","indexclass":11})";
    return plat::text::utf8ToGbk(t + "}");
}

// One call of the post hook, with the two pointer parameters already copied into strings, so
// checks after the call do not depend on how long the manager keeps its buffers.
struct Posted {
    uintptr_t hwnd;
    unsigned msg;
    std::wstring group, extra;
};

// Replaces message posting with a hook that records into posted_; each test starts with a fresh
// manager and an empty record.
class Groups : public ::testing::Test {
protected:
    void SetUp() override {
        mgr_.set_msg_hwnd(0x1234);
        mgr_.set_post_hook([this](uintptr_t h, unsigned m, uintptr_t w, intptr_t l) {
            posted_.push_back({h, m, reinterpret_cast<const wchar_t*>(w), reinterpret_cast<const wchar_t*>(l)});
        });
    }
    CloudIndexGroupMgr mgr_;
    std::vector<Posted> posted_;
};

TEST_F(Groups, GroupTextStoredAndPosted) {
    mgr_.invoke_index_group(groupText("KDJ"));
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].hwnd, 0x1234u);
    EXPECT_EQ(posted_[0].msg, 45302u);
    EXPECT_EQ(posted_[0].group, L"趋势组");
    EXPECT_EQ(posted_[0].extra, L"");
    const auto& items = mgr_.get_group_indexs(L"趋势组");
    ASSERT_EQ(items.size(), 2u);
    // The base indicator comes first and the attached one second, both with the cloud mark added
    // to the name.
    EXPECT_EQ(items[0].indexname, L"MACD(云)");
    EXPECT_EQ(items[1].indexid, 42);  // quoted integer
    EXPECT_EQ(items[1].indexclass, 11);
    st_cloud_index_group_item g;
    ASSERT_TRUE(mgr_.get_group(L"趋势组", g));
    EXPECT_EQ(g.fld_userid, 77);
    EXPECT_EQ(g.stockid, 600);
    EXPECT_TRUE(mgr_.is_exist(L"趋势组", L"KDJ(云)"));
    EXPECT_FALSE(mgr_.is_exist(L"趋势组", L"KDJ"));  // as written, without the mark
}

TEST_F(Groups, RejectedTextsChangeNothing) {
    const std::pair<const char*, std::string> cases[] = {{"no attach", groupText("KDJ", false)},
                                                         {"not json", "{not json"},
                                                         {"not an integer", groupText("KDJ", true, "\"x7\"")}};
    // The cases share one manager, so a text that stored or posted something would also fail the
    // cases after it.
    for (const auto& [what, text] : cases) {
        mgr_.invoke_index_group(text);
        EXPECT_TRUE(posted_.empty()) << what;
        EXPECT_TRUE(mgr_.get_group_indexs(L"趋势组").empty()) << what;
    }
    // Compares addresses, not contents: unknown groups must share a single list object.
    EXPECT_EQ(&mgr_.get_group_indexs(L"a"), &mgr_.get_group_indexs(L"b"));  // one empty list
}

TEST_F(Groups, EmptyAttachAndRepeatedGroup) {
    mgr_.invoke_index_group(groupText(""));
    // An empty attached name is accepted and leaves just the base indicator, unlike a missing
    // attachment, which rejects the whole text.
    EXPECT_EQ(mgr_.get_group_indexs(L"趋势组").size(), 1u);
    mgr_.add_ref(L"趋势组");
    // A reference to an unknown group must be harmless.
    mgr_.add_ref(L"nobody");
    mgr_.invoke_index_group(groupText("KDJ"));  // replaces the group whole
    st_cloud_index_group_item g;
    ASSERT_TRUE(mgr_.get_group(L"趋势组", g));
    // The count raised by add_ref is gone, because the second message replaces the entry instead
    // of merging into it.
    EXPECT_EQ(g.ref_count, 0);
    EXPECT_EQ(g.indexs.size(), 2u);
    EXPECT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[0].group, posted_[1].group);
}

}  // namespace
}  // namespace cloud_test
