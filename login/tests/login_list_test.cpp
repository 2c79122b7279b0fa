/*
 * Checks how CLoginList reads, changes and writes the saved login records, using real XML files in
 * a temporary folder for the disk cases and plain in-memory lists for the update and removal
 * rules. Most disk cases put a text in place, Open it and query the list; the saving cases then
 * call Save, which takes no path and writes to the one given to Open, and compare the raw text or
 * load it into a second list. Records pass in and out as stLoginUser values, and names outside
 * ASCII are compared in the form WideToAnsi gives, while the file holds UTF-8.
 */
#include "login_list.h"

#include <sys/stat.h>

#include "login_log.h"
#include "temp_folder.h"

namespace {

using LoginList = login::test::TempFolderTest;

// Each record is irregular in its own way: the first has rememberpassword 0, the second sits in an
// entry element instead of users, the third has no username, and the fourth repeats alice with
// another origin and no rememberpassword. The tests depend on this order and on these passwords to
// tell the records apart.
const char kList[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><logininfolist><logininfo>"
    "<users><username>alice</username><password>pw1</password>"
    "<rememberpassword>0</rememberpassword><token/><from/></users>"
    "<entry><username>\xE5\xBC\xA0\xE4\xB8\x89</username><password>pw2</password>"
    "<rememberpassword>1</rememberpassword><token>tq</token><from>qq</from></entry>"
    "<users><password>nameless</password></users>"
    "<users><username>alice</username><password>pw3</password><token>ts</token>"
    "<from>sina</from></users>"
    "</logininfo><currentuser>alice</currentuser><currentconfigver>12</currentconfigver>"
    "<autologin>1</autologin><extra>dropped</extra></logininfolist>";

TEST_F(LoginList, ReadsEveryEntryWhateverItsNameAndRemembersAll) {
    CLoginList list;
    ASSERT_TRUE(list.Open(put("login/login.xml", kList)));
    std::vector<stLoginUser> users;
    ASSERT_TRUE(list.GetUsers(users));
    ASSERT_EQ(users.size(), 4u);
    // The file says rememberpassword 0 for this record, yet it loads as true.
    EXPECT_EQ(users[0], (stLoginUser{"alice", "pw1", true, "", ""}));
    EXPECT_EQ(users[1], (stLoginUser{WideToAnsi(L"张三"), "pw2", true, "tq", "qq"}));
    // A missing username gives an empty name; the record is kept, so later records do not shift.
    EXPECT_EQ(users[2], (stLoginUser{"", "nameless", true, "", ""}));
    EXPECT_EQ(list.GetCurrentUser(), "alice");
    EXPECT_EQ(list.GetCurrentConfigVer(), 12);
    EXPECT_TRUE(list.GetAutoLogin());
}

// A list nested 100,000 deep, more levels than a reader going one call
// deeper a level has stack for, opens as no list: refused before it is
// read.
TEST_F(LoginList, AListNestedTooDeepIsRefused) {
    std::string deep = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    CLoginList list;
    EXPECT_FALSE(list.Open(put("login/login.xml", deep)));
    std::vector<stLoginUser> users;
    list.GetUsers(users);
    EXPECT_TRUE(users.empty());
}

TEST_F(LoginList, SaveWritesLayoutRememberOneAndDropsOtherElements) {
    const auto path = put("login/login.xml", kList);
    CLoginList list;
    ASSERT_TRUE(list.Open(path));
    // The file held 12, so finding 0 in the text below shows that Save writes the list's current
    // state.
    list.SetCurrentConfigVer(0);
    list.Save();
    const std::string text = read(path);
    EXPECT_EQ(text.find("<rememberpassword>0"), std::string::npos);
    EXPECT_EQ(text.find("extra"), std::string::npos);
    // The record read from an entry element comes back as users, with its name in UTF-8 again.
    EXPECT_NE(text.find("<users><username>\xE5\xBC\xA0\xE4\xB8\x89</username><password>pw2"
                        "</password><rememberpassword>1</rememberpassword><token>tq</token>"
                        "<from>qq</from></users>"),
              std::string::npos)
        << text;
    // The nameless record gains an empty username element, placed before the password.
    EXPECT_NE(text.find("<users><username/><password>nameless</password>"), std::string::npos);
    EXPECT_NE(text.find("</logininfo><currentuser>alice</currentuser><currentconfigver>0"
                        "</currentconfigver><autologin>1</autologin></logininfolist>"),
              std::string::npos);
    // Masking with 0777 leaves just the permission bits; 0600 means read and write for the owner
    // and nothing for others.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CLoginList again;
    ASSERT_TRUE(again.Open(path));
    stLoginUser found;
    // An empty origin matches whatever origin is stored: this record's is qq.
    ASSERT_TRUE(again.FindUser(WideToAnsi(L"张三"), found, ""));
    EXPECT_EQ(found.password, "pw2");
}

TEST_F(LoginList, FindUserHonoursOrigin) {
    CLoginList list;
    ASSERT_TRUE(list.Open(put("login/login.xml", kList)));
    stLoginUser found;
    // Two records are named alice; with no origin given, the first in file order wins.
    ASSERT_TRUE(list.FindUser("alice", found, ""));
    EXPECT_EQ(found.password, "pw1");
    ASSERT_TRUE(list.FindUser("alice", found, "sina"));
    EXPECT_EQ(found.password, "pw3");
    // A qq record exists, but under another name: name and origin must match in the same record.
    EXPECT_FALSE(list.FindUser("alice", found, "qq"));
    ASSERT_TRUE(list.FindUserByFrom("qq", found));
    EXPECT_EQ(found.token, "tq");
    EXPECT_TRUE(list.HasUser("alice"));
    EXPECT_FALSE(list.HasUser("Alice"));
}

// The password is replaced in each case, but the token changes only when both origins are equal
// and not empty and the new token is not empty. In the last case, qq against a stored sina leaves
// t0 in place.
TEST(LoginListRecords, UpdateUserStoresTokenOnlyForTheSameOutsideOrigin) {
    struct Case {
        stLoginUser stored;
        stLoginUser given;
        std::string token;
    };
    const Case cases[] = {
        {{"u", "old", false, "", ""}, {"u", "new", false, "tk", ""}, ""},
        {{"u", "old", false, "t0", "sina"}, {"u", "new", false, "t1", "sina"}, "t1"},
        {{"u", "old", false, "t0", "sina"}, {"u", "new", false, "", "sina"}, "t0"},
        {{"u", "old", false, "t0", "sina"}, {"u", "new", false, "t1", "qq"}, "t0"},
    };
    for (const auto& c : cases) {
        CLoginList list;
        list.AddUser(c.stored);
        list.UpdateUser(c.given);
        stLoginUser found;
        ASSERT_TRUE(list.FindUser("u", found, ""));
        EXPECT_EQ(found.password, "new");
        // Both the stored and the given record say false, so the list itself sets remember.
        EXPECT_TRUE(found.remember);
        EXPECT_EQ(found.token, c.token);
        // The stored origin survives an update that names a different one.
        EXPECT_EQ(found.from, c.stored.from);
    }
}

TEST_F(LoginList, FreshListSavesDefaultsAndDuplicates) {
    CLoginList list;
    // Open fails because there is no file, but the path is kept, and the later Save calls use it.
    EXPECT_FALSE(list.Open(dir_ / "login" / "login.xml"));
    EXPECT_EQ(list.GetCurrentUser(), "");
    EXPECT_EQ(list.GetCurrentConfigVer(), 0);
    EXPECT_FALSE(list.GetAutoLogin());
    const stLoginUser user{"bob", "pw", true, "", ""};
    list.AddUser(user);
    // AddUser does not merge equal records; both copies must survive saving and loading.
    list.AddUser(user);
    list.Save();  // no login folder yet: nothing written, state kept
    EXPECT_FALSE(std::filesystem::exists(dir_ / "login" / "login.xml"));
    std::filesystem::create_directories(dir_ / "login");
    list.Save();
    const std::string text = read(dir_ / "login" / "login.xml");
    EXPECT_NE(text.find("<currentuser/><currentconfigver>0</currentconfigver>"
                        "<autologin>0</autologin>"),
              std::string::npos)
        << text;
    CLoginList again;
    ASSERT_TRUE(again.Open(dir_ / "login" / "login.xml"));
    std::vector<stLoginUser> users;
    again.GetUsers(users);
    EXPECT_EQ(users, (std::vector<stLoginUser>{user, user}));
}

TEST_F(LoginList, AutoLoginIsOnlyTheIntegerOne) {
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"true", false}, {"2", false},
                                                  {"0", false}};
    for (const auto& [text, expected] : cases) {
        CLoginList list;
        // The result of Open is ignored because these texts have no logininfo element, which makes
        // it return false even though autologin is still read.
        list.Open(put("l.xml", std::string("<logininfolist><autologin>") + text +
                                   "</autologin></logininfolist>"));
        EXPECT_EQ(list.GetAutoLogin(), expected) << text;
    }
}

// A false result from Open does not mean that nothing was loaded: the keys beside the account list
// keep their values.
TEST_F(LoginList, WithoutAccountListOpenFailsButKeysAreRead) {
    CLoginList list;
    EXPECT_FALSE(list.Open(put("l.xml", "<logininfolist><currentuser>x</currentuser>"
                                        "<currentconfigver>9</currentconfigver></logininfolist>")));
    EXPECT_EQ(list.GetCurrentUser(), "x");
    EXPECT_EQ(list.GetCurrentConfigVer(), 9);
}

TEST(LoginListRecords, RemoveUsersFromKeepsOthersInOrder) {
    CLoginList list;
    // The two qq records are not adjacent, so the check covers a removal between kept records as
    // well as one at the end.
    list.AddUsers({{"a", "", true, "", ""}, {"b", "", true, "t", "qq"}, {"c", "", true, "", ""},
                   {"d", "", true, "t", "qq"}});
    list.RemoveUsersFrom("qq");
    std::vector<stLoginUser> users;
    list.GetUsers(users);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].username, "a");
    EXPECT_EQ(users[1].username, "c");
}

}  // namespace
