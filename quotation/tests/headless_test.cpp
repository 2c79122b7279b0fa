// The quote views' parts without windows: column sets from the two XML
// files, the memory of closed lists, and the data sources' requests, page
// cache and row edits, against a recording data API.

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "grid_ctrl_ex.h"
#include "host_window.h"
#include "no_value_text.h"
#include "quotation_base.h"
#include "quotation_data.h"
#include "quotation_ids.h"
#include "quote_status_mgr.h"
#include "recording_api.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "title_group_mgr.h"

namespace {

using namespace qvquote;
using qvquote::test::makePage;
using qvquote::test::RecordingApi;

// ---- Column sets ----------------------------------------------------------------

class TitleGroups : public ::testing::Test {
protected:
    // mkdtemp replaces the six X's in the buffer it is given, so the path is built in a writable
    // string and copied to folder_ afterwards. The unique folder keeps files of one test, or of a
    // parallel run, out of another.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtitles-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The sample XML declares gb2312, so the UTF-8 source text is converted to GBK before it is
    // stored. Binary mode keeps the line ends as given. The stream is a temporary that closes at
    // the end of the statement, so the file is complete before load() runs.
    void write(const char* name, const std::string& utf8) {
        std::ofstream(folder_ / name, std::ios::binary) << plat::text::toGbk(plat::text::fromUtf8(utf8));
    }
    // Each known id answers a record named "T<id>" with display length id % 10
    // and colours (1, 2, 3).
    CTitleGroupMgr load() {
        // The callback stands in for the title service. Id 0 answers a default record without a
        // name, length or colours. Other ids get values derived from the id, so a test can tell
        // what came from here and what a group file changed: 33 gives "T33", length 3 and up
        // colour 1.
        return CTitleGroupMgr(folder_.string(), [](int id) {
            auto t = std::make_shared<stTitle>();
            if (id == 0) return t;
            t->id = id;
            t->attribute = id % 10;
            t->up_colour = 1, t->down_colour = 2, t->equal_colour = 3;
            plat::text::writeField(t->name, L"T" + std::to_wstring(id));
            return t;
        });
    }
    // Keeps the column order, so comparing the result checks the order of a group as well as its
    // members.
    static std::vector<int> ids(const CTitleGroup* g) {
        std::vector<int> out;
        for (const auto& t : g->GetTitles()) out.push_back(t->id);
        return out;
    }
    static std::wstring name(const stTitle& t) { return plat::text::readField(t.name); }

    std::filesystem::path folder_;
};

// LAST is defined twice, as 33 and 77, to show which definition counts, and ZERO has an ID that is
// not a number. The tests below rely on both entries.
const char* kDefs = R"(<?xml version="1.0" encoding="gb2312"?>
<Titles>
  <T><ID>8</ID><Name>NAME</Name></T>
  <T><ID>33</ID><Name>LAST</Name></T>
  <T><ID>91</ID><Name>RATE</Name></T>
  <T><ID>90</ID><Name>CHANGE</Name></T>
  <T><ID>77</ID><Name>LAST</Name></T>
  <T><ID>bad</ID><Name>ZERO</Name></T>
</Titles>)";

