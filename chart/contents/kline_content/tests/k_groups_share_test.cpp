// The K-line content's custom groups (adding the commodity on show, with the
// message tip and the group notice) and its pictures: the screenshot saved
// or shared against the local sharing and indicator services, and the
// automatic signal share posting its fields.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "chart/contents/composite/tests/composite_fixture.h"
#include "datahelpers/qvtime.h"
#include "evaldesk/share_http.h"
#include "http_server.h"
#include "k_content.h"
#include "k_content_share.h"
#include "k_data.h"
#include "kline_block.h"
#include "panel_codes.h"
#include "panelmanager/auto_share_request.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/data/kdata_mgr.h"
#include "share_routes.h"
#include "theme.h"
#include "ui/dialogs.h"
#include "window_tip.h"
#include "zby_share_routes.h"

namespace {

using composite_test::BlockApi;
using composite_test::CompositePage;

// Id of the user's first group; the tests number further groups upwards from it, so the second is
// this plus one.
constexpr std::uint32_t kKGroupFirst = 0xFFFD0001;

// Runs the queued UI events on the calling thread before each check, so work finished by a posted
// task is seen in the same round. Gives up after 30 seconds and hands back the result of the wait,
// which callers assert.
bool kshotPumpUntil(const std::function<bool()>& done) {
    return testkit::waitFor(
        [&] {
            plat::Application::processEvents();
            return done();
        },
        std::chrono::seconds(30));
}

class KContentGroupsShare : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        // K-line charts write their commodity into the shared goods.
        QvContent::SetShare(QvShare{});
        composite_test::copy_SysData(home_.root());
        // The theme is read from the home's sys folder, so the system data has to be copied there
        // first.
        qvtheme::load(home_.root() / "sys" / "theme.ini");
        composite_test::load_Formulas();
        api_.exchange(1, tstest::kDay);
        // Commodity 1 is the one open() shows by default; its name appears in the expected tips
        // and in the posted share fields.
        api_.commodity(1, 1, 1, u"浦发银行");
        plat::text::writeField(api_.goods[1].code, u"600000");
        ASSERT_TRUE(page_.open(1200, 760));
    }
    // The steps and answerers are process-wide and several hold references to locals of a test
    // body, so they are cleared before another test could call them.
    void TearDown() override {
        CK_Content::set_ShareStep(nullptr);
        CK_Content::set_SharePageStep(nullptr);
        plat::setFileChooserAnswerer(nullptr);
        plat::setMessageBoxAnswerer(nullptr);
        page_.panel.reset();
        // Undoes the service address that use_Services may have set, as these settings outlive the
        // fixture.
        quantcore::data::setFormulaSettings(quantcore::data::FormulaSettings{});
    }
    // Builds a chart, hands it to the panel and sizes it before the commodity arrives through the
    // link. Passing 0 skips the link and leaves a chart with no commodity. A test that opens a
    // second chart clears the panel first, and the earlier pointer is not used after that.
    CK_Content* open(std::uint32_t goods = 1) {
        auto* k = new CK_Content(5);
        k->Create(&page_);
        page_.panel->SetContent(k);
        page_.panel->SetRect(page_.clientRect());
        if (goods) k->RecvLinkInfo({goods, 77});
        return k;
    }
    // Lists what is left in the temporary picture folder. With the error code passed, a folder
    // that does not exist gives an empty list instead of an exception, so "no folder" and "no
    // pictures" count alike.
    std::vector<std::filesystem::path> temporary_Pictures() const {
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(home_.root() / "Qvtemp", ec)) out.push_back(e.path());
        return out;
    }
    // Points the sharing service (uploads) and the indicator web service at
    // the local server, with a signing word of the test's own.
    void use_Services() {
        share_.addRoutes(server_);
        zby_.addRoutes(server_);
        // A failed ASSERT here leaves only this helper, not the calling test. The base address is
        // read after the start, once the server is running.
        ASSERT_TRUE(server_.start());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a chart reads the setting.
        std::ofstream(home_.root() / "sys" / "talvor.ini")
            << "[share]\nhost=" << server_.baseUrl() << "\nsign_word=Sign-Test\n";
        quantcore::data::FormulaSettings settings;
        settings.index_service_address = server_.baseUrl();
        quantcore::data::setFormulaSettings(settings);
    }

    testkit::UiHome home_{COMPOSITE_SKIN_DIR};
    BlockApi api_;
    CompositePage page_;
    testkit::HttpServer server_;
    testkit::ShareRoutes share_;
    testkit::ZbyShareRoutes zby_;
};

