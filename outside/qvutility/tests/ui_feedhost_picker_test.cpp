// The picker against the real data service: Feedhost over a seeded
// installation, reached through Feedport's data API, as the main program
// installs it as the spirit's commodity source.
#include <fstream>
#include <set>
#include <signal.h>
#include <unistd.h>

#include "feedport.h"
#include "picker_fixture.h"
#include "system/system.h"
#include "testkit/seed/update_archive.h"
#include "testkit/support/processes.h"
#include "testkit/world/day_roll.h"
#include "testkit/world/world.h"
#include "text/text.h"

namespace qvui::test {
namespace {

// The data service's installation. TALVOR_HOME is set before main runs,
// while the process has a single thread: setenv racing with a getenv of
// another thread (the window system's, the web engine's) can crash.
struct HostHome {
    // Stays empty when the folder could not be made; SetUp then stops the test before anything is
    // seeded.
    std::filesystem::path folder;
    HostHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "talvor-hosthome-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        ::setenv("TALVOR_HOME", pattern.c_str(), 1);
    }
    ~HostHome() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    // Empties the folder for a fresh seed.
    void clear() const {
        // Only the contents go, since TALVOR_HOME keeps naming this folder for the whole run.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry.path(), ec);
    }
};
const HostHome kHostHome;

// Runs the picker on commodities fetched from the data service. The world that says what to expect
// is built once for the suite, while the installation is seeded again for each test. Both use the
// small configuration and have to agree, because the tests look up the world's ids and codes in
// the fetched list.
class FeedhostPicker : public PickerTest {
protected:
    static void SetUpTestSuite() { world_ = new testkit::world::World(testkit::world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override {
        // The base comes first: it installs the sample commodities as the source, which is
        // replaced below.
        PickerTest::SetUp();
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        // Without TALVOR_TEST_BIN the seeding program is looked for in the current folder.
        const std::filesystem::path binFolder = bin ? bin : ".";
        ASSERT_FALSE(kHostHome.folder.empty());
        kHostHome.clear();
        const auto seeded = plat::sys::runAndWait(
            {(binFolder / "talvor-seed").string(), kHostHome.folder.string(), "--small"}, std::chrono::seconds(120));
        ASSERT_EQ(seeded.exitCode, 0);
        // Captures nothing, as world_ is static. The commodities are fetched one exchange at a
        // time, and an exchange without a list is skipped, so a build can end with few entries or
        // none.
        CInputSpirit::SetCommoditySource([] {
            std::vector<SpiritCommodity> out;
            for (const auto& exchange : world_->exchanges()) {
                const auto list = FetchCommodityDataByMarketID(exchange.number);
                if (!list) continue;
                for (const auto& c : list->items)
                    out.push_back({c.id, plat::text::readField(c.code), plat::text::readField(c.name), c.market});
            }
            return out;
        });
    }
    void TearDown() override {
        // Feedport is closed first, then the Feedhost children are asked to end and get ten
        // seconds, and those left are killed. The next test empties the folder they work in, so
        // none should outlive this one.
        FeedportFini();
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGTERM);
        testkit::pumpUntil([] { return testkit::livingChildren("Feedhost").empty(); }, std::chrono::seconds(10));
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
        PickerTest::TearDown();
    }
    // Waits for a build that found the world's commodities.
    bool buildWithCommodities(const std::vector<std::string>& keys, const std::vector<std::string>& names) {
        const auto before = CInputSpirit::BuildCount();
        CInputSpirit::InitDB(keys, names);
        // A finished build is not enough: the source may have delivered nothing, and the count of
        // commodities tells the two apart.
        return testkit::pumpUntil([&] { return CInputSpirit::BuildCount() > before; }, std::chrono::seconds(60)) &&
               CInputSpirit::CommodityCount() > 0;
    }
    static testkit::world::World* world_;
};

testkit::world::World* FeedhostPicker::world_ = nullptr;

TEST_F(FeedhostPicker, CodesAndInitialsListTheWorldsCommoditiesAndEnterReportsOne) {
    ASSERT_TRUE(buildWithCommodities(gbk({L"MACD", L"KDJ"}), gbk({L"平滑异同平均", L"随机指标"})));
    // Half of the world is the lower bound, so the test does not depend on every commodity being
    // listed.
    EXPECT_GE(CInputSpirit::CommodityCount(), world_->commodities().size() / 2);

    // A few shares of each exchange: found by code and by pinyin initials.
    int checked = 0;
    for (const auto& c : world_->commodities()) {
        // Takes at most six shares, those whose id divides by 7, which spreads the sample instead
        // of using the first six.
        if (c.kind != testkit::world::Kind::AShare || checked >= 6 || c.id % 7 != 0) continue;
        ++checked;
        const std::wstring code = plat::text::fromUtf8(c.code);
        // The initials come from the same Hz2Py that the utility library offers, applied to the
        // world's UTF-8 name.
        const std::wstring initials = Hz2Py(plat::text::fromUtf8(c.name));
        auto has = [&](const std::vector<SpiritEntry>& list) {
            // The kind is compared as well as the id, because formulas stand in the same list with
            // kind 1.
            return std::any_of(list.begin(), list.end(), [&](const SpiritEntry& e) { return e.id == c.id && e.kind == 0; });
        };
        EXPECT_TRUE(has(CInputSpirit::Match(code))) << c.code;
        EXPECT_TRUE(has(CInputSpirit::Match(initials, 500))) << c.code;
    }
    // Without this the loop could pass by finding no share to check.
    ASSERT_GT(checked, 0);

    // Typed into the picker: the first match of the full code is the share.
    const auto share = std::find_if(world_->commodities().begin(), world_->commodities().end(),
                                     [](const auto& c) { return c.kind == testkit::world::Kind::AShare; });
    CSelectGoodsDlg picker(nullptr, true, true);
    std::vector<Chosen> chosen;
    picker.subscribeKeyInputCallback([&](int id, std::string code, std::string name, int kind, int extra) {
        chosen.push_back({id, code, name, kind, extra});
    });
    ASSERT_TRUE(picker.create(0));
    // One key per character, as a user would type the code.
    for (char ch : share->code) picker.key_down(static_cast<wchar_t>(ch), 0);
    ASSERT_FALSE(picker.matches().empty());
    const auto row = std::find_if(picker.matches().begin(), picker.matches().end(),
                                  [&](const SpiritEntry& e) { return e.id == share->id; });
    ASSERT_NE(row, picker.matches().end());
    // The share need not be in the first row, so the selection is moved down once for each row
    // before it: in the third row it takes two steps, in the first none.
    for (auto i = picker.matches().begin(); i != row; ++i) plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_DOWN, 0);
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    // Return must report the choice exactly once, and moving the selection must not report
    // anything.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(chosen[0].id), share->id);
    EXPECT_EQ(chosen[0].code, share->code);
    // The callback's name is GBK and the world's is UTF-8, so both are made wide before they are
    // compared.
    EXPECT_EQ(string2wstring(chosen[0].name), plat::text::fromUtf8(share->name));
    EXPECT_EQ(chosen[0].kind, 0);
}

TEST_F(FeedhostPicker, FormulasComeBackAsKindOneAndUpdateFormulaReplacesThem) {
    ASSERT_TRUE(buildWithCommodities(gbk({L"MACD", L"KDJ"}), gbk({L"平滑异同平均", L"随机指标"})));
    const std::size_t commodities = CInputSpirit::CommodityCount();
    auto kdj = CInputSpirit::Match(L"KDJ");
    ASSERT_FALSE(kdj.empty());
    // The formula is expected behind any commodities that match the same text, hence the last
    // entry.
    EXPECT_EQ(kdj.back().kind, 1);
    EXPECT_EQ(kdj.back().name, L"随机指标");
    // The false takes the UpdateFormula way, which exchanges the formulas and leaves the
    // commodities; their count is compared at the end.
    ASSERT_TRUE(build(gbk({L"BOLL"}), gbk({L"布林线"}), false));
    EXPECT_TRUE(std::none_of(CInputSpirit::Match(L"KDJ").begin(), CInputSpirit::Match(L"KDJ").end(),
                             [](const SpiritEntry& e) { return e.kind == 1; }));
    const auto boll = CInputSpirit::Match(L"BOLL");
    ASSERT_EQ(boll.size(), 1u);
    EXPECT_EQ(boll[0].kind, 1);
    EXPECT_EQ(CInputSpirit::CommodityCount(), commodities);
}

// New static data lists a new share: once the data service has applied and
// reloaded it, the commodities fetched again bring its code, and the formula
// entries stay.
TEST_F(FeedhostPicker, ReloadedCommoditiesBringANewListingAndKeepTheFormulas) {
    ASSERT_TRUE(buildWithCommodities(gbk({L"MACD"}), gbk({L"平滑异同平均"})));
    const std::size_t before = CInputSpirit::CommodityCount();
    const testkit::world::DayRoll roll = testkit::world::rollDay(*world_);
    const std::wstring code = plat::text::fromUtf8(roll.listing.code);
    // Matches anew on each call, so the same check serves before and after the reload. The id
    // decides, as other entries may match the code too.
    auto listed = [&] {
        const auto found = CInputSpirit::Match(code);
        return std::any_of(found.begin(), found.end(), [&](const SpiritEntry& e) { return e.id == roll.listing.id; });
    };
    // If the share were there from the start, finding it later would prove nothing.
    ASSERT_FALSE(listed()) << "the seeded installation already lists " << roll.listing.code;

    // Where the terminal's check for new static data puts the archive.
    const std::filesystem::path archive = kHostHome.folder / "QvTemp" / "listing.zip";
    std::filesystem::create_directories(archive.parent_path());
    // The unnamed stream closes at the end of the statement, so the archive is complete before the
    // update opens it.
    std::ofstream(archive, std::ios::binary) << testkit::seed::makeZip(testkit::seed::listingScripts(*roll.world, roll.listing));
    ASSERT_NE(UpdateStaticData(archive.string(), false), -1);
    LoadStaticData();
    EXPECT_FALSE(listed()) << "the list is the one built before the update until it is reloaded";

    // Taken just before the reload, so that only a build finished after this point ends the wait.
    const auto builds = CInputSpirit::BuildCount();
    CInputSpirit::ReloadCommodities();
    ASSERT_TRUE(testkit::pumpUntil([&] { return CInputSpirit::BuildCount() > builds; }, std::chrono::seconds(60)));
    EXPECT_TRUE(listed());
    // Exactly one more: the new share has come in and no other commodity was lost or doubled.
    EXPECT_EQ(CInputSpirit::CommodityCount(), before + 1);
    const auto macd = CInputSpirit::Match(L"MACD");
    EXPECT_TRUE(std::any_of(macd.begin(), macd.end(), [](const SpiritEntry& e) { return e.kind == 1; }));
}

}  // namespace
}  // namespace qvui::test