// Group 2 builds on group 1: LAST is already there and is restyled where it stands, while CHANGE
// is new and goes to the end, giving 8, 33, 91, 90. Group 1 is defined a second time, and group 4
// names base 5 before 5 is defined, so the order of the G elements matters here.
TEST_F(TitleGroups, GroupsFollowTheFileRules) {
    write("TitleDef.xml", kDefs);
    write("TitleGrp.xml", R"(<?xml version="1.0" encoding="gb2312"?>
<TitleGrp><Count>9</Count><Groups>
  <G><ID>1</ID><Titles><E><ID>NAME</ID></E><E><ID>LAST</ID></E><E><ID>RATE</ID></E></Titles></G>
  <G><ID>2</ID><BaseGroup>1</BaseGroup><Titles>
     <E><ID>LAST</ID><riseColor>250</riseColor></E>
     <E><ID>CHANGE</ID><dispLength>x7</dispLength></E>
  </Titles></G>
  <G><ID>3</ID><Titles>
     <E><name>早名</name><ID>NAME</ID></E>
     <E><ID>RATE</ID><name>一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十</name></E>
     <E><ID>UNKNOWN</ID></E>
  </Titles></G>
  <G><ID>1</ID><Titles><E><ID>CHANGE</ID></E></Titles></G>
  <G><ID>4</ID><BaseGroup>5</BaseGroup><Titles><E><ID>NAME</ID></E></Titles></G>
  <G><ID>5</ID><Titles><E><ID>LAST</ID></E></Titles></G>
</Groups></TitleGrp>)");
    CTitleGroupMgr mgr = load();

    // The second group 1 holds CHANGE alone, so a manager that let the later definition win would
    // give {90}.
    EXPECT_EQ(ids(mgr.GetGroup(1)), (std::vector<int>{8, 33, 91})) << "the first group of an id wins";
    const CTitleGroup* two = mgr.GetGroup(2);
    ASSERT_EQ(ids(two), (std::vector<int>{8, 33, 91, 90})) << "base order kept, a new column appended";
    EXPECT_EQ(two->GetTitles()[1]->up_colour, 250) << "restyled in place";
    // The manager has to copy a record before restyling it for a derived group. With a shared
    // record, the 250 set by group 2 would show in group 1 too.
    EXPECT_EQ(mgr.GetGroup(1)->GetTitles()[1]->up_colour, 1) << "the base group keeps the service's record";
    // The service's length for 90 is 90 % 10 = 0. A 7 here would mean that the digits had been
    // picked out of "x7".
    EXPECT_EQ(two->GetTitles()[3]->attribute, 0) << "a length that is not a number keeps the column's own";

    const CTitleGroup* three = mgr.GetGroup(3);
    // UNKNOWN still takes up a column. It has no definition, so it is looked up as id 0 and shows
    // as the empty record from load().
    ASSERT_EQ(ids(three), (std::vector<int>{8, 91, 0}));
    EXPECT_EQ(name(*three->GetTitles()[0]), L"T8") << "a name before the ID is ignored";
    // The name in the file has 40 characters, so the last nine are dropped. It stands after the ID
    // element, which is why it replaces "T91" at all.
    EXPECT_EQ(name(*three->GetTitles()[1]).size(), 31u) << "a long name is cut to 31 characters";
    EXPECT_EQ(mgr.IdsByName().at("UNKNOWN"), 0) << "an unknown name is entered with id 0";

    EXPECT_EQ(mgr.IdsByName().at("LAST"), 33) << "the first definition of a name wins";
    // Both ZERO and UNKNOWN stand for id 0 in IdsByName, but the reverse map keeps ZERO, the name
    // that comes from the definitions.
    EXPECT_EQ(mgr.NamesById().at(0), "ZERO") << "an id that is not a number reads as 0";

    // Naming group 5 as a base already creates it, empty. When its own element is reached, the id
    // is taken, and the rule that the first group of an id wins leaves it empty. Group 4 therefore
    // inherits nothing and holds just NAME.
    EXPECT_TRUE(ids(mgr.GetGroup(4)).size() == 1 && ids(mgr.GetGroup(5)).empty())
        << "a base defined later starts empty and blocks its own definition";

    // An id without a group gets an empty group and no null pointer, so callers can read the
    // titles without a check. The manager keeps that group, hence the same address the second
    // time.
    CTitleGroup* unknown = mgr.GetGroup(42);
    EXPECT_TRUE(unknown->GetTitles().empty());
    EXPECT_EQ(mgr.GetGroup(42), unknown) << "asking again gives the same empty group";
}