TEST_F(KContentGroupsShare, AddingToAGroupTellsTheOutcome) {
    // Result 0 gives the success tip and 4 the "full" tip, while 2 gives no tip at all. A
    // commodity already in the group is refused before the API is asked, hence edited is false in
    // that row. With the first group unlisted, the edit still goes to the first id and the tip
    // shows an empty name.
    const struct {
        const char* what;
        std::vector<std::uint32_t> members;  // of the first group
        int result;                          // of the data API's edit
        bool group_listed;                   // the first group is among the user's groups
        bool by_command;                     // command 45124 instead of message 45454
        const wchar_t* tip;
        int kind;
        bool edited;
    } rows[] = {
        {"added", {}, 0, true, false, L"已添加   浦发银行   至   [ 自选股 ]   分组", QvWindowTip::e_ICON_DONE, true},
        {"held", {1}, 0, true, false, L"浦发银行   已存在于   [ 自选股 ]   分组中", QvWindowTip::e_ICON_REFUSED, false},
        {"full", {}, 4, true, false, L"自选股  分组已满，添加失败！", QvWindowTip::e_ICON_REFUSED, true},
        {"refused", {}, 2, true, false, L"", QvWindowTip::e_ICON_NONE, true},
        {"command", {}, 0, true, true, L"已添加   浦发银行   至   [ 自选股 ]   分组", QvWindowTip::e_ICON_DONE, true},
        {"no group", {}, 0, false, true, L"已添加   浦发银行   至   [  ]   分组", QvWindowTip::e_ICON_DONE, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        api_.groups.clear();
        api_.edits.clear();
        page_.group_notices.clear();
        if (row.group_listed) api_.group(kKGroupFirst, L"自选股", row.members);
        // A second group is present in every row, so "no group" means that the first id is missing
        // and not that the list is empty.
        api_.group(kKGroupFirst + 1, L"短线", {});
        api_.modify_result = row.result;
        CK_Content* k = open();
        // Both routes aim at the first group: message 45454 as its menu entry, command 45124
        // directly.
        const int answer = row.by_command ? k->DealCommandMessage(45124) : k->DealCustomizedMessage(45454, {});
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(k->last_Tip(), row.tip);
        EXPECT_EQ(k->last_TipKind(), row.kind);
        // An ASSERT, because the next lines index the first edit.
        ASSERT_EQ(api_.edits.size(), row.edited ? 1u : 0u);
        if (row.edited) {
            EXPECT_EQ(api_.edits[0].block, kKGroupFirst);
            EXPECT_EQ(api_.edits[0].type, 0);
        }
        // The notice is awaited by pumping events, as it need not be there when the call returns.
        // It is expected only when an edit was sent and succeeded.
        if (row.edited && row.result == 0) {
            ASSERT_TRUE(kshotPumpUntil([&] { return !page_.group_notices.empty(); }));
            EXPECT_EQ(page_.group_notices[0], kKGroupFirst);
        }
        // Takes this row's chart off the panel before the next row opens another.
        page_.panel->clearNode();
    }
}

TEST_F(KContentGroupsShare, GroupMessagesBeyondTheGroupsAndNoCommodityDoNothing) {
    // Three groups answer to 45454, 45455 and 45456. So 45457 would be the fourth and 45464 the
    // eleventh, and both return -1 with no tip and no edit.
    for (std::uint32_t g = 0; g < 3; ++g) api_.group(kKGroupFirst + g, L"组" + std::to_wstring(g), {});
    CK_Content* k = open();
    EXPECT_EQ(k->DealCustomizedMessage(45464, {}), -1);
    EXPECT_EQ(k->DealCustomizedMessage(45457, {}), -1);
    EXPECT_TRUE(k->last_Tip().empty());
    EXPECT_TRUE(api_.edits.empty());
    page_.panel->clearNode();

    // With no commodity the message for an existing group still returns 0, yet nothing is edited
    // or told.
    CK_Content* empty = open(0);
    EXPECT_EQ(empty->DealCustomizedMessage(45454, {}), 0);
    EXPECT_TRUE(empty->last_Tip().empty());
    EXPECT_TRUE(api_.edits.empty());
}

TEST_F(KContentGroupsShare, GroupMenuGreysTheHoldingGroupAndKeepsToElevenIds) {
    // Twelve groups are one more than the menu has ids for, and only the third, at index 2, holds
    // commodity 1.
    for (std::uint32_t g = 0; g < 12; ++g)
        api_.group(kKGroupFirst + g, L"组" + std::to_wstring(g), g == 2 ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{});
    CK_Content* k = open();
    const plat::Menu menu = k->build_Menu();
    // Points into the menu's own items, so menu must stay in scope for as long as this is used.
    const plat::Menu::Item* groups = nullptr;
    for (const auto& item : menu.items())
        if (item.text == L"加入自选股") groups = &item;
    ASSERT_NE(groups, nullptr);
    ASSERT_TRUE(groups->submenu);
    const auto& items = groups->submenu->items();
    // The twelfth group is left out. The remaining entries run from ID_ADD_SELFBLOCK_FIRST to that
    // id plus 10, in group order.
    ASSERT_EQ(items.size(), 11u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, ID_ADD_SELFBLOCK_FIRST + static_cast<int>(i));
        // Only index 2 is greyed, since adding a commodity to a group that already holds it would
        // be refused.
        EXPECT_EQ((items[i].flags & plat::MF_GRAYED) != 0, i == 2) << i;
    }
}

