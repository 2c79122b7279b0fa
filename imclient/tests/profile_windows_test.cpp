// The windows around users' profiles: find contact, contact information,
// my profile and the colour chooser, against a real XMPP server and the
// IM web routes of the local HTTP server; their values apart from the
// windows in tables.
#include <filesystem>
#include <fstream>

#include <purple.h>

#include "app/async_dialogs.h"
#include "app/qirvo_im_client_app.h"
#include "button_ex.h"
#include "combo_box.h"
#include "core/app_options.h"
#include "core/foundation.h"
#include "core/skin_texts.h"
#include "edit.h"
#include "http_server.h"
#include "im_web_routes.h"
#include "list_box.h"
#include "menu/menu.h"
#include "net/cookie_manager.h"
#include "net/file_transporter.h"
#include "net/web_request.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "purple/core_setup.h"
#include "purple/talvor_account.h"
#include "purple_session.h"
#include "push_buttons.h"
#include "skin_images.h"
#include "system/system.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/capture_window.h"
#include "ui/chat_rich_edit.h"
#include "ui/colour_dialog.h"
#include "ui/contact_dialogs.h"
#include "ui/contact_info_dialog.h"
#include "ui/controls/combo_box.h"
#include "ui/conversation_window.h"
#include "ui/dialogs.h"
#include "ui/find_contact_dialog.h"
#include "ui/follow_page.h"
#include "ui/font_toolbar.h"
#include "ui/history_window.h"
#include "ui/image.h"
#include "ui/main_window.h"
#include "ui/passport_login.h"
#include "ui/profile_dialog.h"
#include "ui/profile_values.h"
#include "ui/scroll_panel.h"
#include "ui_app.h"