TEST_F(TitleGroups, MissingOrBrokenFilesGiveEmptyGroups) {
    struct Case {
        const char* what;
        const char* defs;  // null: no file
        const char* groups;
    } cases[] = {
        {"no files", nullptr, nullptr},
        {"no group file", kDefs, nullptr},
        {"malformed group file", kDefs, "<TitleGrp><Groups><G><ID>1</ID>"},
        {"malformed definitions", "<Titles><T>", "<TitleGrp><Groups><G><ID>1</ID><Titles><E><ID>NAME</ID></E></Titles></G></Groups></TitleGrp>"},
        {"no Groups element", kDefs, "<TitleGrp><Count>1</Count></TitleGrp>"},
    };
    for (const Case& c : cases) {
        // Both files are removed first, because the cases share one folder and a null entry must
        // really mean that no file is there. Removing a file that does not exist is not an error
        // for std::filesystem::remove.
        std::filesystem::remove(folder_ / "TitleDef.xml");
        std::filesystem::remove(folder_ / "TitleGrp.xml");
        if (c.defs) write("TitleDef.xml", c.defs);
        if (c.groups) write("TitleGrp.xml", c.groups);
        CTitleGroupMgr mgr = load();
        const CTitleGroup* g = mgr.GetGroup(1);
        // The comparison goes through std::string because comparing two const char* values would
        // compare addresses and not the text.
        if (std::string(c.what) == "malformed definitions") {
            // The group file is sound in this case. NAME merely cannot be resolved, so the column
            // stays with id 0, as UNKNOWN does in the test above.
            EXPECT_EQ(ids(g), (std::vector<int>{0})) << c.what << ": names unknown, the group still loads";
        } else {
            EXPECT_TRUE(g->GetTitles().empty()) << c.what;
        }
    }
}

TEST_F(TitleGroups, ShippedFilesDefineTheListAndBoardGroups) {
    std::filesystem::copy_file(std::filesystem::path(QUOTATION_RES_DIR) / "TitleDef.xml", folder_ / "TitleDef.xml");
    std::filesystem::copy_file(std::filesystem::path(QUOTATION_RES_DIR) / "TitleGrp.xml", folder_ / "TitleGrp.xml");
    CTitleGroupMgr mgr = load();
    const auto list = ids(mgr.GetGroup(0));
    // This has to be an ASSERT: the next check takes iterators up to begin() + 3, which must not
    // run past the end of a shorter list.
    ASSERT_GE(list.size(), 6u);
    EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + 3), (std::vector<int>{119, 7, 8}));
    for (int title : {33, 90, 91}) EXPECT_GE(CTitleGroupMgr::FindTitleIndex(title, mgr.GetGroup(0)->GetTitles()), 0);
    EXPECT_EQ(CTitleGroupMgr::FindTitleIndex(8, mgr.GetGroup(1)->GetTitles()), 0);
    EXPECT_EQ(CTitleGroupMgr::FindTitleIndex(12345, mgr.GetGroup(1)->GetTitles()), -1);
    // load() gives ids that end in 0 a length of 0, among them 90, which the loop above requires
    // in this group. Such a column passes only if the shipped files supply its length.
    for (const auto& t : mgr.GetGroup(0)->GetTitles()) EXPECT_GT(t->attribute, 0) << "column " << t->id << " has a length";
}

// The whole text must be a number that fits 32 bits: 4294967295 is the largest that does, and one
// more reads as 0. "12a" gives 0 and not 12, so leading digits are not enough.
TEST(RowCommodity, TitleSixTextsThatAreNotNumbersReadAsZero) {
    const struct {
        const wchar_t* text;
        std::uint32_t id;
    } cases[] = {{L"600000", 600000}, {L"4294967295", 4294967295u}, {L"", 0}, {L"--", 0},
                 {L"12a", 0},        {L"-5", 0},                    {L"4294967296", 0}};
    for (const auto& c : cases) EXPECT_EQ(CommodityFromText(c.text), c.id) << std::string(c.text, c.text + std::wcslen(c.text));
}

// ---- List state memory ------------------------------------------------------------

