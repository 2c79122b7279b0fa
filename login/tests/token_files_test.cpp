/*
 * Follows a passport reply from its XML body to the files and the user record made from it.
 * WriteToken takes the body and CheckToken then judges it: false means that the reply was accepted
 * and is now token.dat, true means that it was refused, with the text to show. The calls therefore
 * go in that order for every reply. The last test starts from a stored token instead and checks
 * what fits into the record's fixed-size fields.
 */
#include "token_files.h"

#include <sys/stat.h>

#include "temp_folder.h"
#include "user_record.h"

namespace {

using TokenFiles = login::test::TempFolderTest;

// Builds the envelope with bare LF line ends, which the first test needs in order to see them
// become CRLF.
std::string reply(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wapuser>\n" + inner + "</wapuser>\n";
}

const std::string kComplete = reply(
    "<error>1</error>\n<username>\xE5\xBC\xA0\xE4\xB8\x89</username>\n"
    "<autologincookie>AC1</autologincookie>\n<snapcookie>SC1</snapcookie>\n<vip>2</vip>\n");

TEST_F(TokenFiles, AcceptedCompleteReplyBecomesTokenDatWithCrLf) {
    login::TokenFiles files(dir_);
    ASSERT_TRUE(files.WriteToken(kComplete));
    std::wstring text;
    EXPECT_FALSE(files.CheckToken(&text));
    const std::string tmp = read(files.tmpPath());
    EXPECT_EQ(tmp, read(files.datPath()));
    EXPECT_NE(tmp.find("<wapuser>\r\n<error>1</error>\r\n"), std::string::npos);
    // A doubled CR would mean that a line end had been converted twice.
    EXPECT_EQ(tmp.find("\r\r"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(files.datPath().c_str(), &st), 0);
    // The file holds the sign-in cookies, so only its owner may read and write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const CTokenReader reader(files.datPath());
    EXPECT_EQ(reader.GetUserName(), "\xE5\xBC\xA0\xE4\xB8\x89");
    EXPECT_EQ(reader.GetLoginStateCookie(), "AC1");
    EXPECT_EQ(reader.GetSnapCookie(), "SC1");
    EXPECT_EQ(reader.GetErrorCode(), 1);
}

// The first row has the user and both cookies and is still refused, with the text of its code. A
// code without a text of its own, such as 99, is shown as its digits.
TEST_F(TokenFiles, RejectionsShowTheirTextAndKeepTheOldToken) {
    struct Case {
        std::string body;
        std::wstring text;
    };
    const Case cases[] = {
        {reply("<error>-1</error><username>u</username><autologincookie>A</autologincookie>"
               "<snapcookie>S</snapcookie>"),
         L"用户名或密码错误"},
        {reply("<error>-3</error>"), L"用户被禁止登录"},
        {reply("<error>16</error>"), L"用户已经注销腾讯微博"},
        {reply("<error>99</error>"), L"99"},
        // Without a readable code: a sentence, never the bare code.
        {reply("<username>u</username>"), login::kUnreadableReplyText},
        {reply("<error>abc</error>"), login::kUnreadableReplyText},
        {"<html>502 Bad Gateway</html", login::kUnreadableReplyText},
        {"", login::kUnreadableReplyText},
        // Accepted, but without the user or a cookie, or with one that would
        // break a header line: the programs would run on the previous token.
        {reply("<error>1</error><username>u</username><snapcookie>S</snapcookie>"),
         login::kIncompleteReplyText},
        {reply("<error>1</error><autologincookie>A</autologincookie><snapcookie>S</snapcookie>"),
         login::kIncompleteReplyText},
        {reply("<error>1</error><username>u</username><autologincookie>A&#13;&#10;X-Injected: "
               "1</autologincookie>"
               "<snapcookie>S</snapcookie>"),
         login::kIncompleteReplyText},
        {reply("<error>1</error><username>u</username><autologincookie>A</autologincookie>"
               "<snapcookie>S\nT</snapcookie>"),
         login::kIncompleteReplyText},
        // A ";" would end the cookie and start one of the passport's choosing.
        {reply("<error>1</error><username>u</username><autologincookie>A;admin=1</autologincookie>"
               "<snapcookie>S</snapcookie>"),
         login::kIncompleteReplyText},
        {reply("<error>1</error><username>u</username><autologincookie>A</autologincookie>"
               "<snapcookie>S; Path=/</snapcookie>"),
         login::kIncompleteReplyText},
    };
    login::TokenFiles files(dir_);
    // An earlier token is in place from the start, so every row also shows that a refusal leaves
    // it as it was.
    put("token.dat", "previous");
    for (const auto& c : cases) {
        files.WriteToken(c.body);
        std::wstring text;
        EXPECT_TRUE(files.CheckToken(&text)) << c.body;
        EXPECT_EQ(text, c.text) << c.body;
        EXPECT_EQ(read(files.datPath()), "previous");
    }
}

// The body is stored as it came: even a text such as "Not Found" replaces the old content.
TEST_F(TokenFiles, UserTypeBodyReplacesFromTxt) {
    login::TokenFiles files(dir_);
    put("from.txt", "old");
    ASSERT_TRUE(files.WriteUserType("Not Found"));
    EXPECT_EQ(read(files.fromPath()), "Not Found");
}

TEST_F(TokenFiles, UserRecordComesFromTheToken) {
    struct Case {
        std::string token;
        std::string user;
        std::string cookie;
    };
    // 64-byte field: 31 two-byte characters fit, the 32nd is not split.
    std::string longName;
    // Each character takes three bytes in the token and two in the record. 31 of them fill 62
    // bytes, 63 with the terminator; a 32nd would fill all 64 and leave no room for it.
    for (int i = 0; i < 40; ++i) longName += "\xE5\xBC\xA0";
    std::string longGbk;
    for (int i = 0; i < 31; ++i) longGbk += "\xD5\xC5";
    // An empty token still gives a user name and a cookie text with two empty values. The
    // 1100-byte login cookie gives an empty text instead, so a cookie that does not fit is dropped
    // whole and not cut short.
    const Case cases[] = {
        {kComplete, "\xD5\xC5\xC8\xFD", "LoginStateCookie=AC1;SnapCookie=SC1;"},
        {"", "default", "LoginStateCookie=;SnapCookie=;"},
        {reply("<username>" + longName + "</username><autologincookie>" + std::string(1100, 'c') +
               "</autologincookie>"),
         longGbk, ""},
        // A token kept before ";" was refused in a cookie: no cookie at all.
        {reply(
             "<username>u</username><autologincookie>A;admin=1</autologincookie><snapcookie>S</snapcookie>"),
         "u", ""},
    };
    for (const auto& c : cases) {
        const auto path = put("token.dat", c.token);
        const stUserInfo info = MakeUserInfo(path);
        EXPECT_EQ(std::string(info.username), c.user);
        EXPECT_EQ(std::string(info.cookie), c.cookie);
    }
}

}  // namespace