namespace imtest {
namespace {

// ---- Values apart from the windows ---------------------------------------------------------

TEST(ProfileValues, ReplyValuesAreShownAsTheProfileWindowsShowThem) {
    // An empty value gets the same text as "2", so a reply that leaves the sex out still fills the
    // field with a readable word.
    const struct {
        const wchar_t* value;
        const wchar_t* sex;
    } sexes[] = {{L"0", L"女"}, {L"1", L"男"}, {L"2", L"保密"}, {L"", L"保密"}};
    for (const auto& c : sexes) EXPECT_EQ(SexText(c.value), c.sex) << plat::text::toUtf8(c.value);

    // Parts are not padded or checked: "1980-1-2" gives month "1" and day "2". Without hyphens the
    // year is still the first four characters, but the month stays empty and the day is the whole
    // text.
    const struct {
        const wchar_t *text, *year, *month, *day;
    } birthdays[] = {
        {L"1980-05-07", L"1980", L"05", L"07"},
        {L"19800507", L"1980", L"", L"19800507"},
        {L"", L"", L"", L""},
        {L"1980-1-2", L"1980", L"1", L"2"},
    };
    for (const auto& c : birthdays) {
        const BirthdayParts parts = SplitBirthday(c.text);
        EXPECT_EQ(parts.year, c.year) << plat::text::toUtf8(c.text);
        EXPECT_EQ(parts.month, c.month) << plat::text::toUtf8(c.text);
        EXPECT_EQ(parts.day, c.day) << plat::text::toUtf8(c.text);
    }

    // Two changes happen at once here: a bare line feed becomes the pair an edit control breaks
    // lines on, and an entity left in the text becomes its character.
    EXPECT_EQ(IntroFromReply(L"第一行\n第二行 &lt;3"), L"第一行\r\n第二行 <3");
    // The name is whatever follows the last slash. An address ending in a slash therefore has an
    // empty name, which is one of the cases in which the contact window downloads nothing.
    EXPECT_EQ(PortraitFileName(L"http://h/logo/al.png"), L"al.png");
    EXPECT_EQ(PortraitFileName(L"http://h/logo/"), L"");
    EXPECT_EQ(PortraitFileName(L"al.png"), L"al.png");
}

// The profile window must pick a list entry for values it did not write itself. The match is by
// beginning and not by number, so an unpadded "1" lands on "10", not on "01";
// MyProfileLoadsSavesAndUploadsThePicture depends on the same rule for its birthday.
TEST(ProfileValues, EntriesAreChosenByTheirBeginning) {
    std::vector<std::wstring> months, days;
    wchar_t two[8];
    for (int i = 1; i <= 31; ++i) {
        // The precision pads with a zero, giving "01" to "31". Thus the entry for a number n lies
        // at index n - 1, and one loop fills both lists because the months are the first twelve of
        // the days.
        std::swprintf(two, 8, L"%.2d", i);
        if (i <= 12) months.push_back(two);
        days.push_back(two);
    }
    // Index 0 has two meanings: a match on the first entry, and the fallback when nothing matches.
    // In the days, "2" passes over "01" to "19" at indices 0 to 18 and stops at "20", index 19.
    // "02" does not begin with 2.
    const struct {
        const wchar_t* text;
        const std::vector<std::wstring>* entries;
        int index;
    } cases[] = {
        {L"05", &months, 4}, {L"5", &months, 0},  // no month begins with 5
        {L"1", &months, 9},                       // "10", the first beginning with 1
        {L"2", &days, 19},                        // "20"
        {L"", &days, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstEntryBeginningWith(*c.entries, c.text), c.index) << plat::text::toUtf8(c.text);
    // An empty list also yields 0, so a caller has to check that the list has entries before it
    // uses the index.
    EXPECT_EQ(FirstEntryBeginningWith({}, L"x"), 0);

    // The numbers sent to the service skip 2: the third entry is saved as 3. SelectionOfSexValue
    // goes the other way, so 3 comes back as entry 2, while 2 belongs to no entry and gives -1.
    const int selections[][2] = {{0, 0}, {1, 1}, {2, 3}};
    for (const auto& s : selections) EXPECT_EQ(SexNumberOfSelection(s[0]), s[1]);
    EXPECT_EQ(SelectionOfSexValue(L"3"), 2);
    EXPECT_EQ(SelectionOfSexValue(L"2"), -1) << "an unknown value leaves the choice";
    // The mobile number is optional, so empty text passes; a hyphen is enough to refuse a number.
    EXPECT_TRUE(IsValidMobileText(L""));
    EXPECT_TRUE(IsValidMobileText(L"13800138000"));
    EXPECT_FALSE(IsValidMobileText(L"138-0013"));
}

// Countries map to province names, and provinces map to city names by the province's name alone.
// The table is read from XML, and a file that cannot be read gives an empty table instead of an
// error.
TEST(ProfileValues, TheLocationTableKeepsTheFirstOfARepeatedName) {
    TempFolder folder;
    // The element name "provice" is spelled as the loader reads it, so it has to stay like this.
    // The second 中国 brings 上海, which must not show up below: the first entry of a repeated country
    // wins whole and the two are not merged.
    folder.write("country.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><c>"
                 "<country name=\"中国\"><provice name=\"广东\"><zone name=\"深圳\"/><zone name=\"广州\"/></provice>"
                 "<provice name=\"北京\"/></country>"
                 "<country name=\"中国\"><provice name=\"上海\"/></country>"
                 "<country name=\"美国\"><provice name=\"纽约\"><zone name=\"纽约\"/></provice></country></c>");
    folder.write("broken.xml", "<c><country name=");
    const CountryTable table = LoadCountryTable(folder.path(), L"country.xml");
    ASSERT_EQ(table.countries.size(), 2u);
    EXPECT_EQ(table.countries.at(L"中国"), (std::vector<std::wstring>{L"广东", L"北京"}));
    EXPECT_EQ(table.provinces.at(L"广东"), (std::vector<std::wstring>{L"深圳", L"广州"}));
    // A province without cities still needs its own entry with an empty list; at() would throw if
    // the loader had left it out.
    EXPECT_TRUE(table.provinces.at(L"北京").empty());
    for (const wchar_t* file : {L"broken.xml", L"missing.xml", L""})
        EXPECT_TRUE(LoadCountryTable(folder.path(), file).countries.empty()) << plat::text::toUtf8(file);

    // The installed table is readable and has the provinces of China.
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    // Checked before use, because building a path from a null pointer is undefined. The variable
    // has to name the folder that holds the installed pixmaps.
    ASSERT_NE(bin, nullptr);
    const CountryTable installed = LoadCountryTable(std::filesystem::path(bin) / "pixmaps", L"country.xml");
    ASSERT_TRUE(installed.countries.count(L"中国"));
    EXPECT_GT(installed.countries.at(L"中国").size(), 10u);
}

TEST(ProfileValues, PortraitPicturesAreCheckedAndCopiedAsFreshJpegFiles) {
    imtest::uiApp();
    TempFolder folder;
    // The limit is 50 * 1024 = 51200 bytes inclusive, and an empty file counts as a wrong size.
    // The files hold only the letter x and two still pass, so this check looks at size and
    // extension, in either case, and not at the content. Content is tested later, when the copy is
    // made.
    const struct {
        const char* name;
        std::size_t size;
        PortraitCheck check;
    } cases[] = {
        {"exact.png", 51200, PortraitCheck::kOk},  {"big.jpg", 51201, PortraitCheck::kWrongSize},
        {"empty.gif", 0, PortraitCheck::kWrongSize}, {"upper.JPEG", 10, PortraitCheck::kOk},
        {"note.txt", 10, PortraitCheck::kWrongType},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckPortraitFile(folder.write(c.name, std::string(c.size, 'x'))), c.check) << c.name;
    EXPECT_EQ(CheckPortraitFile(folder.path() / "missing.png"), PortraitCheck::kMissing);
    EXPECT_EQ(CheckPortraitFile(folder.path()), PortraitCheck::kMissing) << "a folder";

    plat::Image picture(12, 8);
    picture.fill(plat::rgb(200, 30, 30), 128);  // half transparent: drawn on white
    ASSERT_TRUE(picture.save(folder.path() / "face.png"));
    std::tm at{};
    // mktime takes these fields as local time, and the copy is named after the hour, minute and
    // second: 9:05:07 becomes "090507.jpg".
    at.tm_year = 126, at.tm_mon = 11, at.tm_mday = 14, at.tm_hour = 9, at.tm_min = 5, at.tm_sec = 7;
    const std::time_t when = std::mktime(&at);
    const auto copies = folder.path() / "copies";
    const auto first = MakePortraitJpegCopy(folder.path() / "face.png", copies, when);
    EXPECT_EQ(first.filename(), "090507.jpg");
    // The same moment is passed again on purpose, so the second copy would get the first one's
    // name. It has to come out under another name, and not fail.
    const auto second = MakePortraitJpegCopy(folder.path() / "face.png", copies, when);
    EXPECT_FALSE(second.empty());
    EXPECT_NE(second, first) << "an existing copy is never overwritten";
    const plat::Image copy = plat::Image::load(first);
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(copy.size(), (plat::Size{12, 8}));
    // The lowest byte of a colour is red, the next one green. Alpha 128 is about 0.502, so red is
    // 200 * 0.502 + 255 * 0.498, about 227, and green is 30 * 0.502 + 255 * 0.498, about 142. The
    // tolerance of 12 leaves room for JPEG losses.
    const plat::Color c = copy.pixelColor(5, 4);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 227, 12) << "red over white";
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 142, 12);
    // A file with a permitted extension that does not decode gives an empty path, which callers
    // have to test before they use the copy.
    EXPECT_TRUE(MakePortraitJpegCopy(folder.write("bad.png", "not a picture"), copies, when).empty());
}

TEST(ProfileValues, SearchRepliesAndSaveQueries) {
    // The reply counts as a hit only when it holds a user id other than -1. A user element without
    // an id, broken XML and an empty body all mean that there is no such account.
    const struct {
        const char* body;
        bool found;
    } replies[] = {
        {"<user><userid>12</userid></user>", true},
        {"<user><userid>-1</userid></user>", false},
        {"<user><name>x</name></user>", false},
        {"not xml <", false},
        {"", false},
    };
    for (const auto& r : replies) EXPECT_EQ(SearchReplyFindsAccount(plat::text::fromUtf8(r.body)), r.found) << r.body;

    ProfileSaveValues v;
    v.truename = L"王 五";
    v.sex = 3;
    v.birthday = L"1980-05-07";
    v.intro = L"a&b=c\n#";
    // Values are percent-encoded as UTF-8 bytes, with a blank as %20 and not as a plus sign.
    // Without this the "&" and "=" in the introduction would start new parameters and "#" would
    // cut the address short. Fields left empty are still sent, with an empty value.
    EXPECT_EQ(ProfileSavePathAndQuery(v),
              "/rest/modifyinfoim.aspx?truename=%E7%8E%8B%20%E4%BA%94&sex=3&birthday=1980-05-07&country=&zone=&city="
              "&mobile=&email=&intro=a%26b%3Dc%0A%23");
}

// ---- The windows -------------------------------------------------------------------------

plat::Image portraitPng() {
    plat::Image picture(40, 40);
    picture.fill(plat::rgb(60, 140, 220));
    return picture;
}

// Each window test runs against its own XMPP server with the accounts alice and bob and its own
// HTTP server. The program under test keeps its options, cookies, login, skin images and message
// box answers in process-wide objects, so SetUp points these at the two servers and TearDown
// empties them again. A test that changes any other global has to restore it itself.
class ProfileWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiApp();
        // Installed before any window exists, so a message box raised on the way is recorded and
        // answered and does not wait for a user.
        answerAll();
        server_ = std::make_unique<testkit::ProsodyServer>();
        server_->addUser("alice", "alice-cookie");
        server_->addUser("bob", "bob-cookie");
        // A failed assertion in SetUp skips the test body but still runs TearDown, which is why
        // TearDown has to cope with a window that was never made.
        ASSERT_TRUE(server_->start()) << server_->log();
        routes_.install(http_);
        ASSERT_TRUE(http_.start());
        CAppOptionTable* options = GetAppOptionTable();
        ClearAppOptions(options);
        // The ports are known only once the servers run, so the options are filled in after both
        // starts. The options have to be in place before signOn() makes the window.
        const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(http_.port());
        options->entries[L"AccountDomain"] = L"localhost";
        options->entries[L"AccountResource"] = L"talvor";
        options->entries[L"Port"] = std::to_wstring(server_->port());
        for (const wchar_t* id : {L"UserDataServer", L"ProfileServer", L"LogoUploadServer"}) options->entries[id] = base;
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        ASSERT_NE(bin, nullptr);
        ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
        const std::filesystem::path pixmaps = plat::sys::programFolder() / "pixmaps";
        std::error_code ec;
        // The windows also look beside the program for their pictures. Files already there are
        // kept, and the error code stops a failed copy from throwing out of SetUp.
        std::filesystem::copy(std::filesystem::path(bin) / "pixmaps", pixmaps,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
        SetDebugLineSink([](const std::string&) {});
        // Every test starts without sign-in cookies. Several tests rely on this to show which
        // actions are refused until SetCookies() has been called.
        GetCookieManager().SetCookieLine("");
    }
    void TearDown() override {
        // A test may have left another answer installed, such as No; boxes raised while the window
        // goes down are answered OK again.
        answerAll();
        // The order matters: the window goes first, as it can still start requests; then the web
        // requests and file transfers are shut down; the servers they talk to are stopped last.
        if (window_) window_->destroy();
        window_.reset();
        GetWebRequestFactory().Shutdown();
        utils::CFileTransporterImpl::Instance().Shutdown();
        SetMainWindowServices(nullptr);
        SetDebugLineSink(nullptr);
        CTalvorAccount::Instance().SetLoginInfo(L"", L"");
        GetCookieManager().SetCookieLine("");
        FreeAppOptionTable(GetAppOptionTable());
        ui::ReleaseSkinImageTable();
        http_.stop();
        server_.reset();
    }
    // Message boxes are answered OK (or `answer`) and recorded "caption|text".
    void answerAll(int answer = plat::IDOK) {
        // The answer is copied into the handler, so a later answerAll() changes only the boxes
        // that come after it. It does not empty boxes_; tests clear that list themselves before
        // they compare it as a whole.
        plat::setMessageBoxAnswerer([this, answer](const plat::MessageBoxInfo& box) {
            boxes_.push_back(box.caption + L"|" + box.text);
            return answer;
        });
    }
    void signOn(bool standalone = false) {
        // The login and the core folder are set before Create(), since creating the window starts
        // the sign-on. The folder lies in the test's temporary folder, so nothing is carried over
        // from one test to the next. State() only changes while messages are pumped, hence the
        // wait.
        CTalvorAccount::Instance().SetLoginInfo(L"alice", L"alice-cookie");
        window_ = std::make_unique<CQirvoIMClientDlg>(std::vector<std::string>{"0", "0", "0"}, standalone);
        window_->coreFolder = folder_.path() / "purple";
        ASSERT_TRUE(window_->Create());
        ASSERT_TRUE(pumpUntil([&] { return window_->State() == CQirvoIMClientDlg::kSignedOn; }))
            << plat::text::toUtf8(window_->StatusLine());
    }
    // Returns copies of the requests logged so far whose path matches exactly, in order of
    // arrival. The log grows while the client works, so tests call this again inside pumpUntil()
    // to wait for a count, and keep a result when they want it to stand still.
    std::vector<testkit::ImWebRequest> requestsTo(const std::string& path) const {
        std::vector<testkit::ImWebRequest> out;
        for (auto& r : routes_.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    static std::vector<std::wstring> rows(const plat::ListView& list) {
        std::vector<std::wstring> out;
        for (int i = 0; i < list.itemCount(); ++i) out.push_back(list.itemText(i, 0));
        return out;
    }

    // Declared first and therefore destroyed last, after the servers and the window that may still
    // have files in it.
    TempFolder folder_;
    std::unique_ptr<testkit::ProsodyServer> server_;
    testkit::HttpServer http_;
    testkit::ImWebRoutes routes_;
    std::unique_ptr<CQirvoIMClientDlg> window_;
    std::vector<std::wstring> boxes_;
};

TEST_F(ProfileWindowsTest, FindContactSearchesAndLeadsToAddingOrInformation) {
    signOn();
    routes_.addAccount("bob");
    // An account name with "&" and a blank tells whether the search key is encoded: sent raw, it
    // would reach the server as just "a".
    routes_.addAccount("a&b c");
    window_->ShowFindContact();
    CSearchBuddyDlg* find = window_->FindContactWindow();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    EXPECT_FALSE(find->ResultPageShown());

    // Blanks only: asked for a condition, nothing searched.
    find->accountEdit->SetText(L"   ");
    // The account is trimmed before it is checked, so three blanks count as no condition; the
    // window stays on its first page.
    find->OnSearch();
    EXPECT_EQ(boxes_, (std::vector<std::wstring>{L"提示|请输入查询条件!"}));
    EXPECT_FALSE(find->ResultPageShown());

    const struct {
        const wchar_t* typed;
        const char* key;  // as the server read it
        const wchar_t* status;
        std::vector<std::wstring> rows;
    } searches[] = {
        {L"  bob ", "bob", L"以下是您要查找的联系人:", {L"bob"}},
        {L"nobody", "nobody", L"您查找的帐号不存在。", {}},
        {L"a&b c", "a&b c", L"以下是您要查找的联系人:", {L"a&b c"}},
    };
    for (const auto& s : searches) {
        // Each round has to start from the search page. In the first round the window is already
        // there, and going back does nothing visible.
        find->OnBack();
        EXPECT_FALSE(find->ResultPageShown());
        // The request log is never emptied, so each search is measured against the count just
        // before it: exactly one more request.
        const std::size_t before = requestsTo(testkit::ImWebRoutes::kUserList).size();
        find->accountEdit->SetText(s.typed);
        find->OnSearch();
        EXPECT_TRUE(find->ResultPageShown());
        // The result page shows at once, but the answer arrives later through the message loop;
        // the status line tells when it has been read.
        ASSERT_TRUE(pumpUntil([&] { return find->resultStatus->text == s.status; })) << s.key;
        EXPECT_EQ(rows(find->list), s.rows) << s.key;
        const auto seen = requestsTo(testkit::ImWebRoutes::kUserList);
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().query.at("key"), s.key);
        EXPECT_TRUE(seen.back().cookie.empty());
    }
    // A "bob" result selected leads on.
    find->OnBack();
    find->accountEdit->SetText(L"bob");
    find->OnSearch();
    ASSERT_TRUE(pumpUntil([&] { return find->list.itemCount() == 1; }));
    // Nothing was clicked: the result is selected by itself, which is what lets the add and
    // information buttons work straight after a search.
    EXPECT_EQ(find->GetSelectedAccount(), L"bob");
    EXPECT_EQ(window_->GetFindContactText(), L"bob");
    find->OnAddSelected();
    ASSERT_NE(window_->AddBuddyWindow(), nullptr);
    // The search gives a bare account name; the window for adding completes it with the
    // AccountDomain option, so bob becomes bob@localhost.
    EXPECT_EQ(window_->AddBuddyWindow()->BuddyJid(), L"bob@localhost");
    find->OnShowProperty();
    EXPECT_NE(window_->ContactInfoWindow(L"bob"), nullptr);

    // Rows of the directory search: the last first and selected.
    window_->ShowSearchRows({L"carol@localhost", L"alice@localhost"});
    // The rows are handed over as full addresses and shown without the server part. Each goes in
    // above the one before it, so carol, alice is listed as alice, carol with alice selected.
    EXPECT_EQ(rows(find->list), (std::vector<std::wstring>{L"alice", L"carol"}));
    EXPECT_EQ(find->GetSelectedAccount(), L"alice");
    // Oneself is never added, typed with or without the server.
    boxes_.clear();
    find->OnAddSelected();
    window_->ShowSearchRows({L"alice@localhost"});
    find->OnAddSelected();
    EXPECT_EQ(boxes_, (std::vector<std::wstring>(2, L"错误|不能添加自己为好友!")));
    // Nothing selected.
    find->list.deleteAllItems();
    // With the list empty there is no selection, and both actions have to stop at a warning
    // instead of using an empty account name.
    boxes_.clear();
    find->OnAddSelected();
    find->OnShowProperty();
    EXPECT_EQ(boxes_, (std::vector<std::wstring>(2, L"警告|请选择一个好友.")));

    find->OnBack();
    find->accountEdit->SetText(L"bob");
    const plat::Image shot = find->grab();
    shot.save(IMCLIENT_SHOT_DIR "imclient_find_contact.png");

    // Closed, the window is made again at the next opening.
    find->endDialog(plat::IDCANCEL);
    // The old object can still be asked here, though it is hidden. After the next
    // ShowFindContact() the pointer must be fetched again; the empty account field shows that a
    // new window was made, since "bob" had been typed into the old one.
    EXPECT_FALSE(find->isVisible());
    window_->ShowFindContact();
    ASSERT_NE(window_->FindContactWindow(), nullptr);
    EXPECT_TRUE(window_->FindContactWindow()->isVisible());
    EXPECT_EQ(window_->FindContactWindow()->accountEdit->GetText(), L"");
}

TEST_F(ProfileWindowsTest, ContactInformationShowsTheDocumentAndThePortrait) {
    signOn();
    routes_.addFile("logo/bob.png", portraitPng().encodePng());
    const std::string files = "http://127.0.0.1:" + std::to_string(http_.port()) + testkit::ImWebRoutes::kFiles;
    // The introduction is escaped twice, as the service delivers it. Reading the XML turns
    // &amp;lt; into &lt;, and IntroFromReply then turns that into "<", so the field ends up with
    // <b>.
    routes_.addUserData("bob", "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><truename>鲍勃</truename>"
                               "<userid>7</userid><email>bob@example.org</email><mobile>13800138000</mobile>"
                               "<sex>1</sex><birthday>1980-05-07</birthday><country>中国</country><zone>广东</zone>"
                               "<city>深圳</city><intro>第一行\n第二行 &amp;lt;b&amp;gt;</intro><logourl>" +
                                   files + "/logo/bob.png</logourl></user>");
    EXPECT_EQ(window_->ShowContactInfo(L"bob"), 1);
    CViewBuddyInfoDlg* info = window_->ContactInfoWindow(L"bob");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    // The real name is the sign that the reply has arrived: the fields below are compared without
    // waiting any further.
    ASSERT_TRUE(pumpUntil([&] { return info->realName->GetText() == L"鲍勃"; }));
    const struct {
        ui::CTalvorEdit* edit;
        const wchar_t* text;
    } fields[] = {
        {info->accountName, L"bob"}, {info->sex, L"男"},         {info->year, L"1980"},
        {info->month, L"05"},        {info->day, L"07"},         {info->country, L"中国"},
        {info->province, L"广东"},   {info->city, L"深圳"},      {info->tel, L"13800138000"},
        {info->mail, L"bob@example.org"}, {info->description, L"第一行\n第二行 <b>"},  // the edit's own line break
    };
    for (const auto& f : fields) EXPECT_EQ(f.edit->GetText(), f.text);
    // Bob is no buddy: the portrait comes through the program-wide signal.
    ASSERT_TRUE(pumpUntil([&] { return info->HasPortrait(); }));
    EXPECT_EQ(info->Jid(), "bob@localhost");
    const auto asked = requestsTo(testkit::ImWebRoutes::kUserData);
    // The count is taken before anything else asks for user data; the steps below rely on it
    // growing by one with each call of ShowContactInfo, to two and then to three.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query.at("type"), "1");

    // Asking again reuses the window and asks the server again.
    EXPECT_EQ(window_->ShowContactInfo(L"bob"), 1);
    EXPECT_EQ(window_->ContactInfoWindow(L"bob"), info);
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(testkit::ImWebRoutes::kUserData).size() == 2; }));

    // An unknown user's window opens with empty fields; the document's
    // absence changes nothing.
    EXPECT_EQ(window_->ShowContactInfo(L"nobody"), 1);
    CViewBuddyInfoDlg* other = window_->ContactInfoWindow(L"nobody");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, info);
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(testkit::ImWebRoutes::kUserData).size() == 3; }));
    EXPECT_EQ(other->realName->GetText(), L"");
    // A reply that is no document sets only the account.
    other->OnUserInfoReply(L"<user><truename>");
    // OnUserInfoReply is called directly with a cut-off document, so no server is involved. The
    // account name is known without the reply and is set anyway, while the other fields stay as
    // they were.
    EXPECT_EQ(other->accountName->GetText(), L"nobody");
    EXPECT_EQ(other->realName->GetText(), L"");
    // A portrait name that is not one plain file name is not downloaded.
    other->DownloadPortrait(plat::text::fromUtf8(files) + L"/logo/");
    // The two refused addresses fail in different ways: the one ending in a slash has an empty
    // file name, and ".." would lead out of the folder the portraits are kept in.
    other->DownloadPortrait(L"..");
    EXPECT_FALSE(other->HasPortrait());

    const plat::Image shot = info->grab();
    shot.save(IMCLIENT_SHOT_DIR "imclient_contact_info.png");
    // Closing only hides; without a connection nothing opens.
    info->endDialog(plat::IDOK);
    // Unlike the find contact window, this one is kept per account: after closing, the same object
    // is still found under the name, so pointers to it stay usable.
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(window_->ContactInfoWindow(L"bob"), info);
}