TEST(QuoteStatus, SavesPerBlockAndDropsQuietly) {
    // SaveListState takes no block of its own; the entry is filed under the condition's
    // m_nBlockID, here 7. Saving again for the same block therefore replaces the entry.
    CQuoteStatusMgr mgr;
    CQuotationCondition c;
    c.m_nBlockID = 7;
    c.m_nStartPos = 10;
    mgr.SaveListState(c, 3);
    c.m_nStartPos = 20;
    mgr.SaveListState(c, 5);
    ASSERT_TRUE(mgr.HasListState(7));
    EXPECT_EQ(mgr.LoadListState(7).condition.m_nStartPos, 20u) << "the second save wins";
    EXPECT_EQ(mgr.LoadListState(7).focusRow, 5);
    mgr.DropListState(99);
    EXPECT_TRUE(mgr.HasListState(7));
    // Loading a block that was never saved gives a default state and does not fail. HasListState
    // is what tells such a state from a saved one.
    const QuoteListState none = mgr.LoadListState(99);
    EXPECT_EQ(none.condition.m_nBlockID, 0u);
    EXPECT_EQ(none.condition.GetTitleNum(), 0);
    mgr.DropListState(7);
    EXPECT_FALSE(mgr.HasListState(7));
}

// ---- Data sources ---------------------------------------------------------------------

class Recorder : public IDataCallback {
public:
    void OnPullData() override { ++pulls; }
    void OnPushData() override { ++pushes; }
    int pulls = 0, pushes = 0;
};

class DataSources : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        // One fixed row means that data starts at grid row 1, so the first row of a page that
        // starts at 0 has key 1 in the list tests below.
        grid_.SetRowCount(100);
        grid_.SetFixedRowCount(1);
    }
    // Title 6 is deliberately not among the titles. The source adds it itself, which is how the
    // tests can read commodity ids under title 6 without asking for them.
    CQuotationCondition request(std::uint32_t block, int rows = 20, unsigned start = 0) {
        CQuotationCondition c;
        c.m_vecTitles = {{119, 0}, {8, 0}, {91, 0}};
        c.m_nBlockID = block;
        c.m_nSortTitle = static_cast<eTitleID_T>(91);
        c.m_nStartPos = start;
        c.m_nRowCount = rows;
        return c;
    }
    std::wstring text(const CQuotationData& d, int key, int title) {
        auto v = d.GetData(&grid_, key, title);
        return v ? v->text : L"<none>";
    }
    // The row's place travels in the colour field of a pseudo title, not as text. -999 stands for
    // a row that is not cached and cannot be mistaken for a place or for the -1 used below.
    int rowKey(const CQuotationData& d, int key) {
        auto v = d.GetData(&grid_, key, kPseudoTitleRowKey);
        return v ? v->colour : -999;
    }

    // The sources are not handed this object, yet their requests arrive in it. It must exist
    // before a source is made and outlast it, since a source still sends a release when it is
    // destroyed. Sources are locals of the test bodies, so they go before the fixture's members.
    RecordingApi api_;
    Recorder callback_;
    CGridCtrlEx grid_;
};

TEST_F(DataSources, PageRowsAreKeyedByGridRow) {
    // The answer is set before ChangeCondition, which fetches at once: the request and the pull
    // are both counted as soon as it returns.
    api_.page = [](const test::SortRequest& r) { return makePage(r.titles, r.rows, r.start); };
    CQuotationData data(&callback_);
    data.SetGrid(&grid_);
    CQuotationCondition c = request(0x100);
    data.ChangeCondition(c);

    ASSERT_EQ(api_.sorts.size(), 1u);
    const auto& asked = api_.sorts.front();
    EXPECT_EQ(asked.titles.size(), 4u);
    EXPECT_EQ(asked.titles.back().id, 6u) << "every row carries the commodity id";
    EXPECT_EQ(asked.block, 0x100u);
    EXPECT_EQ(asked.sortTitle, 91);
    EXPECT_FALSE(asked.passive);
    EXPECT_EQ(callback_.pulls, 1);
    const CRange range = data.GetRange(&grid_);
    EXPECT_EQ(range.first, 1);
    EXPECT_EQ(range.last, 20);
    for (int key = 1; key <= 20; ++key) EXPECT_EQ(rowKey(data, key), key);
    EXPECT_EQ(text(data, 1, 6), L"1000");
    // Looks the row up by commodity id and not by grid row. Ids start at 1000, so 1004 is the
    // fifth row, and the recorded page writes its cells as title:id.
    EXPECT_EQ(data.GetDataByID(&grid_, 1004, 8)->text, L"8:1004");
    EXPECT_EQ(data.GetDataByID(&grid_, 4242, 8), nullptr);
    EXPECT_EQ(data.GetBlock(&grid_), 0u);
    CGridCtrlEx other;
    EXPECT_EQ(data.GetRange(&other).first, 0) << "a grid the source does not feed";
}

