// A page file that does not read whole (a byte changed, a file cut short)
// is set aside whole, the installation's own page takes its place, and the
// user is told which page could not be read; a page that reads whole opens
// as it is.

#include "page_file.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qvserialize.h"
#include "temp_folder.h"
#include "test_page.h"
#include "testkit/support/pump_events.h"
#include "testkit/support/test_environment.h"
#include "text/text.h"
#include "ui/dialogs.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder standing in for an installation: shipped pages under
// sys/backup, the pages in use under QvPage. Message boxes are answered by code and their texts
// collected in boxes_, so a test can check what the user was told.
class PageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        paneltest::app();
        root_ = folder_.path();
        for (const char* name : {"hq.pag", "kline.pag"})
            ASSERT_TRUE(testkit::copyFromTestBin(fs::path("sys/backup/QvPage/1280") / name, root_)) << name;
        // Only the shipped copies are put in place; each test supplies the page in use itself.
        fs::create_directories(root_ / "QvPage" / "1280");
        // Answering at once keeps a box from waiting for a user who isn't there.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& box) {
            boxes_.push_back(box.text);
            return plat::IDOK;
        });
    }
    // The answerer captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { plat::setMessageBoxAnswerer(nullptr); }

    fs::path page(const char* name) const { return root_ / "QvPage" / "1280" / name; }
    fs::path shipped(const char* name) const { return root_ / "sys" / "backup" / "QvPage" / "1280" / name; }
    // The boxes shown once the messages pending now are handled.
    std::vector<std::wstring> boxesShown() {
        // The condition is never true, so the pump runs its full 50 ms; that is what lets a test
        // conclude that no box came.
        testkit::pumpEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        // Taking the texts out leaves the list empty, so the next case counts only its own boxes.
        return std::exchange(boxes_, {});
    }

    TempFolder folder_;
    fs::path root_;
    std::vector<std::wstring> boxes_;
};

// The middle end tag's slash made another byte, as one bad sector does.
std::string oneByteChanged(std::string page) {
    // Searching from the middle needs an end tag in the second half of the page.
    const std::size_t at = page.find("</", page.size() / 2);
    // An end tag such as </Name> becomes <?Name>, so its element is no longer closed there; the
    // length stays the same.
    page[at + 1] = '?';
    return page;
}
std::string cutInHalf(const std::string& page) { return page.substr(0, page.size() / 2); }

TEST_F(PageFileTest, APageThatDoesNotReadWholeIsSetAsideAndTheShippedPageTakesItsPlace) {
    const struct {
        const char* name;
        // A plain function pointer taking its string by value; cutInHalf takes a reference, so it
        // goes in through a lambda without captures.
        std::string (*damage)(std::string);
    } cases[] = {
        {"hq.pag", oneByteChanged},
        {"kline.pag", oneByteChanged},
        {"hq.pag", [](std::string p) { return cutInHalf(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = c.damage(TempFolder::read(shipped(c.name).string()));
        TempFolder::write(page(c.name).string(), damaged);
        // Guards the test itself: if the damaged text still parsed, the checks below would prove
        // nothing about recovery.
        ASSERT_FALSE(QvSerialize(page(c.name).string(), 0).IsOK()) << "the damage lets the page read whole";

        const qvpanel::PageOpening opened = qvpanel::OpenPageFile(page(c.name), root_, 0, L"T");
        ASSERT_NE(opened.archive, nullptr);
        EXPECT_TRUE(opened.archive->IsOK());
        fs::path aside = page(c.name);
        aside += ".damaged";
        EXPECT_EQ(TempFolder::read(aside.string()), damaged) << "set aside whole";
        // The page in use must now equal the shipped copy byte for byte, so the next start finds a
        // readable file.
        EXPECT_EQ(TempFolder::read(page(c.name).string()), TempFolder::read(shipped(c.name).string()));
        const std::vector<std::wstring> told = boxesShown();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], opened.notice);
        const std::wstring name = plat::text::fromUtf8(c.name);
        EXPECT_NE(told[0].find(L"“" + name + L"”已损坏"), std::wstring::npos) << plat::text::toUtf8(told[0]);
        EXPECT_NE(told[0].find(L"“" + name + L".damaged”"), std::wstring::npos);
        EXPECT_NE(told[0].find(L"软件自带"), std::wstring::npos);
        // hq.pag comes up twice in the table; with its first copy left behind, the third case
        // would be set aside as hq.pag.damaged-2 and the check above would read the wrong file.
        fs::remove(aside);
    }
}

TEST_F(PageFileTest, AnEarlierDamagedCopyIsKeptAndAPageWithoutAShippedCopyIsNotReplaced) {
    // Two different kinds of damage to the same page, so the contents show which copy ended up
    // under which name.
    const std::string first = cutInHalf(TempFolder::read(shipped("hq.pag").string()));
    const std::string second = oneByteChanged(TempFolder::read(shipped("hq.pag").string()));
    // Occupies the usual name, so the new copy has to take the next one, .damaged-2, without
    // overwriting this.
    TempFolder::write(page("hq.pag").string() + ".damaged", first);
    TempFolder::write(page("hq.pag").string(), second);
    fs::remove(shipped("hq.pag"));

    const qvpanel::PageOpening opened = qvpanel::OpenPageFile(page("hq.pag"), root_, 0, L"T");
    EXPECT_EQ(opened.archive, nullptr) << "nothing to show in its place";
    // The damaged page is moved away, not copied, so nothing remains under its own name.
    EXPECT_FALSE(fs::exists(page("hq.pag")));
    EXPECT_EQ(TempFolder::read(page("hq.pag").string() + ".damaged"), first);
    EXPECT_EQ(TempFolder::read(page("hq.pag").string() + ".damaged-2"), second);
    const std::vector<std::wstring> told = boxesShown();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(L"“hq.pag.damaged-2”"), std::wstring::npos) << plat::text::toUtf8(told[0]);
    // With no shipped copy to put in place, the notice must not mention one.
    EXPECT_EQ(told[0].find(L"软件自带"), std::wstring::npos);
}

TEST_F(PageFileTest, APageThatReadsWholeOpensAsItIsWithoutAWord) {
    fs::copy_file(shipped("kline.pag"), page("kline.pag"));
    const qvpanel::PageOpening opened = qvpanel::OpenPageFile(page("kline.pag"), root_, 0, L"T");
    ASSERT_NE(opened.archive, nullptr);
    EXPECT_TRUE(opened.notice.empty());
    EXPECT_TRUE(boxesShown().empty());
    EXPECT_FALSE(fs::exists(page("kline.pag").string() + ".damaged"));
    // Pages outside the installation have no shipped copy.
    EXPECT_EQ(qvpanel::ShippedPageFile(page("kline.pag"), root_), shipped("kline.pag"));
    EXPECT_TRUE(qvpanel::ShippedPageFile("/elsewhere/kline.pag", root_).empty());
}

}  // namespace