TEST_F(ProfileWindowsTest, MyProfileLoadsSavesAndUploadsThePicture) {
    signOn();
    routes_.addUserData("alice", "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><truename>爱丽丝</truename>"
                                 "<email>alice@example.org</email><mobile>13900139000</mobile><sex>3</sex>"
                                 "<birthday>1980-1-2</birthday><country>中国</country><zone>广东</zone>"
                                 "<city>深圳</city><intro>第一行\n第二行</intro></user>");
    window_->OnMenuCommand(4151);
    CModifyUserInfoDlg* profile = window_->ProfileWindow();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->UserName(), L"alice");
    // The reply can only be handled while messages are pumped, so right after opening the buttons
    // must still be off. Saving before that would send empty fields over the stored profile.
    EXPECT_FALSE(profile->okButton->IsEnabled()) << "until the profile arrives";
    ASSERT_TRUE(pumpUntil([&] { return profile->okButton->IsEnabled() != 0; }));
    EXPECT_TRUE(profile->cancelButton->IsEnabled());
    EXPECT_TRUE(profile->modifyHeadButton->IsEnabled());
    EXPECT_FALSE(profile->applyButton->IsEnabled());
    // The service sent 1980-1-2, but the lists hold padded numbers and are searched by beginning:
    // "1" picks "10" and "2" picks "20". Sex 3 is the third entry, 保密. The saved birthday further
    // down follows from these choices.
    const struct {
        ui::CTalvorComboBox* combo;
        const wchar_t* text;
    } choices[] = {
        {profile->sex, L"保密"},   {profile->year, L"1980"},     {profile->month, L"10"}, {profile->day, L"20"},
        {profile->country, L"中国"}, {profile->province, L"广东"}, {profile->city, L"深圳"},
    };
    for (const auto& c : choices) EXPECT_EQ(c.combo->text(c.combo->curSel()), c.text);
    EXPECT_EQ(profile->accountName->GetText(), L"alice");
    EXPECT_EQ(profile->mail->GetText(), L"alice@example.org");
    EXPECT_EQ(profile->description->GetText(), L"第一行\n第二行") << "two lines";

    const plat::Image shot = profile->grab();
    shot.save(IMCLIENT_SHOT_DIR "imclient_profile.png");

    // Another country refills the provinces and cities.
    profile->country->choose(profile->country->findStringExact(L"美国"));
    // The provinces belong to the country and the cities to the province, so one choice refills
    // every list below it and takes the first entry. To get back to the old place the order has to
    // be country, province, city; any other order would be overwritten.
    EXPECT_TRUE(profile->applyButton->IsEnabled());
    EXPECT_EQ(profile->province->windowText(), profile->province->text(0));
    EXPECT_GT(profile->city->count(), 0);
    profile->country->choose(profile->country->findStringExact(L"中国"));
    profile->province->choose(profile->province->findStringExact(L"广东"));
    profile->city->choose(profile->city->findStringExact(L"深圳"));

    // Without the sign-in cookie nothing is sent.
    profile->description->SetText(L"价值 & 成长\r\n#2");
    // SaveUserInfo returns 0 when the sign-in cookie is missing, -1 when a field is refused and 1
    // when the save was sent. The mobile number is still the valid one from the service here, so
    // only the cookie can be the cause.
    EXPECT_EQ(profile->SaveUserInfo(), 0);
    EXPECT_EQ(boxes_.back(), L"错误|身份验证失败, 请退出重新登录!");
    // A mobile number with other characters is refused.
    GetCookieManager().SetCookies("state-1", "snap-1");
    profile->tel->SetText(L"139-001");
    EXPECT_EQ(profile->SaveUserInfo(), -1);
    EXPECT_EQ(boxes_.back(), L"提示|请输入有效的移动电话!");
    EXPECT_TRUE(requestsTo(testkit::ImWebRoutes::kModifyInfo).empty());

    profile->tel->SetText(L"13900139001");
    // Apply saves and keeps the window open; its button goes off at once, before the server has
    // answered, because there is nothing left to save.
    profile->OnApply();
    EXPECT_FALSE(profile->applyButton->IsEnabled());
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(testkit::ImWebRoutes::kModifyInfo).size() == 1; }));
    const testkit::ImWebRequest saved = requestsTo(testkit::ImWebRoutes::kModifyInfo)[0];
    // The saved query carries the province under "zone". The birthday is 1980-10-20 from the
    // entries chosen above, and the line break typed as carriage return and line feed is sent as a
    // line feed alone.
    const std::map<std::string, std::string> expected = {
        {"truename", "爱丽丝"}, {"sex", "3"},        {"birthday", "1980-10-20"},     {"country", "中国"},
        {"zone", "广东"},       {"city", "深圳"},    {"mobile", "13900139001"},      {"email", "alice@example.org"},
        {"intro", "价值 & 成长\n#2"},
    };
    EXPECT_EQ(saved.query, expected);
    EXPECT_EQ(saved.cookie, "LoginStateCookie=state-1; SnapCookie=snap-1;");

    // A new picture: checked, copied as JPEG into the given folder, shown,
    // uploaded with the next save and then removed.
    profile->copyFolder = folder_.path() / "copies";
    // The folder for the copy was set just above, so the JPEG lands in the test's own folder. The
    // three files that follow fail on size, type and existence in that order, one message each,
    // and leave no picture pending.
    boxes_.clear();
    profile->OnPictureChosen(folder_.write("big.png", std::string(51201, 'x')));
    profile->OnPictureChosen(folder_.write("face.txt", "x"));
    profile->OnPictureChosen(folder_.path() / "gone.png");
    EXPECT_EQ(boxes_, (std::vector<std::wstring>{L"错误|选择的头像大小不能小于0K或超过50K, \n请重新选择!",
                                                 L"提示|您所选择的头像图片类型不支持,请重新选择!",
                                                 L"错误|gone.png找不到文件.\n请检查所给的文件名是否正确."}));
    EXPECT_TRUE(profile->PendingPicture().empty());
    ASSERT_TRUE(portraitPng().save(folder_.path() / "face.png"));
    profile->OnPictureChosen(folder_.path() / "face.png");
    // The path is kept because PendingPicture() becomes empty once the upload is done, and the
    // copy's name is still needed to check the upload and the removal.
    const std::filesystem::path copy = profile->PendingPicture();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.parent_path(), folder_.path() / "copies");
    EXPECT_EQ(copy.extension(), ".jpg");
    EXPECT_TRUE(profile->applyButton->IsEnabled());
    EXPECT_EQ(profile->SaveUserInfo(), 1);
    // The pending picture is cleared only after the upload, so this wait also ensures that the
    // upload is in the log and that the copy is already deleted.
    ASSERT_TRUE(pumpUntil([&] { return profile->PendingPicture().empty(); }));
    const auto uploads = requestsTo(testkit::ImWebRoutes::kLogoUpload);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].fileNames.at("file"), copy.filename().string());
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy goes after the upload";
    EXPECT_FALSE(GetAccountIconFile().empty()) << "the account's own picture is the new one";

    // Cancel with changes asks; No sends nothing and closes.
    profile->realName->SetText(L"别名");
    // The apply button is switched on by hand to put the window into the changed state in which
    // Cancel asks. In the next test Cancel follows a finished Apply, and there it closes without a
    // question.
    profile->applyButton->SetEnabled(true);
    answerAll(plat::IDNO);
    profile->OnCancelButton();
    EXPECT_EQ(boxes_.back(), L"提示|您已经对资料做了修改, 是否保存?");
    EXPECT_FALSE(profile->isVisible());
    // The second save may still be on its way to the server.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(testkit::ImWebRoutes::kModifyInfo).size() >= 2; }));

    // A hidden profile window is made again and asks again.
    window_->OnMenuCommand(4151);
    EXPECT_NE(window_->ProfileWindow(), nullptr);
    EXPECT_TRUE(window_->ProfileWindow()->isVisible());
    // One request came from the first opening and one from this one: the reopened window reads the
    // profile again instead of reusing the old values.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(testkit::ImWebRoutes::kUserData).size() == 2; }));
    // Sent after the cancel, a third save would have reached the server
    // before this later request.
    EXPECT_EQ(requestsTo(testkit::ImWebRoutes::kModifyInfo).size(), 2u) << "only the two saves";
}

