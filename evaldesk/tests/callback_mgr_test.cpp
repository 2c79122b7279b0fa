/*
 * Checks the process-wide callback manager through its two signals, one for update notices (kind
 * bits and two strings) and one for exploration results. insert_CallBack gathers a kind or, for
 * parameter changes, raises it at once; send then raises the gathered bits as a single notice. The
 * manager is a singleton, so gathered bits outlive a test. The fixture and the table loop
 * therefore flush it with an empty send before anything else is counted.
 */
#include "evaldesk/callback_mgr.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Raised = std::tuple<int, std::wstring, std::wstring>;

// A receiver connected for one test; the pending kinds start empty.
class CallBackMgr : public ::testing::Test {
protected:
    void SetUp() override {
        // Flushed before connecting, so a leftover notice cannot land in raised_.
        mgr()->send(L"", L"");  // drop what an earlier test left pending
        conn_ = mgr()->attention_update([this](int kinds, std::wstring a, std::wstring b) {
            raised_.emplace_back(kinds, std::move(a), std::move(b));
        });
    }
    void TearDown() override {
        // Disconnected first: the slot holds this fixture, and the flush below may still raise a
        // notice.
        conn_.disconnect();
        mgr()->send(L"", L"");
    }
    static CCallBackMgr* mgr() { return CCallBackMgr::instance(); }

    boost::signals2::connection conn_;
    std::vector<Raised> raised_;
};

// One scripted call on the manager. Insert uses kind and both strings, Send only the strings,
// Cloud none of them.
struct Step {
    enum { Insert, Send, Cloud } op;
    int kind;
    const wchar_t* a;
    const wchar_t* b;
};

TEST_F(CallBackMgr, GatheredKindsAreRaisedOncePerSend) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Raised> expected;
        // The idle value is 1, not 0, and kinds are OR-ed onto it: 0x80 and 0x800 are sent as
        // 0x881, and a lone 0x40 stays pending as 0x41.
        int pendingAfter;
    } cases[] = {
        {"apply then send, second send silent",
         {{Step::Insert, 0x200, L"", L""}, {Step::Send, 0, L"a", L"b"}, {Step::Send, 0, L"c", L"d"}},
         {{0x201, L"a", L"b"}},
         1},
        {"parameters raised at once, nothing gathered",
         {{Step::Insert, 2, L"MA", L"MA"}},
         {{2, L"MA", L"MA"}},
         1},
        {"kind 3 is raised as 2",
         {{Step::Insert, 3, L"x", L"y"}},
         {{2, L"x", L"y"}},
         1},
        {"two dialogs before one send",
         {{Step::Insert, 0x80, L"", L""}, {Step::Insert, 0x800, L"", L""}, {Step::Send, 0, L"", L""}},
         {{0x881, L"", L""}},
         1},
        {"editor OK with a new name",
         {{Step::Insert, 4, L"", L""}, {Step::Insert, 0x400, L"", L""}, {Step::Send, 0, L"NEW", L"OLD"}},
         {{0x405, L"NEW", L"OLD"}},
         1},
        {"send with nothing gathered raises nothing", {{Step::Send, 0, L"a", L"b"}}, {}, 1},
        {"cloud update keeps what is pending",
         {{Step::Insert, 0x100, L"", L""}, {Step::Cloud, 0, L"", L""}, {Step::Send, 0, L"", L""}},
         {{4, L"", L""}, {0x101, L"", L""}},
         1},
        {"a kind left pending", {{Step::Insert, 0x40, L"", L""}}, {}, 0x41},
    };
    for (const Case& c : cases) {
        raised_.clear();
        for (const Step& s : c.steps) {
            switch (s.op) {
                case Step::Insert: mgr()->insert_CallBack(static_cast<_eTypeCallBack>(s.kind), s.a, s.b); break;
                case Step::Send: mgr()->send(s.a, s.b); break;
                // Raises kind 4 by itself at once; the 0x101 already pending waits for the next
                // send.
                case Step::Cloud: mgr()->cloud_index_callBack(); break;
            }
        }
        EXPECT_EQ(raised_, c.expected) << c.what;
        EXPECT_EQ(mgr()->pending(), c.pendingAfter) << c.what;
        // Empties the manager for the next case, whose raised_.clear() drops any notice this
        // causes.
        mgr()->send(L"", L"");
    }
}

TEST_F(CallBackMgr, DisconnectedSlotHearsNothing) {
    int second = 0;
    auto conn = mgr()->attention_update([&](int, std::wstring, std::wstring) { ++second; });
    mgr()->insert_CallBack(eCallBack_Removed, L"", L"");
    mgr()->send(L"", L"");
    EXPECT_EQ(second, 1);
    conn.disconnect();
    mgr()->insert_CallBack(eCallBack_Removed, L"", L"");
    mgr()->send(L"", L"");
    EXPECT_EQ(second, 1);
    EXPECT_EQ(raised_.size(), 2u);  // the fixture's slot still hears both
}

TEST_F(CallBackMgr, ExplorationResultReachesReceivers) {
    std::vector<std::tuple<unsigned long, std::vector<unsigned int>, bool>> got;
    auto conn = mgr()->attention_exploration(
        [&](unsigned long id, std::vector<unsigned int> ids, bool flag) { got.emplace_back(id, ids, flag); });
    unsigned long block = 0xFFFD0001;
    mgr()->send(block, {7, 8, 9}, true);
    conn.disconnect();
    // Sent after the disconnect, so got must keep its single entry with the first call's values.
    mgr()->send(block, {1}, false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<0>(got[0]), 0xFFFD0001ul);
    EXPECT_EQ(std::get<1>(got[0]), (std::vector<unsigned int>{7, 8, 9}));
    EXPECT_TRUE(std::get<2>(got[0]));
    EXPECT_TRUE(raised_.empty());  // the update signal is not involved
}

}  // namespace