// A page whose count is 0 or differs from its rows is dropped whole, without a callback. A page
// with one bad row is taken and reported, and just that row stays empty; the rows after it keep
// their places and do not move up.
TEST_F(DataSources, IncompleteOrPlacelessRowsAreLeftOut) {
    CQuotationData data(&callback_);
    data.SetGrid(&grid_);
    // These pages go straight to ProcData, so the list must match what the source would have
    // requested, including the added title 6.
    std::vector<stTitleDesc> titles = {{119, 0}, {8, 0}, {91, 0}, {6, 0}};
    CQuotationCondition c = request(0x100);
    api_.page = [&](const test::SortRequest& r) { return makePage(r.titles, 5, 0); };
    data.ChangeCondition(c);
    ASSERT_EQ(callback_.pulls, 1);

    struct Case {
        const char* what;
        std::function<void(stQuoteListFetchData&)> spoil;
        bool kept;  // the earlier page stays
    } cases[] = {
        {"count 0", [](stQuoteListFetchData& p) { p.count = 0; }, true},
        {"count not the rows", [](stQuoteListFetchData& p) { p.count = 9; }, true},
        {"a short row", [](stQuoteListFetchData& p) { p.rows[1]->resize(2); }, false},
        {"a negative place", [](stQuoteListFetchData& p) { p.rows[1]->back().colour = -1; }, false},
    };
    // The order of the cases matters. The first two expect the page from ChangeCondition to be
    // still there; the last two replace it.
    for (const Case& k : cases) {
        // Ids start at 5000 to tell this page from the earlier one, whose ids start at 1000. The
        // spoiled rows[1] is grid row 2, and its intact neighbour at row 3 must read 5002.
        auto page = makePage(titles, 5, 0, 5000);
        k.spoil(*page);
        const int before = callback_.pulls;
        data.ProcData(false, 1, -1, page);
        if (k.kept) {
            EXPECT_EQ(callback_.pulls, before) << k.what;
            EXPECT_EQ(text(data, 2, 6), L"1001") << k.what << ": the earlier page stays";
        } else {
            EXPECT_EQ(callback_.pulls, before + 1) << k.what;
            EXPECT_EQ(text(data, 2, 6), L"<none>") << k.what << ": the row shows nothing";
            EXPECT_EQ(text(data, 3, 6), L"5002") << k.what;
        }
    }
}

TEST_F(DataSources, MovingAndDeletingRowsRenumbersTheCache) {
    api_.page = [](const test::SortRequest& r) { return makePage(r.titles, 5, 0); };
    CQuotationData data(&callback_);
    data.SetGrid(&grid_);
    CQuotationCondition c = request(kSelfBlockFirst, 5);
    data.ChangeCondition(c);

    // Rows 1 to 5 hold 1000 to 1004. Moving 3 to 5 takes out 1002, shifts 1003 and 1004 up by one
    // and puts 1002 last. The row keys and the number shown under title 119 are rewritten to fit
    // the new places.
    data.MoveRow(&grid_, 3, 5);
    EXPECT_EQ(text(data, 3, 6), L"1003");
    EXPECT_EQ(text(data, 3, 119), L"3");
    EXPECT_EQ(text(data, 4, 6), L"1004");
    EXPECT_EQ(text(data, 4, 119), L"4");
    EXPECT_EQ(text(data, 5, 6), L"1002");
    EXPECT_EQ(text(data, 5, 119), L"5");
    EXPECT_EQ(rowKey(data, 5), 5);
    data.MoveRow(&grid_, 5, 3);  // and back
    for (int key = 1; key <= 5; ++key) EXPECT_EQ(text(data, key, 6), std::to_wstring(999 + key));
    data.MoveRow(&grid_, 2, 9);  // outside the cached rows
    EXPECT_EQ(text(data, 2, 6), L"1001");

    // Row 1001 goes and the rows below move up with new row keys. Unlike a move, a deletion leaves
    // the texts under title 119, so the new row 2 still shows "3".
    data.DeleteRow(&grid_, 2);
    EXPECT_EQ(data.GetRange(&grid_).last, 4);
    EXPECT_EQ(text(data, 2, 6), L"1002") << "the former row 3";
    EXPECT_EQ(rowKey(data, 2), 2);
    EXPECT_EQ(text(data, 2, 119), L"3") << "row numbers wait for the next fetch";
}