// The service keeps the data of each of its accounts, as the demo's does
// for its users: 我的资料 of an account given no document of its own opens
// with the account's data, and shows what the user saved the next time.
TEST_F(ProfileWindowsTest, MyProfileOfAnAccountOpensFromTheServiceAndKeepsWhatWasSaved) {
    // The account is made known without a document, so the data shown has to come from what the
    // service keeps for each account.
    routes_.addAccount("alice");
    signOn();
    window_->OnMenuCommand(4151);
    CModifyUserInfoDlg* profile = window_->ProfileWindow();
    ASSERT_NE(profile, nullptr);
    // The wait also ends on a message box, so a failed load shows up at once in the next check,
    // with its text, and not as a bare timeout.
    ASSERT_TRUE(pumpUntil([&] { return profile->okButton->IsEnabled() != 0 || !boxes_.empty(); }));
    EXPECT_EQ(boxes_, std::vector<std::wstring>{});
    EXPECT_TRUE(profile->isVisible());
    EXPECT_EQ(profile->accountName->GetText(), L"alice");

    // Without these cookies the save would be refused with a message box, and the check for no
    // boxes at the end would fail.
    GetCookieManager().SetCookies("state-alice", "snap-alice");
    profile->realName->SetText(L"爱丽丝");
    profile->mail->SetText(L"alice@example.org");
    profile->OnApply();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(testkit::ImWebRoutes::kModifyInfo).size() == 1; }));
    profile->OnCancelButton();
    EXPECT_FALSE(profile->isVisible());

    window_->OnMenuCommand(4151);
    profile = window_->ProfileWindow();
    ASSERT_NE(profile, nullptr);
    // This is a new window that asks the service again; the name can only appear here if the save
    // was stored there and sent back.
    ASSERT_TRUE(pumpUntil([&] { return profile->realName->GetText() == L"爱丽丝"; }))
        << plat::text::toUtf8(profile->realName->GetText());
    EXPECT_EQ(profile->mail->GetText(), L"alice@example.org");
    EXPECT_EQ(boxes_, std::vector<std::wstring>{});
}