TEST_F(KContentGroupsShare, ScreenshotSavesOnlyJpegEndingsAndLeavesNoTemporaryFile) {
    CK_Content* k = open();
    ASSERT_TRUE(page_.repaint());
    // Stands in for the dialog that offers the picture. The choice says go on, do not share, and
    // gives no address, which leads to the save path. The picture file must exist while the step
    // runs.
    CK_Content::set_ShareStep([](const std::string& picture) {
        EXPECT_TRUE(std::filesystem::exists(picture));
        return stKShareChoice{true, false, {}};
    });
    const std::filesystem::path out = home_.root() / "saved";
    std::filesystem::create_directories(out);
    // The ending is compared without regard to case. Another ending, or none, writes no file at
    // all, not even one with an ending added.
    const struct {
        const char* name;
        bool written;
    } rows[] = {{"chart.jpeg", true}, {"chart2.JPG", true}, {"chart3.Jpeg", true}, {"chart4.png", false}, {"chart5", false}};
    for (const auto& row : rows) {
        // The lambda refers to the current row, so it is set anew on each pass and used only by
        // the call just below.
        plat::setFileChooserAnswerer([&](const plat::FileChooserInfo& info) {
            EXPECT_EQ(info.kind, plat::FileChooserInfo::Kind::Save);
            return std::vector<std::filesystem::path>{out / row.name};
        });
        // The result is -1 whether or not a file was written, so success is judged by the file
        // alone.
        EXPECT_EQ(k->DealCustomizedMessage(45484, {}), -1);
        EXPECT_EQ(std::filesystem::exists(out / row.name), row.written) << row.name;
        EXPECT_TRUE(temporary_Pictures().empty()) << row.name;
    }
    // The saved picture has the fixed share size, which does not follow the 1200 by 760 page.
    const plat::Image saved = plat::Image::load(out / "chart.jpeg");
    EXPECT_EQ(saved.width(), kshare::kPictureWidth);
    EXPECT_EQ(saved.height(), kshare::kPictureHeight);
    // A cancelled choice also removes the temporary picture.
    CK_Content::set_ShareStep([](const std::string&) { return stKShareChoice{}; });
    k->DealCustomizedMessage(45484, {});
    EXPECT_TRUE(temporary_Pictures().empty());
}

TEST_F(KContentGroupsShare, SharedScreenshotOpensTheSharePageOfItsUpload) {
    use_Services();
    CK_Content* k = open();
    ASSERT_TRUE(page_.repaint());
    // The step does the upload itself and returns the address; the chart builds the share page's
    // address from it.
    CK_Content::set_ShareStep([](const std::string& picture) {
        std::string address;
        evaldesk::uploadSharedPicture(picture, address);  // a failed upload leaves the address empty
        return stKShareChoice{true, true, address};
    });
    std::wstring opened;
    // Catches the address in place of opening a browser.
    CK_Content::set_SharePageStep([&](const std::wstring& url) { opened = url; });
    k->DealCustomizedMessage(45484, {});
    ASSERT_EQ(share_.uploads(), 1);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened, k->last_Share_Url());
    std::string page;
    // The test fetches the page itself, so the local indicator service records the query that a
    // browser would have sent.
    ASSERT_TRUE(gGet_URLFile(plat::text::toUtf8(opened).c_str(), nullptr, page, 10000, ""));
    ASSERT_EQ(zby_.pages().size(), 1u);
    const auto query = zby_.pages()[0];
    // The upload's address without its first two characters, whole (escaped in the address).
    const std::string uploaded = server_.baseUrl() + "/pic/1/" + share_.lastUpload().filename;
    EXPECT_EQ(query.at("imgurl"), uploaded.substr(2));
    // The leading comma and the trailing bar pin VOL as a whole entry of the list, so a longer
    // name containing VOL would not match.
    EXPECT_NE(query.at("zbylists").find(",VOL|"), std::string::npos) << query.at("zbylists");
    EXPECT_TRUE(temporary_Pictures().empty());

    // A failed upload says so and opens no page.
    share_.setAnswer(testkit::ShareRoutes::Answer::Error);
    std::wstring told;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& info) {
        told = info.text;
        return plat::IDOK;
    });
    // Still holds the address of the first share, so it is emptied to make the check below mean
    // something.
    opened.clear();
    k->DealCustomizedMessage(45484, {});
    EXPECT_EQ(told, L"上传文件失败，请重新上传！！");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(temporary_Pictures().empty());
}