// The steps build on each other. Asking for the same ordinary block again changes no reference.
// Block 0 neither fetches nor gives up the block held, so the fourth step releases 0x100 and not
// 0. The block above kSelfBlockFirst is released and added again even when it stays the same.
TEST_F(DataSources, BlockReferencesFollowTheRequest) {
    CQuotationData data(&callback_);
    data.SetGrid(&grid_);
    struct Step {
        std::uint32_t block;
        std::vector<RecordingApi::Ref> refs;
    } steps[] = {
        {0x100, {{"release", 0, 3}, {"add", 0x100, 3}}},
        {0x100, {}},
        {0, {}},
        {kSelfBlockFirst + 2, {{"release", 0x100, 3}, {"add", kSelfBlockFirst + 2, 3}}},
        {kSelfBlockFirst + 2, {{"release", kSelfBlockFirst + 2, 3}, {"add", kSelfBlockFirst + 2, 3}}},
    };
    for (const Step& s : steps) {
        api_.refs.clear();
        const std::size_t asked = api_.sorts.size();
        CQuotationCondition c = request(s.block);
        data.ChangeCondition(c);
        EXPECT_EQ(api_.refs, s.refs) << std::hex << s.block;
        EXPECT_EQ(api_.sorts.size(), asked + (s.block ? 1 : 0)) << "block 0 sends nothing";
    }
    // The inner scope ends the life of the second source while data still lives, so the last
    // recorded call can only come from the destructor of gone.
    api_.refs.clear();
    {
        CQuotationData gone(&callback_);
        CQuotationCondition c = request(0x200);
        gone.ChangeCondition(c);
    }
    EXPECT_EQ(api_.refs.back(), (RecordingApi::Ref{"release", 0x200, 3})) << "the reference goes with the source";
}

// A window that counts what reaches it.
class Host : public plat::Window {
public:
    // The window is destroyed here, while got and the override of handleMessage still exist. In
    // the base destructor, virtual calls would no longer reach this class.
    ~Host() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        // Keeps the posted messages of this range and skips ordinary window traffic, so that the
        // tests can count exactly. The marker 46999 used below lies just inside it.
        if (m.id >= 45000 && m.id < 47000) got.push_back(m);
        return Window::handleMessage(m);
    }
    std::vector<plat::Message> got;
};