TEST_F(ProfileWindowsTest, AProfileThatCannotBeReadIsReportedAndTheWindowCloses) {
    signOn();
    window_->ShowMyProfile(L"nobody");  // the service answers 404
    CModifyUserInfoDlg* profile = window_->ProfileWindow();
    ASSERT_NE(profile, nullptr);
    // The window is open before the reply comes, so the failure shows itself as a message box
    // first; the window is closed and its buttons stay off.
    ASSERT_TRUE(pumpUntil([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_[0], L"错误|社区同步资料失败，请重新再试!");
    EXPECT_FALSE(profile->isVisible());
    EXPECT_FALSE(profile->okButton->IsEnabled());
}

TEST_F(ProfileWindowsTest, StatusMenuHistoryAndInformationFromTheMainWindow) {
    signOn();
    // The status button's menu lists the presence choices; choosing one
    // applies it and its icon.
    plat::ComboBox& selector = window_->StatusSelector();
    // The choices are filled in through the message loop after the sign-on, so the selector may
    // still be short when signOn() returns.
    ASSERT_TRUE(pumpUntil([&] { return selector.count() >= 2; }));
    ::menu::CTalvorMenu menu;
    menu.Create(window_.get());
    window_->BuildStatusMenu(menu);
    const auto& items = menu.RootPanel()->items;
    ASSERT_EQ(static_cast<int>(items.size()), selector.count());
    // The position of "away" is looked up by its text, since the menu command is worked out from
    // it: 4100 plus the index in the selector. Menu and selector must therefore keep the same
    // order.
    int away = -1;
    for (int i = 0; i < selector.count(); ++i) {
        EXPECT_EQ(items[i]->text, selector.text(i));
        EXPECT_EQ(items[i]->command, 4100 + i);
        EXPECT_TRUE(items[i]->icon.HasImage()) << i;
        if (selector.text(i) == L"离开") away = i;
    }
    ASSERT_GE(away, 0);
    window_->OnMenuCommand(4100 + away);
    const plat::Image* awayIcon = ui::FindSkinImage(L"IconStatusAway");
    ASSERT_NE(awayIcon, nullptr);
    // One pixel stands for the whole icon here. The wait after this one looks past the window at
    // libpurple's own account status, which is changed separately.
    ASSERT_TRUE(pumpUntil([&] {
        const ui::CTalvorPictureBox* icon = window_->StatusIcon();
        return icon->picture && icon->picture->pixel(5, 5) == awayIcon->pixel(5, 5);
    }));
    EXPECT_TRUE(pumpUntil([&] {
        return purple_status_is_available(purple_account_get_active_status(GetCurrentAccount())) == FALSE;
    }));

    // A buddy's menu: "查看资料" opens the information window, "查看聊天记录"
    // the history of that person.
    AddBuddyToGroup("我的好友", "bob@localhost", "", "");
    ASSERT_TRUE(pumpUntil([&] { return FindBuddy("bob@localhost") != nullptr; }));
    // The buddy turns up in libpurple's list before its row exists in the tree, so both are waited
    // for. The row is looked up anew for each command instead of being kept.
    ASSERT_TRUE(pumpUntil([&] { return window_->ItemOf(reinterpret_cast<PurpleBlistNode*>(FindBuddy("bob@localhost"))) != 0; }));
    window_->OnContactCommand(window_->ItemOf(reinterpret_cast<PurpleBlistNode*>(FindBuddy("bob@localhost"))), 2005);
    EXPECT_NE(window_->ContactInfoWindow(L"bob"), nullptr);
    window_->OnContactCommand(window_->ItemOf(reinterpret_cast<PurpleBlistNode*>(FindBuddy("bob@localhost"))), 2006);
    ASSERT_NE(window_->HistoryWindow(), nullptr);
    CTalvorTreeCtrl& tree = window_->HistoryWindow()->Tree();
    EXPECT_EQ(tree.text(tree.childItem(plat::kTreeRoot)), L"好友bob");
}

TEST_F(ProfileWindowsTest, AReceivedPictureThatIsNotHereIsFetchedWhileTheLoadingPictureShows) {
    signOn();
    GetAppOptionTable()->entries[L"FileDownloadPath"] =
        L"http://127.0.0.1:" + std::to_wstring(http_.port()) + plat::text::fromUtf8(testkit::ImWebRoutes::kFiles);
    // The server keeps a picture in a folder named after the first two characters of its name, so
    // abcdef.png is asked for under ab/. The request counted at the end has the same path.
    routes_.addFile("ab/abcdef.png", portraitPng().encodePng());
    window_->OpenChatWindow(GetCurrentAccount(), "bob@localhost");
    PurpleConversation* conversation =
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", GetCurrentAccount());
    ASSERT_NE(conversation, nullptr);
    CConversationDlg* chat = window_->ChatWindowOf(conversation);
    ASSERT_NE(chat, nullptr);
    ui::CQvChatRichEdit& output = chat->Output();
    std::error_code ec;
    // The picture folder is not inside the test's temporary folder. A copy left there would be
    // shown at once, and no download would be seen.
    std::filesystem::remove(output.PictureFolder() / "abcdef.png", ec);  // from an earlier round

    // The downloads wait until the loading pictures have been seen: a quick
    // one would land the file before the third object looks for it.
    routes_.holdFiles(true);
    // Lets the held downloads go even when an assertion leaves the test early; otherwise the
    // client and the server would be shut down with requests still waiting.
    struct ReleaseFiles {
        testkit::ImWebRoutes& routes;
        ~ReleaseFiles() { routes.holdFiles(false); }
    } releaseFiles{routes_};
    ui::AppendMarkup(output, L"看<OBJECT TYPE=\"IMG\" ID=\"abcdef.png\">[图片]</OBJECT>"
                             L"<OBJECT TYPE=\"IMG\" ID=\"zz0000.png\">[图片]</OBJECT>"
                             L"<OBJECT TYPE=\"IMG\" ID=\"abcdef.png\">[图片]</OBJECT>");
    // At first every picture stands as the loading picture.
    std::vector<plat::RichObject> objects = output.objects();
    ASSERT_EQ(objects.size(), 3u);
    for (const auto& o : objects) EXPECT_EQ(o.source, output.LoadingPicture());
    routes_.holdFiles(false);
    // Three objects become two: both places of abcdef.png take the downloaded file, while
    // zz0000.png, which the server does not have, falls back to its text. The second place must
    // not start a second download.
    ASSERT_TRUE(pumpUntil([&] {
        const auto now = output.objects();
        return now.size() == 2 && now[0].source.filename() == "abcdef.png" && now[1].source.filename() == "abcdef.png";
    }));
    EXPECT_TRUE(std::filesystem::exists(output.PictureFolder() / "abcdef.png"));
    EXPECT_NE(output.text().find(L"[图片]"), std::wstring::npos) << "the picture the server does not have";
    EXPECT_EQ(requestsTo(std::string(testkit::ImWebRoutes::kFiles) + "/ab/abcdef.png").size(), 1u) << "fetched once";
}

TEST_F(ProfileWindowsTest, APictureChosenForTheInputIsCopiedAndUploadedWithTheSend) {
    signOn();
    GetAppOptionTable()->entries[L"FileUploadURL"] =
        L"http://127.0.0.1:" + std::to_wstring(http_.port()) + plat::text::fromUtf8(testkit::ImWebRoutes::kUpload);
    window_->OpenChatWindow(GetCurrentAccount(), "bob@localhost");
    CConversationDlg* chat = window_->ChatWindowOf(
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", GetCurrentAccount()));
    ASSERT_NE(chat, nullptr);

    // Refusals: missing, too big (1 MiB passes), not a picture (silent).
    ASSERT_TRUE(portraitPng().save(folder_.path() / "Face.PNG"));
    // The picture's extension is in upper case on purpose, for the name checked below. The limit
    // is 1048576 bytes inclusive: one byte more brings the message, while exactly that size passes
    // and then fails quietly, because its content is not a picture. Hence three refusals but two
    // boxes.
    boxes_.clear();
    EXPECT_FALSE(chat->InsertPictureFile(folder_.path() / "gone.png"));
    EXPECT_FALSE(chat->InsertPictureFile(folder_.write("big.png", std::string(1048577, 'x'))));
    EXPECT_FALSE(chat->InsertPictureFile(folder_.write("text.png", std::string(1048576, 'x'))));
    EXPECT_EQ(boxes_, (std::vector<std::wstring>{L"错误|gone.png找不到文件.\n请检查所给的文件名是否正确.",
                                                 L"发送失败|发送图片大小不能超过1M, 请重新再试!"}));
    EXPECT_EQ(chat->Input().CountObjects(ui::kObjectPicture), 0);

    // The chooser's picture goes in under its MD5 name with a lower-case extension.
    plat::setFileChooserAnswerer([this](const plat::FileChooserInfo& info) {
        EXPECT_EQ(info.filters.size(), 1u);
        return std::vector<std::filesystem::path>{folder_.path() / "Face.PNG"};
    });
    chat->OnInsertPictureClicked();
    // The chooser does not answer inside the click; the picture is put in while messages are
    // pumped. Its handler uses this test object, so it is taken out again right afterwards.
    ASSERT_TRUE(pumpUntil([&] { return chat->Input().CountObjects(ui::kObjectPicture) == 1; }));
    plat::setFileChooserAnswerer(nullptr);
    const auto pictures = chat->Input().CollectImageObjects();
    ASSERT_EQ(pictures.size(), 1u);
    // The map's key is the file name under which the picture was copied into the picture folder.
    // Naming it by the MD5 of the content gives equal pictures equal names, and the same name is
    // used for the upload.
    const std::wstring name = pictures.begin()->first;
    EXPECT_EQ(name, GetFileMd5(folder_.path() / "Face.PNG") + L".png");
    EXPECT_TRUE(std::filesystem::exists(chat->Input().PictureFolder() / plat::text::toUtf8(name)));

    chat->SendInput();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(testkit::ImWebRoutes::kUpload).size() == 1; }));
    EXPECT_EQ(requestsTo(testkit::ImWebRoutes::kUpload)[0].fileNames.at("file"), plat::text::toUtf8(name));
    // The message moves from one box to the other: the input is emptied for the next one, and the
    // output shows the same picture without waiting for the partner.
    EXPECT_EQ(chat->Input().CountObjects(ui::kObjectPicture), 0) << "sent";
    EXPECT_EQ(chat->Output().CountObjects(ui::kObjectPicture), 1) << "written as sent";
}