TEST_F(KContentGroupsShare, SignWordIsASettingWithItsDefault) {
    EXPECT_EQ(kshare::sign_Word(), kshare::kDefaultSignWord);
    // Pins only the length of the built-in word, so a change to it is noticed without repeating it
    // here.
    EXPECT_EQ(std::string(kshare::kDefaultSignWord).size(), 9u);
    // The space becomes %20 while the parentheses stay as they are.
    EXPECT_EQ(kshare::escape(L"A B(c)"), "A%20B(c)");
}

// The formula engine's bar requests answered by the walk of the chart
// stand-in; the test says when the data has arrived.
class AutoShareData {
public:
    // The API is installed before the manager is reset and registered again, so the manager
    // connects to this object's signal and not to the earlier API. The bars are held by reference
    // and must outlive this object; the fixture's api_ does.
    explicit AutoShareData(BlockApi& bars) {
        auto api = quantcore::data::offlineDataApi();
        // Every registration ends up on the one signal below, whatever data type it asks for, so
        // arrive() reaches them all.
        api.attendDataPullRegister = [this](eDataType_T, const DataArrivalSlot& slot) { return pull.connect(slot); };
        api.attendDataCheckRef = [](uint32_t, eDataType_T, eTimePeriod_T) { return true; };
        // Bars are served at once when fetched; what the test holds back is the notice that they
        // have arrived.
        api.fetchKchartData = [&bars](uint32_t id, eTimePeriod_T, stDividedInfo_T, int64_t time, int count, bool,
                                      bool) { return bars.bars_Answer(id, time, count); };
        quantcore::data::setDataApi(api);
        CKDataMgr::instance().destroy();
        CKDataMgr::instance().register_pull();
    }
    // The installed callbacks point at this object, so the offline API replaces them and the
    // manager is registered with it before the signal member is destroyed.
    ~AutoShareData() {
        CKDataMgr::instance().destroy();
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        CKDataMgr::instance().register_pull();
    }
    // Announces history for one commodity once per period, day, week and month.
    void arrive(std::uint32_t id) {
        for (eTimePeriod_T period : {PERIOD_DAY, PERIOD_WEEK, PERIOD_MONTH}) pull(std::vector<std::uint32_t>{id}, DATATYPE_HISTORY, period, 1000, 0, 0, 1000, 0);
    }
    boost::signals2::signal<DataArrivalSignature> pull;
};