TEST_F(DataSources, CallbackThreadSignalsBecomeOnePostedMessage) {
    Host host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect{0, 0, 50, 50}, plat::ws::Frameless));
    SetQuotationHostWnd(host.handle());
    api_.page = [](const test::SortRequest& r) { return makePage(r.titles, 3, 0); };
    CQuotationData data(&callback_);
    data.SetGrid(&grid_);
    CQuotationCondition c = request(0x300);
    data.ChangeCondition(c);
    const std::size_t asked = api_.sorts.size();

    // The first signal names no block of the list and must post nothing; the second includes 0x300
    // and posts one message. The join ends both signals before the messages are pumped, so the
    // marker posted later is sure to queue behind them.
    std::thread([&] {
        api_.push[3](std::vector<std::uint32_t>{0x999}, DATATYPE_SORT, PERIOD_NONE, 0, 0, 0, 0, 0);
        api_.push[3](std::vector<std::uint32_t>{0x777, 0x300}, DATATYPE_SORT, PERIOD_NONE, 0, 0, 0, 0, 0);
    }).join();
    ASSERT_TRUE(testkit::pumpUntil([&] { return !host.got.empty(); }));
    // A later message proves that nothing else was queued before it.
    plat::post(host.handle(), 46999);
    ASSERT_TRUE(testkit::pumpUntil([&] { return host.got.size() >= 2; }));
    ASSERT_EQ(host.got.size(), 2u);
    EXPECT_EQ(host.got[0].id, UM_QUOTATIONDATAPUSH);
    // The pointer is cast to IDataCallback* first because a base class can lie at another address
    // than the Recorder itself, and a reinterpret_cast does not adjust for that.
    EXPECT_EQ(host.got[0].wparam, reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(&callback_)));
    // The message carries the first block of the signal, 0x777, although it was 0x300 that matched
    // the list.
    EXPECT_EQ(host.got[0].lparam, 0x777);
    EXPECT_EQ(api_.sorts.size(), asked) << "nothing is fetched on the callback thread";

    // The view hands it back on the UI thread: a passive fetch and a push.
    data.push_Data({static_cast<std::uint32_t>(host.got[0].lparam)}, DATATYPE_SORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
    EXPECT_EQ(api_.sorts.size(), asked) << "the signal's block was not the list's";
    data.push_Data({0x300}, DATATYPE_SORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
    ASSERT_EQ(api_.sorts.size(), asked + 1);
    EXPECT_TRUE(api_.sorts.back().passive);
    EXPECT_EQ(callback_.pushes, 1);
    // The host window is a local, so its handle is withdrawn before it goes; later signals would
    // otherwise be posted to a window that no longer exists.
    SetQuotationHostWnd(0);
}

// A market's new trading day (the data service dropped its quotes) comes
// back as one pull whatever block the list shows; the list and the board
// then ask the server anew, and afterwards read what the service holds.
TEST_F(DataSources, ANewTradingDayFetchesTheListAndTheBoardAnew) {
    Host host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect{0, 0, 50, 50}, plat::ws::Frameless));
    SetQuotationHostWnd(host.handle());
    api_.page = [](const test::SortRequest& r) { return makePage(r.titles, 3, 0); };
    api_.fullSort = [](const test::SortRequest& r) { return makePage(r.titles, 48, 0); };
    CQuotationData list(&callback_);
    list.SetGrid(&grid_);
    CQuotationCondition c = request(0x300);
    list.ChangeCondition(c);
    CBoardData board(&callback_);

    // The first notice has another type and must be ignored. The second makes the list and the
    // board post a pull, which with the marker gives three messages.
    std::thread([&] {
        api_.notices(static_cast<eEventNoticeType_T>(200), 1, nullptr, std::string(), 0);
        api_.notices(NOTICE_MARKET_NEWDAY, 1, nullptr, std::string(), 0);
    }).join();
    plat::post(host.handle(), 46999);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !host.got.empty() && host.got.back().id == 46999; }));
    ASSERT_EQ(host.got.size(), 3u) << "one pull for each source";
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(host.got[i].id, UM_QUOTATIONDATAPULL);

    const std::size_t asked = api_.sorts.size();
    const std::vector<std::uint32_t> named{static_cast<std::uint32_t>(host.got[0].lparam)};
    list.pull_Data(named, DATATYPE_SORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
    list.pull_Data(named, DATATYPE_SORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
    // The first pull uses up the pending new day and fetches although it names no block of the
    // list. The second finds nothing pending and is skipped like a pull for a foreign block.
    ASSERT_EQ(api_.sorts.size(), asked + 1) << "a pull naming no block of the list's fetches once";
    EXPECT_FALSE(api_.sorts.back().passive) << "the list reads the old day's page";
    EXPECT_EQ(api_.sorts.back().block, 0x300u);
    board.pull_Data({static_cast<std::uint32_t>(host.got[1].lparam)}, DATATYPE_FULLSORT, PERIOD_NONE, 0, kOpenTime,
                    kOpenTime, 0, 0);
    ASSERT_EQ(api_.sorts.size(), asked + 2);
    // As with the list, the first pull after the notice asks the server. The next one, below, is
    // passive again, so the new day counts for one fetch per source.
    EXPECT_FALSE(api_.sorts.back().passive) << "the board reads the old day's rankings";
    board.pull_Data({1}, DATATYPE_FULLSORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
    EXPECT_TRUE(api_.sorts.back().passive);
    SetQuotationHostWnd(0);
}

TEST_F(DataSources, BoardFillsSixPagesOfEight) {
    // The vector gets its full size before the addresses are taken. Growing it later would move
    // the grids and leave the pointers in list dangling.
    std::vector<CGridCtrlEx> grids(6);
    std::vector<CGridCtrlEx*> list;
    for (auto& g : grids) {
        // These grids have no fixed row, so their keys run from 0 to 7, unlike the list's, which
        // start at 1.
        g.SetRowCount(8);
        list.push_back(&g);
    }
    // The answer is one flat run of 48 rows, eight for each grid in turn, with one block id per
    // grid in extra_ids. Ids start at 100, 200 and so on, so a row that lands in the wrong grid
    // shows.
    api_.fullSort = [](const test::SortRequest& r) {
        auto page = std::make_shared<stQuoteListFetchData>();
        for (int g = 0; g < 6; ++g) {
            auto part = makePage(r.titles, 8, 0, 100u * static_cast<std::uint32_t>(g + 1));
            page->rows.insert(page->rows.end(), part->rows.begin(), part->rows.end());
            page->extra_ids.push_back(0x158001u + static_cast<std::uint32_t>(g));
        }
        page->count = static_cast<std::uint32_t>(page->rows.size());
        return page;
    };
    CBoardData data(&callback_);
    data.SetGrid(list);
    CBoardCondition c;
    c.m_vecTitles = {{8, 0}, {33, 0}};
    c.m_nBlockID = kBoardDefaultBlock;
    data.ChangeCondition(c);
    // A new board counts as holding kBoardStartBlock, so the first request begins by releasing
    // that one, where a new list releases block 0.
    EXPECT_EQ(api_.refs.front(), (RecordingApi::Ref{"release", kBoardStartBlock, 9}));
    for (int g = 0; g < 6; ++g) {
        const CRange range = data.GetRange(&grids[static_cast<std::size_t>(g)]);
        EXPECT_EQ(range.first, 0);
        EXPECT_EQ(range.last, 7);
        // The third grid (g = 2) must show 307 in its last row: 100 * 3 + 7. Title 6 was not in
        // the condition, so the board adds the commodity id to its request as the list does.
        EXPECT_EQ(data.GetData(&grids[static_cast<std::size_t>(g)], 7, 6)->text, std::to_wstring(100 * (g + 1) + 7));
        EXPECT_EQ(data.GetBlock(&grids[static_cast<std::size_t>(g)]), 0x158001u + static_cast<std::uint32_t>(g));
    }
}

}  // namespace

namespace {

// A zero in a value cell reads "--"; the change keeps its "0.00".
TEST(NoValueText, ZeroNumbersButTheChange) {
    // Titles 90 and 91 keep their zeros. For the other titles the text must be a number equal to
    // zero, with however many decimals: "10.00" and "0.01" are values, and an empty text or a "--"
    // already there does not count as zero.
    const struct {
        int title;
        const wchar_t* text;
        bool none;
    } cases[] = {{36, L"0.00", true},  {37, L"0.000", true}, {97, L"0.00", true},  {90, L"0.00", false},
                 {91, L"0.00%", false}, {36, L"10.00", false}, {42, L"0", true},    {36, L"--", false},
                 {36, L"", false},      {36, L"0.01", false}};
    for (const auto& c : cases) EXPECT_EQ(qvquote::ShowsNoValue(c.title, c.text), c.none) << c.title << " " << plat::text::toUtf8(c.text);
}

}  // namespace