// Receives the program-wide signal of a stranger's downloaded logo.
struct StrangerLogoProbe : ui::has_slots {
    void OnLogo(const std::wstring& path, const std::string& jid) { seen.emplace_back(path, jid); }
    std::vector<std::pair<std::wstring, std::string>> seen;
};

TEST_F(ProfileWindowsTest, AChatWindowFetchesThePartnersLogo) {
    signOn();
    StrangerLogoProbe probe;
    // Connected before the chat window opens, because opening it is what starts the download, and
    // the signal would be missed afterwards.
    StrangerLogoDownloaded().connect(&probe, &StrangerLogoProbe::OnLogo);
    routes_.addFile("logo/bob-chat.png", portraitPng().encodePng());
    const std::string files = "http://127.0.0.1:" + std::to_string(http_.port()) + testkit::ImWebRoutes::kFiles;
    routes_.addUserData("bob", "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><logourl>" + files +
                                   "/logo/bob-chat.png</logourl></user>");
    window_->OpenChatWindow(GetCurrentAccount(), "bob@localhost");
    // This single wait covers two requests in a row: first the user's document, then the logo
    // whose address stands in it.
    ASSERT_TRUE(pumpUntil([&] { return !probe.seen.empty(); }));
    const auto asked = requestsTo(testkit::ImWebRoutes::kUserData);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query.at("username"), "bob");
    EXPECT_EQ(asked[0].query.at("type"), "1");
    // bob is no buddy: the logo goes to the profile windows by the signal.
    EXPECT_EQ(probe.seen[0].second, "bob@localhost");
    const std::filesystem::path file(plat::text::toUtf8(probe.seen[0].first));
    EXPECT_EQ(file.filename(), "bob-chat.png");
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(ProfileWindowsTest, AChatWindowsFontBarKeepsItsChoicesOnTheAccount) {
    signOn();
    window_->OpenChatWindow(GetCurrentAccount(), "bob@localhost");
    PurpleConversation* conversation =
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", GetCurrentAccount());
    CConversationDlg* chat = window_->ChatWindowOf(conversation);
    ASSERT_NE(chat, nullptr);
    ui::CTalvorFontToolbar& bar = chat->FontBar();
    EXPECT_FALSE(bar.IsShown());
    EXPECT_EQ(bar.Sizes().count(), 15);
    EXPECT_EQ(bar.Sizes().text(bar.Sizes().curSel()), L"12") << "the default size is chosen";

    // The switch shows the bar under the output, which gives up its height.
    auto press = [](ui::CTalvorButtonEx* b) {
        // A click needs both press and release on the button, so both get the same point, the
        // middle of the button's rectangle.
        ui::CTalvorMouseArgs click(0, 1, (b->rect.left + b->rect.right) / 2, (b->rect.top + b->rect.bottom) / 2);
        b->OnLButtonDown(click);
        b->OnLButtonUp(click);
    };
    // Measured while the bar is hidden. Showing it takes exactly kHeight from the output, and the
    // bar's controls begin 3 pixels below the output's new lower edge.
    const int fullHeight = chat->Output().windowRect().height();
    press(chat->FontBarSwitch());
    EXPECT_TRUE(bar.IsShown());
    EXPECT_TRUE(bar.Faces().isVisible());
    EXPECT_EQ(chat->Output().windowRect().height(), fullHeight - ui::CTalvorFontToolbar::kHeight);
    EXPECT_EQ(bar.Faces().windowRect().top, chat->Output().windowRect().bottom + 3);

    // Each choice reaches the input box and the account.
    bar.Sizes().choose(bar.Sizes().findStringExact(L"16"));
    press(bar.Switch(ui::CTalvorFontToolbar::kBold));
    press(bar.Switch(ui::CTalvorFontToolbar::kUnderline));
    bar.ChooseColour(0x0000C0);
    // A machine may have no fonts installed, in which case there is no face to choose and the name
    // is not checked. The last entry is taken because it is the one least likely to be chosen
    // already.
    if (bar.Faces().count() > 0) bar.Faces().choose(bar.Faces().count() - 1);
    // Read back from the account and not from the bar, so this shows that each choice was stored
    // when it was made; there is no save step.
    const AccountFontSettings stored = ReadAccountFontSettings();
    EXPECT_EQ(stored.size, 16);
    EXPECT_TRUE(stored.bold);
    EXPECT_FALSE(stored.italic);
    EXPECT_TRUE(stored.underline);
    EXPECT_EQ(stored.color, 0x0000C0u);
    if (bar.Faces().count() > 0) { EXPECT_EQ(stored.name, bar.Faces().text(bar.Faces().count() - 1)); }
    EXPECT_TRUE(chat->Input().defaultFormat().bold);
    EXPECT_TRUE(chat->Input().defaultFormat().underline);
    EXPECT_EQ(chat->Input().defaultFormat().color, std::optional<plat::Color>(0x0000C0));
    press(bar.Switch(ui::CTalvorFontToolbar::kBold));
    EXPECT_FALSE(ReadAccountFontSettings().bold) << "switched off again";
    EXPECT_FALSE(chat->Input().defaultFormat().bold);

    chat->move(plat::Rect::fromSize(0, 0, 480, 420));
    chat->grab().save(IMCLIENT_SHOT_DIR "imclient_conversation_font_bar.png");
    press(chat->FontBarSwitch());
    EXPECT_FALSE(bar.IsShown());
    EXPECT_FALSE(bar.Faces().isVisible());

    // A new window of the same account starts from what was stored.
    purple_conversation_destroy(conversation);
    // Destroying the conversation takes its window away too, so neither `chat` nor `bar` may be
    // used from here on. The new window has to find size 16 and underline on, and bold off, since
    // it was switched off last.
    ASSERT_EQ(window_->ChatWindowOf(conversation), nullptr);
    window_->OpenChatWindow(GetCurrentAccount(), "bob@localhost");
    CConversationDlg* again = window_->ChatWindowOf(
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", GetCurrentAccount()));
    ASSERT_NE(again, nullptr);
    ui::CTalvorFontToolbar& reopened = again->FontBar();
    EXPECT_EQ(reopened.Sizes().text(reopened.Sizes().curSel()), L"16");
    EXPECT_TRUE(reopened.Switch(ui::CTalvorFontToolbar::kUnderline)->GetCheck());
    EXPECT_FALSE(reopened.Switch(ui::CTalvorFontToolbar::kBold)->GetCheck());
    EXPECT_EQ(reopened.Values().color, 0x0000C0u);
}

TEST_F(ProfileWindowsTest, AScreenCaptureWaitsInTheInputBox) {
    signOn();
    window_->OpenChatWindow(GetCurrentAccount(), "bob@localhost");
    CConversationDlg* chat = window_->ChatWindowOf(
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", GetCurrentAccount()));
    ASSERT_NE(chat, nullptr);
    // There is one capture window for the whole program, so the folder set here would stay for
    // later tests; the guard below sets it back however the test ends.
    ui::CCatchScreenDlg& capture = ui::GetCatchScreenDlg();
    const std::filesystem::path captures = folder_.path() / "captures";
    capture.SetFolder(captures);
    struct RestoreFolder {
        ~RestoreFolder() { ui::GetCatchScreenDlg().SetFolder({}); }
    } restoreFolder;
    // exists() comes first because the capture window is only made after the chat window has
    // stepped aside, some time after the click.
    auto captureOpen = [&] { return capture.exists() && capture.isVisible(); };

    // Leaving the capture inserts nothing and brings the window back.
    chat->OnCaptureClicked();
    EXPECT_TRUE(chat->isMinimized()) << "the window steps aside for the capture";
    ASSERT_TRUE(pumpUntil(captureOpen));
    capture.Cancel();
    EXPECT_FALSE(chat->isMinimized());
    EXPECT_EQ(chat->Input().CountObjects(ui::kObjectPicture), 0);

    // A taken rectangle goes into the input under its MD5 name; the
    // capture's own file goes.
    chat->OnCaptureClicked();
    ASSERT_TRUE(pumpUntil(captureOpen));
    // Without a rectangle taking is refused and the capture stays open, so the selection can still
    // be set and taken in the next two lines.
    EXPECT_FALSE(capture.TakeSelection()) << "nothing chosen yet";
    capture.SetSelection(plat::Rect::fromSize(10, 20, 40, 30));
    // Taking does everything before it returns: it closes the capture, restores the chat window
    // and puts the picture in. That is why the checks below do not wait.
    ASSERT_TRUE(capture.TakeSelection());
    EXPECT_FALSE(capture.isVisible());
    EXPECT_FALSE(chat->isMinimized());
    const auto pictures = chat->Input().CollectImageObjects();
    ASSERT_EQ(pictures.size(), 1u);
    const std::filesystem::path copy = chat->Input().PictureFolder() / plat::text::toUtf8(pictures.begin()->first);
    EXPECT_EQ(copy.extension(), ".png");
    EXPECT_EQ(plat::Image::load(copy).size(), (plat::Size{40, 30}));
    std::error_code ec;
    // is_empty() returns false when the folder cannot be read, so this also fails if the capture
    // folder was never made.
    EXPECT_TRUE(std::filesystem::is_empty(captures, ec)) << "no capture file is left behind";
    EXPECT_EQ(chat->Input().CountObjects(ui::kObjectPicture), 1) << "it waits for the next send";
}

TEST_F(ProfileWindowsTest, TheFollowPageListsFollowsAndDeletesOne) {
    GetAppOptionTable()->entries[L"MicroBlogServer"] = L"http://127.0.0.1:" + std::to_wstring(http_.port());
    // This id is 2^32 + 5. Kept in 32 bits it would shrink to 5, and the check of the opened blogs
    // below would notice.
    routes_.addFollowing("alice", {"4294967301", "高手甲", "expert1", ""});
    routes_.addFollowing("alice", {"12", "高手乙", "expert2", ""});
    routes_.addFollower("alice", {"31", "粉丝", "fan1", ""});
    // The boxes' caption is a skin text, as installed.
    ASSERT_EQ(ui::LoadSkinTexts(L"texts.xml", std::filesystem::path(std::getenv("TALVOR_TEST_BIN")) / "pixmaps"), 1);
    // The skin texts are shared by the whole program and are emptied again, so that later tests do
    // not depend on whether this one ran.
    struct DropTexts {
        ~DropTexts() { ui::LoadSkinTexts(L"", {}); }
    } dropTexts;
    signOn();
    CFollowPage& page = window_->FollowPage();
    // Counts every request, whatever its path. Without cookies the refresh is dropped silently,
    // while the delete, which the user asked for, reports its failure.
    const std::size_t before = routes_.requests().size();
    window_->dispatch(UM_REFRESHFOLLOWLISTS);
    page.DeleteFollow(L"expert1");
    EXPECT_EQ(routes_.requests().size(), before) << "nothing is asked without the sign-in cookie";
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"聊天室|删除关注失败。\r\n"});

    GetCookieManager().SetCookies("state-alice", "snap-alice");
    window_->dispatch(UM_REFRESHFOLLOWLISTS);
    using List = CFollowPage;
    ASSERT_TRUE(pumpUntil([&] { return page.List(List::kFollowings).ItemCount() == 2 && page.List(List::kFollowers).ItemCount() == 1; }));
    EXPECT_EQ(page.List(List::kFollowings).texts, (std::vector<std::wstring>{L"高手甲", L"高手乙"})) << "in the server's order";
    EXPECT_EQ(page.Users(List::kFollowers)[0].tuser_name, L"fan1");
    const auto asked = requestsTo(testkit::ImWebRoutes::kFollowings);
    ASSERT_FALSE(asked.empty());
    // Pages are counted from 0 and hold up to 20 users.
    EXPECT_EQ(asked.back().query.at("count"), "20");
    EXPECT_EQ(asked.back().query.at("page"), "0");

    // The third tab shows the page with the followings first.
    window_->SelectTab(2);
    EXPECT_TRUE(page.Page()->IsVisible());
    EXPECT_EQ(page.ShownList(), List::kFollowings);
    EXPECT_TRUE(page.SubTab(List::kFollowings)->GetCheck());
    for (const List::ListId l : {List::kFollowings, List::kFollowers}) {
        // The list is both a platform window and a skinned control. The casts pick the side that
        // is meant: the skinned one to find its parent panel, the window one to compare with what
        // the panel scrolls.
        auto* scroll = dynamic_cast<ui::CTalvorScrollPanel*>(static_cast<ui::CTalvorControlBase&>(page.List(l)).parent);
        ASSERT_NE(scroll, nullptr) << "each list scrolls in a panel of skinned bars";
        EXPECT_EQ(scroll->AttachedWindow(), static_cast<plat::Window*>(&page.List(l)));
    }
    window_->move(plat::Rect::fromSize(100, 100, 260, 560));
    window_->show();
    window_->grab().save(IMCLIENT_SHOT_DIR "imclient_follow_page.png");

    // Menus: "微博" with the 64-bit user id, "删除关注" for the followings only.
    std::vector<std::uint64_t> blogs;
    // Replacing this hook records the ids and keeps the test from opening real pages.
    page.openBlog = [&blogs](std::uint64_t id) { blogs.push_back(id); };
    const auto texts = [&](List::ListId list) {
        std::vector<std::wstring> out;
        for (const auto& e : page.MenuOf(list)) out.push_back(e.text + (e.enabled ? L"" : L"(off)"));
        return out;
    };
    EXPECT_EQ(texts(List::kFollowers), std::vector<std::wstring>{L"微博"});
    EXPECT_EQ(texts(List::kFollowings), (std::vector<std::wstring>{L"微博", L"删除关注"}));
    // Command 5008 opens the blog and 5005 deletes the follow. The row index counts within the
    // list that is named, so row 0 is a different user in each of the two calls.
    page.OnMenuCommand(List::kFollowings, 0, 5008);
    page.OnMenuCommand(List::kFollowers, 0, 5008);
    EXPECT_EQ(blogs, (std::vector<std::uint64_t>{4294967301ull, 31}));

    // A double click opens the user's information.
    page.OnDoubleClick(List::kFollowers, 0);
    EXPECT_NE(window_->ContactInfoWindow(L"fan1"), nullptr);

    // Deleting asks, refreshes both lists and reports; a refused delete shows the server's text.
    boxes_.clear();
    // Yes is needed for the question. The busy flag goes up within the command itself, and while
    // it is up the delete entry is disabled, so a second delete cannot start before the first has
    // finished.
    answerAll(plat::IDYES);
    page.OnMenuCommand(List::kFollowings, 0, 5005);
    EXPECT_TRUE(page.DeleteBusy());
    EXPECT_EQ(texts(List::kFollowings), (std::vector<std::wstring>{L"微博", L"删除关注(off)"}));
    ASSERT_TRUE(pumpUntil([&] { return boxes_.size() == 2; }));
    EXPECT_EQ(boxes_[0], L"删除关注|确定要删除关注吗？");
    EXPECT_EQ(boxes_[1], L"聊天室|删除关注成功。\r\n");
    ASSERT_TRUE(pumpUntil([&] { return page.List(List::kFollowings).ItemCount() == 1 && !page.DeleteBusy(); }));
    EXPECT_EQ(page.Users(List::kFollowings)[0].tuser_name, L"expert2");
    // Index 0 is this delete, because the attempt without cookies never reached the server.
    // "euname" names the user to drop and "Username" the one who is signed in.
    EXPECT_EQ(requestsTo(testkit::ImWebRoutes::kDeleteFollow).at(0).query.at("euname"), "expert1");
    EXPECT_EQ(requestsTo(testkit::ImWebRoutes::kDeleteFollow).at(0).query.at("Username"), "alice");
    boxes_.clear();
    page.DeleteFollow(L"nobody");
    ASSERT_TRUE(pumpUntil([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_[0], L"聊天室|您没有关注该用户");
    // The next followings reply ends the busy state.
    page.SelectList(List::kFollowings);
    ASSERT_TRUE(pumpUntil([&] { return !page.DeleteBusy() && page.List(List::kFollowings).ItemCount() == 1; }));
    answerAll(plat::IDNO);
    page.OnMenuCommand(List::kFollowings, 0, 5005);
    EXPECT_FALSE(page.DeleteBusy()) << "No keeps the follow";

    // The sub-tab shows the other list and loads it again.
    page.SelectList(List::kFollowers);
    EXPECT_TRUE(page.SubTab(List::kFollowers)->GetCheck());
    EXPECT_FALSE(page.SubTab(List::kFollowings)->GetCheck());
    ASSERT_TRUE(pumpUntil([&] { return page.List(List::kFollowers).ItemCount() == 1; }));
}

TEST(FollowReplies, ReadUsersAndDeleteResults) {
    // The same list is passed to every call to show that a parse replaces its content: the two
    // users of the first reply must not survive the broken one.
    std::vector<FollowUser> users;
    EXPECT_TRUE(ParseFollowReply("<data><users><user><user_id>1</user_id><user_name>a</user_name></user>"
                                 "<user><tuser_name>t</tuser_name><user_logo>l</user_logo></user></users></data>",
                                 users));
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].user_id, L"1");
    EXPECT_EQ(users[0].tuser_name, L"");
    EXPECT_EQ(users[1].user_logo, L"l");
    EXPECT_FALSE(ParseFollowReply("<data><users><user>", users));
    EXPECT_TRUE(users.empty()) << "a broken reply gives an empty list";
    // Well-formed XML without users is a valid answer with nobody in it and returns true; only a
    // document that cannot be read returns false.
    EXPECT_TRUE(ParseFollowReply("<other/>", users));
    EXPECT_TRUE(users.empty());
    std::wstring error;
    EXPECT_TRUE(ParseDeleteFollowReply("<r><result>3</result></r>", error));
    EXPECT_FALSE(ParseDeleteFollowReply("<r><result>0</result><error>不行</error></r>", error));
    EXPECT_EQ(error, L"不行");
    // The error text still holds 不行 from the call before. It has to be emptied, or an unreadable
    // reply would show the message of an earlier failure.
    EXPECT_FALSE(ParseDeleteFollowReply("not xml", error));
    EXPECT_EQ(error, L"");
}

