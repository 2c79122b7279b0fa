// The cloud index catalogue against the cloud indicator service of the
// testkit: batches, downloads, enciphered storage, loading, unloading,
// restart.
#include "quantcore/data/cloud/cloud_index_mgr.h"

#include <fstream>

#include "cloud_fixture.h"
#include "formula_archive.h"
#include "quantcore/data/cloud/index_file_cipher.h"
#include "testkit/cloudindex/cloud_index_service.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"

namespace cloud_test {
namespace {

using testkit::cloudindex::CloudIndexService;

// Runs a real manager against the simulated indicator service. Tests prepare the service and the
// starting date first, then call mgr(), which creates the manager on demand; resetting mgr_ and
// calling mgr() again plays a restart over the same save folder.
class Catalogue : public LocalService {
protected:
    void SetUp() override {
        LocalService::SetUp();
        // Works on a copy of the settings made by the base class, so the local addresses stay and
        // only the two site names are added. They must equal the names service_ is constructed
        // with.
        auto s = quantcore::data::formulaSettings();
        s.cloud_index_site = "index.cloud.test";
        s.cloud_data_site = "data.cloud.test";
        quantcore::data::setFormulaSettings(s);
        service_.install(server_);
        save_ = folder_ / "cloud_index";
        std::filesystem::create_directories(save_);
        // Both served files hold the same archive, whose formula is called ANY, so a loaded
        // formula with another name must have got it from the catalogue entry.
        archive_ = formulaArchive(folder_, {L"ANY"});
        service_.setFile("macd.fal", archive_);
        service_.setFile("kdj.fal", archive_);
    }
    void TearDown() override {
        mgr_.reset();  // joins the download thread before the server stops
        LocalService::TearDown();
    }
    // Must run before the mgr() call that creates the manager, because the date is picked up from
    // the folder then. The temporary stream closes at the end of the statement, so the file is
    // complete by that time.
    void startDate(const std::string& date) {
        std::ofstream(save_ / "config.ini") << "[cloud_index]\nlast_update_date=" << date << "\n";
    }
    // The third value is the indicator type, which a loaded formula later shows as its index class
    // 10.
    testkit::cloudindex::CloudIndicator indicator(const std::string& id, const std::string& name,
                                                  const std::string& file) {
        return {id, name, "10", CloudIndexService::fileUrl(server_.baseUrl(), file)};
    }
    // The save path is set before init, which needs it to find the stored files.
    CloudIndexMgr& mgr() {
        if (!mgr_) {
            mgr_ = std::make_unique<CloudIndexMgr>();
            mgr_->set_save_path(save_.string() + "/");
            mgr_->init();
        }
        return *mgr_;
    }
    // Waits until no download is queued, and gives false after ten seconds so that a stuck
    // download fails the test instead of hanging it.
    bool settled() {
        return testkit::waitFor([&] { return mgr().queued() == 0; }, std::chrono::seconds(10));
    }
    static std::string gbk(const std::wstring& w) { return plat::text::toGbk(w); }

    CloudIndexService service_{"index.cloud.test", "data.cloud.test"};
    std::filesystem::path save_;
    std::string archive_;
    std::unique_ptr<CloudIndexMgr> mgr_;
};

TEST_F(Catalogue, OnlyNewerBatchesFetched) {
    service_.setCatalogue({"2013-03-12", "2013-03-10", "2013-03-12"});  // a repeated date counts once
    service_.setBatch("2013-03-10", {indicator("5", "MACD", "macd.fal")});
    service_.setBatch("2013-03-12", {indicator("6", "KDJ", "kdj.fal")});
    struct Case {
        const char* stored;
        int tenth, twelfth;  // fetches of each batch
    };
    // Only batches later than the stored date count: starting at the tenth skips that day's batch
    // and fetches the twelfth, the ninth fetches both, and the twelfth none. The ninth is also
    // written with slashes and without leading zeros.
    const Case cases[] = {{"2013-03-10", 0, 1}, {"2013/3/9", 1, 1}, {"2013-03-12", 0, 0}};
    for (const Case& c : cases) {
        // The old manager has to go before the date is rewritten, so that the next mgr() reads the
        // new one.
        mgr_.reset();
        startDate(c.stored);
        // The service's counters run on across the cases, so each case compares against the values
        // taken before its update.
        const int ten = service_.requests("/static/new_indexfile/2013-03-10.xml");
        const int twelve = service_.requests("/static/new_indexfile/2013-03-12.xml");
        mgr().update();
        ASSERT_TRUE(settled());
        EXPECT_EQ(service_.requests("/static/new_indexfile/2013-03-10.xml") - ten, c.tenth) << c.stored;
        EXPECT_EQ(service_.requests("/static/new_indexfile/2013-03-12.xml") - twelve, c.twelfth) << c.stored;
    }
    EXPECT_EQ(mgr().last_update_date(), "2013-03-12");
    EXPECT_EQ(service_.refused(), 0);
}

TEST_F(Catalogue, DownloadStoreLoadUnloadAndRestart) {
    service_.setCatalogue({"2013-03-12"});
    service_.setBatch("2013-03-12", {indicator("41", "\xe4\xba\x91MACD", "macd.fal")});  // "云MACD" in UTF-8
    startDate("2013-03-01");
    mgr().update();
    ASSERT_TRUE(settled());
    // The mark is appended even though the published name already contains the same character, and
    // the catalogue key is GBK while the service delivers UTF-8.
    const std::string name = gbk(L"云MACD(云)");
    auto catalogue = mgr().catalogue();
    ASSERT_EQ(catalogue.count(name), 1u);
    EXPECT_EQ(catalogue[name].fileName, "macd.fal");
    // The address is cleared once the file is stored.
    EXPECT_EQ(catalogue[name].url, "");
    // Stored enciphered, not as downloaded.
    std::ifstream stored(save_ / "macd.fal", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(stored), {});
    // The first 32 bytes of the archive must not appear anywhere in the stored file.
    EXPECT_EQ(bytes.find(archive_.substr(0, 32)), std::string::npos);
    int size = 0;
    auto plain = quantcore::decrypt_index_file(size, (save_ / "macd.fal").string());
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain.get(), size), archive_);

