// Room message conversion: received markup to page HTML and written markup
// to the message sent into the room, with pictures in a scratch folder and
// a small stock database on disk.
#include "live/room_html.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/stock_db.h"
#include "temp_folder.h"
#include "text/text.h"

namespace imtest {
namespace {

// One call of the share poster. The fields follow the order of the poster's arguments, because the
// fixture fills the struct by position.
struct RecordedShare {
    std::wstring text;
    std::filesystem::path picture;
    std::wstring chat;
};

// The converter and the stock database are process-wide instances, so a test may not leave them
// pointing at its own folder or callbacks. SetUp installs both and TearDown takes them away again.
// The callbacks only record their arguments; nothing is really fetched, uploaded or shared.
class RoomHtml : public ::testing::Test {
protected:
    // An ASSERT that fails in here ends SetUp early, and the test body is then not run, so no test
    // works on a half-built database.
    void SetUp() override {
        temp_ = folder_.path() / "temp";
        std::filesystem::create_directories(temp_);
        const auto stocks = folder_.path() / "talvor_static.dat";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(stocks.c_str(), &db), SQLITE_OK);
        // The one stock row is what the anchor tests match: both the code 600000 and the name
        // beside it must be found in written text. The columns not named in the insert stay NULL.
        const char* sql =
            "create table code_info(fld_ID integer primary key, fld_Code text, fld_Name text, fld_Market integer,"
            " fld_Secu_Ex integer, fld_Type integer, fld_Scale_Len integer, fld_Status integer,"
            " fld_Updated_Date text, fld_attr integer);"
            "insert into code_info(fld_ID, fld_Code, fld_Name) values (1, '600000', '浦发银行');";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        // The writing connection is closed before the shared instance opens the same file.
        sqlite3_close(db);
        ASSERT_TRUE(CStockDBImpl::Instance().Open(stocks));

        // The loading picture is only a path that must turn up unchanged in the HTML; the fixture
        // creates no such file.
        converter().SetFolders(temp_, L"/program/loading.gif");
        // The lambda holds this fixture's address, which is valid for one test only, so TearDown
        // has to replace the poster with nullptr.
        converter().SetSharePoster([this](const std::wstring& text, const std::filesystem::path& picture,
                                          const std::wstring& chat) { shares_.push_back({text, picture, chat}); });
        room_.roomName = L"expert1";
        room_.addPending = [this](const std::wstring& element, const std::wstring& picture) {
            pending_.emplace_back(element, picture);
        };
        room_.download = [this](const std::wstring& picture, const std::filesystem::path& folder) {
            downloads_.push_back(picture);
            // A download must go to the same folder that SetFolders was given, since that is where
            // later conversions look for the picture.
            EXPECT_EQ(folder, temp_);
            return 1;
        };
        room_.upload = [this](const std::filesystem::path& file, const std::wstring& picture) {
            uploads_.emplace_back(file, picture);
            return 1;
        };
    }
    void TearDown() override {
        converter().SetFolders({}, {});
        converter().SetSharePoster(nullptr);
        // Moves the shared database off this test's file by opening a path the fixture never
        // creates. The result is deliberately left unchecked.
        CStockDBImpl::Instance().Open(folder_.path() / "missing.dat");
    }

    static CTalvorHtmlStringPreprocesserImpl& converter() { return CTalvorHtmlStringPreprocesserImpl::Instance(); }
    // Puts a file into the temporary folder and returns its full path. The bytes are no real
    // image, so a test may rely on the file's name and presence but not on its content.
    std::wstring picture(const std::string& name) {
        return folder_.write(std::filesystem::path("temp") / name, "png-bytes").wstring();
    }