TEST(PassportLogin, TheAddressKeepsThePasswordOffPlainConnections) {
    // For a remote host the scheme is always https, even if the option says http, and a closing
    // slash is not doubled. Only the two loopback addresses keep plain http, together with their
    // port, which local test servers need. An empty option gives no address.
    const struct {
        const wchar_t* option;
        const char* address;
    } rows[] = {
        {L"passport.example.com", "https://passport.example.com/login5.php"},
        {L"http://passport.example.com/", "https://passport.example.com/login5.php"},
        {L"http://127.0.0.1:81", "http://127.0.0.1:81/login5.php"},
        {L"http://localhost", "http://localhost/login5.php"},
        {L"", ""},
    };
    for (const auto& r : rows) {
        GetAppOptionTable()->entries[L"PassportServer"] = r.option;
        EXPECT_EQ(PassportLoginAddress(), r.address) << plat::text::toUtf8(r.option);
    }
    FreeAppOptionTable(GetAppOptionTable());
}

// The stand-alone login posts the password, never in an address, and takes
// neither a redirect (to plain http elsewhere) nor cookies whose values
// would break the cookie header line.
TEST(PassportLogin, ThePasswordIsPostedNoRedirectIsFollowedAndUnsafeCookiesAreRefused) {
    testkit::HttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    testkit::HttpServer passport;
    // The route reads this by reference: round 0 answers with a redirect that also sets cookies,
    // round 1 with an ordinary reply in which one cookie value holds a control character. It
    // changes only between rounds, after the request has ended.
    int answer = 0;
    passport.route("POST", testkit::ImWebRoutes::kLogin, [&](const testkit::HttpRequest&) {
        testkit::HttpResponse response;
        if (answer == 0) {
            response.status = 302;
            response.headers["Location"] = elsewhere.baseUrl() + "/steal";
            response.cookies = {"LoginStateCookie=state-r", "SnapCookie=snap-r"};
        } else {
            // A value the peer made of two header lines.
            response.cookies = {"LoginStateCookie=state-x\x7f", "SnapCookie=snap-x"};
        }
        response.body = "1";
        return response;
    });
    ASSERT_TRUE(passport.start());
    GetAppOptionTable()->entries[L"PassportServer"] = plat::text::fromUtf8(passport.baseUrl());
    for (answer = 0; answer < 2; ++answer) {
        // Starting with old cookies shows more than a refusal of the new ones: the line is empty
        // afterwards, so a login attempt also drops what was there before.
        GetCookieManager().SetCookies("old", "old");
        int calls = 0;
        // Shutdown() lets the request end, and the loop then handles everything that is queued
        // without waiting for more. After that the callback has run or never will, so `calls` is
        // final: 0 for the redirect, 1 for the ordinary reply.
        StartPassportLogin(L"alice", L"secret pw", [&](const std::wstring&, int) { ++calls; });
        // The request ends on its worker; its answer is then taken on the UI
        // thread.
        GetWebRequestFactory().Shutdown();
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(calls, answer) << "only the passport's own answer is read";
        EXPECT_EQ(GetCookieManager().CookieLine(), "") << "answer " << answer;
        const testkit::HttpRequest sent = passport.requests().back();
        // The target would include a query, so equality with the bare route shows that there is
        // none.
        EXPECT_EQ(sent.target, testkit::ImWebRoutes::kLogin) << "no query: the password is posted";
        EXPECT_NE(sent.body.find("secret pw"), std::string::npos);
    }
    EXPECT_TRUE(elsewhere.requests().empty()) << "the redirect was not followed";
    FreeAppOptionTable(GetAppOptionTable());
}