TEST_F(KContentGroupsShare, AutomaticSharePostsTheSignalOnceItsDataArrived) {
    use_Services();
    // In place before the chart opens, so the chart's bar requests already go to this API.
    AutoShareData data(api_);
    CK_Content* k = open();
    ASSERT_TRUE(page_.repaint());
    CFormula* ma = CFormulaTree::instance()->GetFoumulaByName(L"MA");
    ASSERT_NE(ma, nullptr);
    // The signals name formulas by their id (the system formulas have none).
    const int saved_id = ma->m_nID;
    ma->m_nID = 4242;
    // Restores the shared formula's id even when an ASSERT leaves the test early.
    struct IdBack {
        CFormula* f;
        int id;
        ~IdBack() { f->m_nID = id; }
    } id_back{ma, saved_id};
    const std::int64_t start = 1797213600;  // 2026-12-14 10:00 China time
    // The ranges the chart showed on its way.
    CK_Data* bars = k->main_Block()->main_graph()->data();
    // Declared before the connection, so the slot is disconnected before the vector it writes to
    // is destroyed.
    std::vector<std::pair<int, int>> shown;
    boost::signals2::scoped_connection watch =
        bars->connect_DataSignal([&](int) { shown.emplace_back(bars->get_FirstIndex(), bars->get_LastIndex()); });
    // The view's record in the lParam, as the page relays it.
    const AutoShareRequest record{1, ma->m_nID, start, start + 86400 * 3, 2, 12.345};
    // Only a pointer to the record travels in the message. The record is a local of the test, so
    // it remains valid while the share waits for its data.
    k->DealCustomizedMessage(UM_AUTOSHARE, {0, reinterpret_cast<plat::LParam>(&record)});
    EXPECT_TRUE(zby_.posts().empty());  // waits for the bars
    data.arrive(1);
    ASSERT_TRUE(kshotPumpUntil([&] { return !zby_.posts().empty(); }));
    const auto fields = zby_.posts()[0];
    const std::string uploaded = server_.baseUrl() + "/pic/1/" + share_.lastUpload().filename;
    // Compared as an ordered list, so the sequence of the fields counts too. 12.345 is sent as
    // 12.35, the name is turned into GBK before escaping, and code is the formula name followed by
    // the sign word set in use_Services.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"zbname", "MA"},
        {"zbid", std::to_string(ma->m_nID)},
        {"jrdate", "2026-12-14"},
        {"gpname", evaldesk::encodeUriComponent(plat::text::toGbk(L"浦发银行"))},
        {"zhang", "12.35"},
        {"state", "2"},
        {"imageurl", uploaded.substr(2)},
        {"code", "MASign-Test"},
    };
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(k->current_Goods(), 1u);
    // The picture showed the signal's bars: a short signal, twenty bars
    // before the bar that holds its end.
    ASSERT_GT(bars->get_Count(), 0);
    // Starting at -1 and adding one for each bar not later than the signal's end gives the index
    // of the last such bar: 30 matching bars give 29.
    int last = -1;
    for (const auto& bar : bars->get_FetchData()->items)
        if (qvtime_to_time_t(bar.time) <= start + 86400 * 3) ++last;
    // Keeps the first index of the range from falling below 0.
    ASSERT_GE(last, 20);
    const std::pair<int, int> signal{last - 20, last};
    // The range is looked up in everything the chart showed and not in its present state, as the
    // chart may have moved on since the picture was taken.
    EXPECT_NE(std::find(shown.begin(), shown.end(), signal), shown.end());
    EXPECT_TRUE(temporary_Pictures().empty());
}

TEST_F(KContentGroupsShare, AutomaticSharePostsNothingWithoutAnUploadOrAFormula) {
    use_Services();
    AutoShareData data(api_);
    // A second commodity, different from the one open() shows, so the wait below can tell when the
    // share has switched the chart.
    api_.commodity(2, 1, 1, u"招商银行");
    CK_Content* k = open();
    ASSERT_TRUE(page_.repaint());
    CFormula* formula = CFormulaTree::instance()->GetFoumulaByName(L"MA");
    const int saved_id = formula->m_nID;
    formula->m_nID = 4243;
    // Puts the shared formula's id back on every way out of the test.
    struct IdBack {
        CFormula* f;
        int id;
        ~IdBack() { f->m_nID = id; }
    } id_back{formula, saved_id};
    const int ma = formula->m_nID;
    std::int64_t start = 1797213600, end = start;
    int state = 1;
    double rise = 3;
    // A formula id the tree does not know: the commodity loads, no picture.
    k->cut_photoK(2, -12345, start, end, state, rise);
    data.arrive(2);
    ASSERT_TRUE(kshotPumpUntil([&] { return k->current_Goods() == 2; }));
    // The commodity has changed, so the request was carried through, and still no picture was
    // uploaded.
    EXPECT_EQ(share_.uploads(), 0);
    // The bars are at hand now: the next shares run at once. A refused
    // upload posts nothing; the one after it goes through.
    share_.setAnswer(testkit::ShareRoutes::Answer::Error);
    k->cut_photoK(2, ma, start, end, state, rise);
    // The service counts a refused attempt as an upload as well, so 1 here means tried, not
    // accepted.
    EXPECT_EQ(share_.uploads(), 1);
    EXPECT_TRUE(zby_.posts().empty());
    share_.setAnswer(testkit::ShareRoutes::Answer::Address);
    k->cut_photoK(2, ma, start, end, state, rise);
    EXPECT_EQ(share_.uploads(), 2);
    // One post after two attempts: the refused upload was neither posted then nor made up for
    // later.
    EXPECT_EQ(zby_.posts().size(), 1u);
    EXPECT_TRUE(temporary_Pictures().empty());
}

}  // namespace
