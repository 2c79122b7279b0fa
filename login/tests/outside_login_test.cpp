/*
 * Checks the login through an outside service: parsing the authorisation record into an account,
 * remembering that account in the login list, building the form that posts its token, and running
 * the exchange against a local test server. The exchange test joins the last two steps and reads
 * its outcome from the result, the cookie array and the token file written to the temp folder.
 */
#include "outside_login.h"

#include "login_exchange.h"
#include "temp_folder.h"
#include "testkit/httpd/login_routes.h"
#include "token_files.h"

namespace {

TEST(OutsideLogin, AuthorisationRecordGivesTheAccount) {
    struct Case {
        std::string record;
        bool ok;
        stLoginUser user;
    };
    // After context=, the fields are read by position: kind, account, password, then reverse=.
    // Fields before context are skipped, and an empty password or an empty reverse value is
    // accepted. The third record has no reverse field and the fourth has it ahead of context, so
    // both are refused.
    const Case cases[] = {
        {"type=1;my=2;context=TOK;qq;alice;pw;reverse=0;", true, {"alice", "pw", true, "TOK", "qq"}},
        {"context=T2;sina;bob;;reverse=;", true, {"bob", "", true, "T2", "sina"}},
        {"context=T3;sina;carol;pw;", false, {}},
        {"type=1;reverse=0;context=T;qq;a;b;", false, {}},
    };
    for (const auto& c : cases) {
        stLoginUser user;
        EXPECT_EQ(ParseAuthorisationRecord(c.record, user), c.ok) << c.record;
        if (c.ok) {
            EXPECT_EQ(user, c.user) << c.record;
        }
    }
}

TEST(OutsideLogin, OneRememberedAccountPerKind) {
    CLoginList list;
    list.AddUsers({{"own", "p", true, "", ""}, {"q1", "p", true, "t1", "qq"}, {"s1", "p", true, "t", "sina"}});
    // q2 has the kind of q1 but another name, so q1 goes and q2 joins at the end: own, s1, q2. The
    // next call finds s1 itself and updates it in place, which is why s1 stays ahead of q2. The
    // account with an empty kind is left alone.
    RememberOutsideUser(list, {"q2", "p2", true, "t2", "qq"});
    RememberOutsideUser(list, {"s1", "p3", true, "t3", "sina"});
    std::vector<stLoginUser> users;
    list.GetUsers(users);
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].username, "own");
    EXPECT_EQ(users[1], (stLoginUser{"s1", "p3", true, "t3", "sina"}));
    EXPECT_EQ(users[2], (stLoginUser{"q2", "p2", true, "t2", "qq"}));
}

TEST(OutsideLogin, TokenAndOriginAreEscapedInThePostedForm) {
    const LoginRequest request = BuildThirdPassportRequest("https://h/tp?", "a&b=c", "qq");
    EXPECT_EQ(request.url, "https://h/tp?fromhost=QV_talvor");
    // Unescaped, the & and = inside the token would split it into a second form field.
    EXPECT_EQ(request.form, "access_token=a%26b%3Dc&from=qq");
}

using OutsideExchange = login::test::TempFolderTest;

TEST_F(OutsideExchange, TokenLogsInAndStartsFromAnEmptyJar) {
    testkit::LoginRoutes routes;
    // The token holds an & on purpose: sent unescaped it would arrive as "tok", the very token
    // that is refused further down.
    routes.addOutsideToken("tok&1", "qq", {"", "qquser", "LQ", "SQ", "", 1});
    testkit::HttpServer server;
    routes.addRoutes(server);
    ASSERT_TRUE(server.start());
    const std::string third = server.baseUrl() + testkit::LoginRoutes::kThirdPassport + "?";
    // A cookie left from an earlier login, in the tab-separated cookie jar format. The count of 1
    // below shows that it does not reach the new result.
    put("qirvo_cookie.jar", "127.0.0.1\tFALSE\t/\tFALSE\t0\tstale\tv\n");
    stCookieItem cookies[6];
    stHttpConnection direct;
    auto result = RunLoginExchange(BuildThirdPassportRequest(third, "tok&1", "qq"), third,
                                   ConnectionAttempts(direct, ""), dir_, cookies, 6,
                                   ExchangeKind::Outside, true);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.cookieCount, 1);
    EXPECT_STREQ(cookies[0].name, "QirvoSession");
    EXPECT_EQ(CTokenReader(dir_ / "token.dat").GetUserName(), "qquser");

    // Only "tok&1" is registered with the server, so this shorter token is refused and the
    // server's reason comes back as wide text.
    result = RunLoginExchange(BuildThirdPassportRequest(third, "tok", "qq"), third,
                              ConnectionAttempts(direct, ""), dir_, cookies, 6,
                              ExchangeKind::Outside, true);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.message, L"用户未绑定或AppKey、AccessToken错误");
}

}  // namespace