TEST_F(ProfileWindowsTest, SignInCookiesComeFromTheTokenFileOrThePassport) {
    // Embedded: the launcher's token file.
    const std::filesystem::path token = plat::sys::programFolder() / "token.dat";
    // The token file lies in the program folder, outside the temporary one. A file left behind
    // would be read at the sign-on of later tests, so the guard deletes it even if an assertion
    // ends this one early.
    struct Remove {
        std::filesystem::path file;
        ~Remove() {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } removeToken{token};
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before signOn() reads it.
    std::ofstream(token) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><token><username>alice</username>"
                            "<autologincookie>alice-cookie</autologincookie><snapcookie>snap-9</snapcookie></token>";
    signOn();
    // CookieLine() is a complete header line with its name and line end, while the requests logged
    // by the server show only the value.
    EXPECT_EQ(GetCookieManager().CookieLine(), "Cookie: LoginStateCookie=alice-cookie; SnapCookie=snap-9;\r\n");
    window_->destroy();
    window_.reset();
    std::filesystem::remove(token);

    // Stand-alone: the passport server's cookies.
    routes_.addPassportUser("alice", "alice-cookie");
    // The token file is gone by now, so the cookies can only come from this server. They arrive
    // some time after the sign-on, hence the wait, and their values differ from the token's.
    GetAppOptionTable()->entries[L"PassportServer"] = L"http://127.0.0.1:" + std::to_wstring(http_.port());
    signOn(true);
    ASSERT_TRUE(pumpUntil([] { return !GetCookieManager().CookieLine().empty(); }));
    EXPECT_EQ(GetCookieManager().CookieLine(), "Cookie: LoginStateCookie=state-alice; SnapCookie=snap-alice;\r\n");
    const auto logins = requestsTo(testkit::ImWebRoutes::kLogin);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].fields.at("username"), "alice");
    EXPECT_EQ(logins[0].fields.at("im"), "1");
    EXPECT_TRUE(logins[0].query.empty()) << "the password never travels in the address";
}

TEST_F(ProfileWindowsTest, MenuCommandsAboutAndTheColourChooser) {
    signOn();
    // The search button and the tree menu's "查找联系人" open find contact.
    window_->OnMenuCommand(4015);
    ASSERT_NE(window_->FindContactWindow(), nullptr);
    // About: the installed version, "-1" without the login page.
    window_->OnMenuCommand(4013);
    ASSERT_FALSE(boxes_.empty());
    // rfind with position 0 matches only at the very beginning, so this checks how the text starts
    // and leaves the rest open.
    EXPECT_EQ(boxes_.back().rfind(L"关于|版本:-1\n", 0), 0u) << plat::text::toUtf8(boxes_.back());

    // The colour chooser reports the chosen colour, and nothing when cancelled.
    std::optional<plat::Color> answer = plat::rgb(10, 20, 30);
    // The handler refers to `answer` itself, so emptying it at the end of round 0 makes the
    // chooser report a cancel in round 1.
    plat::setColorChooserAnswerer([&](plat::Color) { return answer; });
    struct Receiver : ui::has_slots {
        std::vector<std::uint32_t> colours;
        void take(CTalvorColorDialog*, std::uint32_t c) { colours.push_back(c); }
    } receiver;
    for (int round = 0; round < 2; ++round) {
        auto dialog = std::make_shared<CTalvorColorDialog>(plat::rgb(1, 2, 3), window_.get());
        EXPECT_EQ(dialog->InitialColor(), plat::rgb(1, 2, 3));
        dialog->SigColor.connect(&receiver, &Receiver::take);
        // A weak pointer watches the dialog without keeping it alive. ShowColorDialogAsync holds
        // the dialog while it is open, so once the test drops its own pointer, expiry means that
        // the dialog has finished and been released.
        std::weak_ptr<CAsyncColorDialog> done = dialog;
        ShowColorDialogAsync(window_->handle(), dialog);
        dialog.reset();
        ASSERT_TRUE(pumpUntil([&] { return done.expired(); }));
        answer.reset();
    }
    // Two rounds but one colour: the cancelled round must not send the initial colour or anything
    // else.
    EXPECT_EQ(receiver.colours, (std::vector<std::uint32_t>{plat::rgb(10, 20, 30)}));
    plat::setColorChooserAnswerer(nullptr);
}

}  // namespace
}  // namespace imtest
