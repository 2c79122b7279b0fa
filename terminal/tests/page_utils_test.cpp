// The shared goods record, opening pages and creating folder paths.
#include "terminal/helpers/page_utils.h"

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "qvcontent.h"
#include "testkit/support/test_environment.h"

namespace {

namespace fs = std::filesystem;

// The page functions are run against hooks that only record or answer from fixed tables, so a test
// can see which pages were loaded, what was expanded and what the static shared record holds
// afterwards. That record is emptied before and after each test, since it would otherwise carry
// over.
class PageUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QvContent::SetShare(QvShare{});
        pages_.loadPage = [this](const std::wstring& page) { loaded_.push_back(page); };
        // Only goods 600000 has index blocks, and below only block 31 has a parent, so an expand
        // can be traced to the entries it used.
        pages_.indexBlocks = [](std::uint32_t goods) {
            return goods == 600000 ? std::vector<std::uint32_t>{31, 32} : std::vector<std::uint32_t>{};
        };
        pages_.parentBlocks = [](std::uint32_t block) {
            return block == 31 ? std::vector<std::uint32_t>{7} : std::vector<std::uint32_t>{};
        };
        pages_.topExpand = [this](std::int64_t a, std::int64_t b, std::int64_t c) { expanded_.emplace_back(a, b, c); };
    }
    void TearDown() override { QvContent::SetShare(QvShare{}); }

    ShellPageHooks pages_;
    std::vector<std::wstring> loaded_;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> expanded_;
};

TEST_F(PageUtilsTest, OpenCommodityPage) {
    // An empty page name must stop the call before anything happens: no page is loaded and the
    // shared record stays blank.
    OpenCommodityPage(pages_, L"", 1, 1, 600000);
    EXPECT_TRUE(loaded_.empty());
    EXPECT_EQ(QvContent::GetShare(), QvShare{});

    OpenCommodityPage(pages_, L"个股", 3, 1, 600000);
    EXPECT_EQ(loaded_, std::vector<std::wstring>{L"个股"});
    EXPECT_EQ(QvContent::GetShare().goods_id, 600000u);
    EXPECT_EQ(QvContent::GetShare().block_id, 3u);
    EXPECT_EQ(QvContent::GetShare().text1, L"个股");
    ASSERT_EQ(expanded_.size(), 1u);
    // Goods 600000 gives blocks 31 and 32, the first is taken, and its parent is 7; hence 31,
    // 600000, 7. Block 3 from the call goes into the shared record, not into the expand.
    EXPECT_EQ(expanded_[0], std::make_tuple(31, 600000, 7));

    OpenCommodityPage(pages_, L"个股", 3, 0, 600000);  // no expand asked
    OpenCommodityPage(pages_, L"个股", 3, 1, 1);       // a goods without index blocks
    // Both calls still load their page, making three loads in all, while the count of expands
    // stays at one.
    EXPECT_EQ(loaded_.size(), 3u);
    EXPECT_EQ(expanded_.size(), 1u);
}

TEST_F(PageUtilsTest, SharedRecordUpdates) {
    OpenPageWithText(pages_, L"", L"x", 1, 2);
    EXPECT_EQ(QvContent::GetShare(), QvShare{});
    OpenPageWithText(pages_, L"F10", L"资料", 5, 6);
    EXPECT_EQ(loaded_, std::vector<std::wstring>{L"F10"});
    EXPECT_EQ(QvContent::GetShare().text5, L"资料");
    EXPECT_EQ(QvContent::GetShare().goods_id, 5u);

    SetShareTexts(L"two", L"three");
    // The whole record is compared, so setting the texts must also have cleared goods 5 and the
    // earlier text5. The cases below rely on this when they start from ids of zero.
    QvShare texts;
    texts.text2 = L"two";
    texts.text3 = L"three";
    EXPECT_EQ(QvContent::GetShare(), texts);

    struct Case {
        int goods, second;
        bool changed;
        std::uint32_t goodsAfter, secondAfter;
    };
    // The cases run in order on one record, each starting from what the last one left. An id of -1
    // keeps the stored value, and the result is true only if something changed: 600000 with 0
    // repeats what is stored and gives false, then -1 with 9 keeps 600000 and changes only the
    // block.
    const Case cases[] = {
        {-1, -1, false, 0, 0}, {600000, -1, true, 600000, 0}, {600000, 0, false, 600000, 0},
        {-1, 9, true, 600000, 9}, {1, 2, true, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetShareIds(c.goods, c.second), c.changed) << c.goods << "," << c.second;
        EXPECT_EQ(QvContent::GetShare().goods_id, c.goodsAfter);
        EXPECT_EQ(QvContent::GetShare().block_id, c.secondAfter);
        EXPECT_EQ(QvContent::GetShare().text2, L"two");  // the rest is kept
    }
    SetShareIdsAndNotify(3, 4);  // no page open: only the record changes
    EXPECT_EQ(QvContent::GetShare().goods_id, 3u);
}

TEST(CreateFolderPath, CreatesEveryLevel) {
    const fs::path root = testkit::testFolders().temp / "folders";
    // Folders left by an interrupted run would let the checks pass without anything being created.
    fs::remove_all(root);
    fs::create_directories(root);
    const std::wstring base = plat::text::fromUtf8(root.string());
    struct Case {
        std::wstring path;
        fs::path made;
    };
    // Both kinds of slash separate levels, a trailing one is allowed, and wide names reach the
    // disk as UTF-8.
    const Case cases[] = {
        {base + L"\\news\\today\\", root / "news" / "today"},
        {base + L"/a/b", root / "a" / "b"},
        {base + L"\\中文\\层", root / plat::text::toUtf8(L"中文") / plat::text::toUtf8(L"层")},
    };
    for (const Case& c : cases) {
        CreateFolderPath(c.path.c_str());
        EXPECT_TRUE(fs::is_directory(c.made)) << c.made;
        CreateFolderPath(c.path.c_str());  // again: nothing changes
        EXPECT_TRUE(fs::is_directory(c.made)) << c.made;
    }
    CreateFolderPath(nullptr);

    // Only the first 255 characters are used.
    const std::wstring longPath = base + L"/" + std::wstring(300 - base.size(), L'x');
    CreateFolderPath(longPath.c_str());
    const fs::path cut = plat::text::toUtf8(longPath.substr(0, 255));
    EXPECT_TRUE(fs::is_directory(cut));
    fs::remove_all(root);
}

}  // namespace