    TempFolder folder_;
    std::filesystem::path temp_;
    RoomPictureCalls room_;
    std::vector<std::pair<std::wstring, std::wstring>> pending_;
    std::vector<std::wstring> downloads_;
    std::vector<std::pair<std::filesystem::path, std::wstring>> uploads_;
    std::vector<RecordedShare> shares_;
};

TEST_F(RoomHtml, ReceivedTextAndElementsReachThePageWithoutScript) {
    const struct {
        const wchar_t* markup;
        const wchar_t* html;
    } cases[] = {
        {L"", L""},
        // The first node decides: text first shows every node as it stands.
        {L"a&lt;b <b>x</b>", L"a&lt;b <b>x</b>"},
        {L"<b>x</b><i>y</i>", L"<b>x</b>"},
        {L"<font COLOR=\"#ff0000\" FACE=\"宋体\"><b>&lt;script&gt;&amp;</b></font>",
         L"<font COLOR=\"#ff0000\" FACE=\"宋体\"><b>&lt;script&gt;&amp;</b></font>"},
        {L"<font><br/>行情</font>", L"<font><br/>行情</font>"},
        // Elements and attributes that could run script lose their tags.
        {L"<b><script>alert(1)</script>x</b>", L"<b>&lt;script&gt;alert(1)&lt;/script&gt;x</b>"},
        {L"<script>alert(1)</script>", L"&lt;script&gt;alert(1)&lt;/script&gt;"},
        {L"<b onmouseover=\"steal()\" color=\"red\">t</b>", L"<b color=\"red\">t</b>"},
        {L"<b><iframe src=\"http://evil\"/>t</b>", L"<b>&lt;iframe src=&quot;http://evil&quot;/&gt;t</b>"},
        {L"<a href=\"javascript:alert(1)\">x</a>", L"<a>x</a>"},
        // The page's calls keep their form; the argument stays a literal.
        {L"<a href=\"javascript:;\" onclick=\"OnClickStock('600000')\">600000</a>",
         L"<a href=\"javascript:;\" onclick=\"OnClickStock('600000')\">600000</a>"},
        {L"<a href=\"javascript:;\" onclick=\"OnClickUrl('x');alert(1);//')\">x</a>",
         L"<a href=\"javascript:;\" onclick=\"OnClickUrl('x\\u0027);alert(1);//')\">x</a>"},
        {L"<a onclick=\"OnClickStock('1\\u0027)')\">x</a>", L"<a onclick=\"OnClickStock('1\\u0027)')\">x</a>"},
        {L"<a onclick=\"alert(1)\">x</a>", L"<a>x</a>"},
        // Pictures of type 0 (emotions) keep a picture name of ours as their
        // source, and no other: no viewer's page fetches an outside address
        // or reads a local file for a peer.
        {L"<font><img type=\"0\" id=\"ab\" src=\"face.gif\" onerror=\"x()\"/></font>",
         L"<font><img type=\"0\" id=\"ab\" src=\"face.gif\"/></font>"},
        {L"<font><img type=\"0\" id=\"ab\" src=\"http://evil.example/t.gif\"/></font>",
         L"<font><img type=\"0\" id=\"ab\"/></font>"},
        {L"<font><img type=\"0\" src=\"http:evil.example\"/></font>", L"<font><img type=\"0\"/></font>"},
        // A name given twice keeps only its first, checked, value.
        {L"<font><img type=\"0\" src=\"face.gif\" src=\"http://evil.example/dup.gif\"/></font>",
         L"<font><img type=\"0\" src=\"face.gif\"/></font>"},
        {L"<font><img type=\"0\" src=\"face.gif\" SRC=\"file:///etc/passwd\"/></font>",
         L"<font><img type=\"0\" src=\"face.gif\"/></font>"},
        {L"<b color=\"red\" COLOR=\"blue\">t</b>", L"<b color=\"red\">t</b>"},
        {L"<font><img type=\"0\" src=\"file:///etc/passwd\"/></font>", L"<font><img type=\"0\"/></font>"},
        {L"<font><img type=\"0\" src=\"..\\..\\secret.gif\"/></font>", L"<font><img type=\"0\"/></font>"},
        {L"<font><img type=\"0\" src=\"%2e%2e%2fa.gif\"/></font>", L"<font><img type=\"0\"/></font>"},
        // Other elements never carry a source of the peer's.
        {L"<b><span src=\"http://evil.example/\">t</span></b>", L"<b><span>t</span></b>"},
        {L"<font><img type=\"1\" id=\"ab.png\" src=\"http://evil.example/\">t</img></font>",
         L"<font><img type=\"1\" id=\"ab.png\">t</img></font>"},
        {L"t<img type=\"1\" src=\"http://evil.example/\"/>", L"t<img type=\"1\"/>"},
        // A picture id that is not a plain name is left out.
        {L"<font>a<img type=\"1\" id=\"../../etc/passwd\" src=\"\"/>b</font>", L"<font>ab</font>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(converter().ToRoomHtml(&room_, c.markup), c.html) << plat::text::toUtf8(c.markup);
    }
    // The lists are not cleared between the rows, so finding them empty here covers the whole
    // table: no row registered or fetched a picture, not even those of type 1.
    EXPECT_TRUE(pending_.empty());
    EXPECT_TRUE(downloads_.empty());
}

TEST_F(RoomHtml, ReceivedPicturesShowFromTheTemporaryFolderOrAreFetched) {
    // The file is stored in lower case while the markup asks for AB12.png. The expected source is
    // the lower-case path and the id keeps the sender's spelling, so the lookup must fold the case
    // of the name.
    const std::wstring have = picture("ab12.png");
    EXPECT_EQ(converter().ToRoomHtml(&room_, L"<font><img type=\"1\" id=\"AB12.png\" src=\"\"/></font>"),
              L"<font><img type=\"1\" id=\"AB12.png\" src=\"" + have + L"\"/></font>");
    EXPECT_TRUE(downloads_.empty());

    // Two elements name the same absent picture in different case. Both must wait for cd34.png,
    // each under an id of its own.
    const std::wstring html = converter().ToRoomHtml(
        &room_, L"<font><img type=\"1\" id=\"CD34.png\" src=\"\"/><img type=\"1\" id=\"cd34.png\" src=\"\"/></font>");
    // An ASSERT, because the next line indexes both entries.
    ASSERT_EQ(pending_.size(), 2u);
    // The sender's ids differ only in case here and could repeat, so the element ids are
    // generated; otherwise a finished download could not be matched to one element.
    EXPECT_NE(pending_[0].first, pending_[1].first);
    for (const auto& [element, name] : pending_) {
        EXPECT_EQ(element.size(), 36u);
        EXPECT_EQ(name, L"cd34.png");
        // The generated id must stand in the HTML in place of the sender's, directly before the
        // loading picture, or the pending entry would name an element the page does not have.
        EXPECT_NE(html.find(L"id=\"" + element + L"\" src=\"/program/loading.gif\""), std::wstring::npos) << plat::text::toUtf8(html);
    }
    // One request per element is expected, even for the same name: the conversion does not merge
    // duplicates.
    EXPECT_EQ(downloads_, (std::vector<std::wstring>{L"cd34.png", L"cd34.png"}));

    // Without a room the picture points at the file it is waiting for.
    EXPECT_EQ(converter().ToRoomHtml(static_cast<const RoomPictureCalls*>(nullptr),
                                     L"<b><img type=\"1\" id=\"ef.png\" src=\"x\"/></b>"),
              L"<b><img type=\"1\" id=\"ef.png\" src=\"" + (temp_ / "ef.png").wstring() + L"\"/></b>");
}

TEST_F(RoomHtml, WrittenTextGetsStockAndLinkAnchorsAndIsEscaped) {
    const struct {
        const wchar_t* markup;
        const wchar_t* html;
    } cases[] = {
        {L"<font>买600000看</font>",
         L"<font>买<a href=\"javascript:;\" onclick=\"OnClickStock('600000')\">600000</a>看</font>"},
        {L"<font>浦发银行 涨</font>",
         L"<font><a href=\"javascript:;\" onclick=\"OnClickStock('浦发银行')\">浦发银行</a> 涨</font>"},
        // A stock code inside a link: one anchor for the whole link.
        {L"<font>看 http://x.cn/600000 好</font>",
         L"<font>看 <a href=\"javascript:;\" onclick=\"OnClickUrl('http://x.cn/600000')\">http://x.cn/600000</a> "
         L"好</font>"},
        {L"<font>http://x.cn/?a='1'&amp;b</font>",
         L"<font><a href=\"javascript:;\" onclick=\"OnClickUrl('http://x.cn/?a=\\u00271\\u0027\\u0026b')\">"
         L"http://x.cn/?a='1'&amp;b</a></font>"},
        {L"<font>a&lt;b&gt;</font>", L"<font>a&lt;b&gt;</font>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(converter().ToRoomMessage(&room_, c.markup, false), c.html) << plat::text::toUtf8(c.markup);
    }
    // The conversions above passed false as the last argument, so nothing may have reached the
    // share poster.
    EXPECT_TRUE(shares_.empty());
}

// Four pictures go in and two come out. The one in the temporary folder is uploaded, the type 0
// one passes through without an upload, and the other two elements vanish from the message.
TEST_F(RoomHtml, WrittenPicturesAreUploadedOnlyFromTheTemporaryFolder) {
    const std::wstring chosen = picture("9f.png");
    // This file does exist, so its picture can only be dropped for lying outside the temporary
    // folder. The later missing.png is the opposite case: the right folder but no file.
    const std::wstring elsewhere = folder_.write("secret.png", "x").wstring();
    const std::wstring html = converter().ToRoomMessage(
        &room_,
        L"<font>看<img type=\"1\" id=\"9f.png\" src=\"" + chosen + L"\" onload=\"a()\"/><img type=\"1\" id=\"s.png\" src=\"" +
            elsewhere + L"\"/><img type=\"1\" id=\"m.png\" src=\"" + (temp_ / "missing.png").wstring() +
            L"\"/><img type=\"0\" id=\"f\" src=\"face.gif\"/></font>",
        true);
    // The sent source is the bare name 9f.png; the local path must not travel to the room.
    EXPECT_EQ(html,
              L"<font>看<img type=\"1\" id=\"9f.png\" src=\"9f.png\" onload=\"a()\" onload=\"LoadImg(this)\"/>"
              L"<img type=\"0\" id=\"f\" src=\"face.gif\"/></font>");
    ASSERT_EQ(uploads_.size(), 1u);
    // The upload gets the full local path to read from, and the name under which the message
    // refers to the picture.
    EXPECT_EQ(uploads_[0].first, chosen);
    EXPECT_EQ(uploads_[0].second, L"9f.png");
    ASSERT_EQ(shares_.size(), 1u);
    // The share carries the text without markup, the local file of the uploaded picture, and the
    // room's name as the chat.
    EXPECT_EQ(shares_[0].text, L"看");
    EXPECT_EQ(shares_[0].picture, chosen);
    EXPECT_EQ(shares_[0].chat, L"expert1");
}

// The marker text stands in whenever no text was gathered. That includes markup that begins with a
// bare text node: "only text first" is posted as the marker, without a picture. Only empty markup
// posts nothing.
TEST_F(RoomHtml, SharingPostsTheTextOrAPictureMarker) {
    const std::wstring chosen = picture("77.png");
    const struct {
        // PIC is a placeholder, since the path of the scratch folder is known only at run time.
        const wchar_t* markup;
        bool posted;
        const wchar_t* text;
        bool withPicture;
    } cases[] = {
        {L"", false, L"", false},
        {L"<font>好</font>", true, L"好", false},
        {L"only text first", true, L"#分享图片#", false},
        {L"<font><img type=\"1\" id=\"77.png\" src=\"PIC\"/></font>", true, L"#分享图片#", true},
    };
    for (const auto& c : cases) {
        // The records pile up over the conversions, so they are cleared for the count and the
        // index 0 below to belong to this row.
        shares_.clear();
        std::wstring markup = c.markup;
        if (const auto at = markup.find(L"PIC"); at != std::wstring::npos) markup.replace(at, 3, chosen);
        converter().ToRoomMessage(&room_, markup, true);
        ASSERT_EQ(shares_.size(), c.posted ? 1u : 0u) << plat::text::toUtf8(markup);
        // A row that posts nothing has no entry 0 to look at.
        if (!c.posted) continue;
        EXPECT_EQ(shares_[0].text, c.text);
        // Compares both ways: an unexpected picture fails the row just as a missing one does.
        EXPECT_EQ(shares_[0].picture.empty(), !c.withPicture);
    }
}

}  // namespace
}  // namespace imtest