    EXPECT_EQ(mgr().get_formula("nothing"), nullptr);
    CFormula* f = mgr().get_formula(name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_strName, L"云MACD(云)");
    EXPECT_EQ(f->m_nID, 41);
    EXPECT_EQ(f->m_nIndexClass, 10);
    EXPECT_TRUE(f->is_cloud());
    // The same pointer shows that the second call returned the loaded formula rather than loading
    // it again.
    EXPECT_EQ(mgr().get_formula(name), f);  // loaded once

    // A held reference must keep free_mem from unloading; after release_ref the next free_mem may
    // do it.
    mgr().add_ref(name);
    mgr().free_mem();
    EXPECT_EQ(mgr().get_formula(name), f);  // still used
    mgr().release_ref(name);
    mgr().free_mem();
    // Unloaded: without its stored file it cannot come back; with it, it does.
    std::filesystem::rename(save_ / "macd.fal", save_ / "macd.away");
    // A null result shows that the formula really left memory, since a formula still loaded would
    // not need the file.
    EXPECT_EQ(mgr().get_formula(name), nullptr);
    std::filesystem::rename(save_ / "macd.away", save_ / "macd.fal");
    ASSERT_NE(mgr().get_formula(name), nullptr);

    // un_unit writes the catalogue and the date, so it has to come before the manager is
    // destroyed.
    mgr().un_unit();
    mgr_.reset();
    server_.stop();  // a restart reads the catalogue without the service
    EXPECT_NE(mgr().catalogue().count(name), 0u);
    EXPECT_NE(mgr().get_formula(name), nullptr);
    std::ifstream config(save_ / "config.ini");
    const std::string text(std::istreambuf_iterator<char>(config), {});
    EXPECT_NE(text.find("last_update_date=2013-03-12"), std::string::npos);
}

TEST_F(Catalogue, FailedBatchKeepsDateAndUnsafeNamesRefused) {
    service_.setCatalogue({"2013-03-10", "2013-03-12", "2013-03-14"});
    // A URL ending in two dots gives no usable file name, and neither does the third batch's URL,
    // which ends in a slash; the second batch fails as a whole. Hence the catalogue stays empty.
    service_.setBatch("2013-03-10", {indicator("1", "A", "..")});
    service_.setBatchFailing("2013-03-12", true);
    service_.setBatch("2013-03-14", {{"2", "B", "9", server_.baseUrl() + "/cloudindex/files/"}});
    startDate("2013-03-01");
    mgr().update();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(mgr().catalogue().empty());
    EXPECT_EQ(mgr().last_update_date(), "2013-03-14");  // the later batch moved it
    EXPECT_FALSE(std::filesystem::exists(save_ / ".."  / "cloud_index.."));
    // Without a starting date nothing is fetched.
    std::filesystem::remove(save_ / "config.ini");
    const int before = service_.requests("/static/new_indexfile/2013-03-10.xml");
    mgr().update();
    EXPECT_EQ(service_.requests("/static/new_indexfile/2013-03-10.xml"), before);
}

TEST_F(Catalogue, EmptyCatalogueRoundTrip) {
    startDate("2013-03-01");
    mgr().un_unit();
    std::ifstream json(save_ / "indexs.json");
    const std::string text(std::istreambuf_iterator<char>(json), {});
    // An empty catalogue is written as an empty string instead of a list, and the restart below
    // must read that form back as no entries.
    EXPECT_NE(text.find("\"indexs\": \"\""), std::string::npos) << text;
    mgr_.reset();
    EXPECT_TRUE(mgr().catalogue().empty());
}

TEST(CatalogueText, DatesAndFileNames) {
    int64_t a = 0, b = 0;
    // Sets the reference midnight that the accepted spellings below must reproduce exactly.
    ASSERT_TRUE(CloudIndexMgr::parse_date("2013-03-10", a));
    // The rejected texts have a month 13, no separators, and no day.
    const std::pair<const char*, bool> dates[] = {{"2013/3/10", true}, {"2013.03.10", true}, {"2013,Mar,10", true},
                                                   {"2013 march 10", true}, {"2013-13-10", false},
                                                   {"20130310", false}, {"2013-03", false}};
    for (auto [text, ok] : dates) {
        EXPECT_EQ(CloudIndexMgr::parse_date(text, b), ok) << text;
        if (ok) { EXPECT_EQ(a, b) << text; }
    }
    // A backslash separates components like a slash does. The name with a control character and
    // the hidden names give an empty result, as does a bare trailing slash.
    const std::pair<const char*, const char*> names[] = {
        {"http://h/x/macd.fal", "macd.fal"}, {"http://h/x/", ""},      {"http://h/..", ""},
        {"http://h/.", ""},                  {"c:\\dir\\a.fal", "a.fal"}, {"http://h/a\x01.fal", ""},
        // The save folder's own files and their temporaries.
        {"http://h/x/config.ini", ""},       {"http://h/x/indexs.json", ""},  {"http://h/x/.indexs.json.tmpAb12", ""}};
    for (auto [url, name] : names) EXPECT_EQ(CloudIndexMgr::file_name_of(url), name) << url;
}

}  // namespace
}  // namespace cloud_test
