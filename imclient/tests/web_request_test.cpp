// Web requests of the IM windows against a local web server: header lines,
// the cookie line, completion on the UI thread, cookies of the reply, and
// users' data documents.
#include "net/web_request.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/app_options.h"
#include "hostile_peer.h"
#include "http_server.h"
#include "im_web_routes.h"
#include "net/cookie_manager.h"
#include "net/user_data.h"
#include "purple_session.h"
#include "text/text.h"

namespace imtest {
namespace {

// Only lines added by the test are compared, so the factory's default headers may change without
// breaking it.
TEST(WebRequest, HeaderLinesAreTrimmedEndedAndAddedOnceWhenAsked) {
    utils::CWebRequestFactory factory;
    auto request = factory.CreateRequest({}, "", 0);
    // The count before any addition marks where the test's own lines begin in Headers().
    const auto defaults = request->Headers().size();
    request->AddRequestHeader("  X-One: 1  ");
    // Names are matched without regard to case: x-one is already there as X-One, so with this flag
    // the line is dropped.
    request->AddRequestHeader("x-one: 2", utils::kAddHeaderIfNew);
    // Without the flag a repeated name is added as a second line.
    request->AddRequestHeader("X-One: 3");
    // Nothing is left after trimming, so no line is added.
    request->AddRequestHeader("   ");
    // A peer's line break inside a value would start a header of its own.
    request->AddRequestHeader("Cookie: LoginStateCookie=a\r\nX-Injected: 1");
    // A control character in the value drops the whole line instead of being cut out of it.
    request->AddRequestHeader("X-Two: a\x01b");
    const std::vector<std::string> added(request->Headers().begin() + static_cast<long>(defaults),
                                         request->Headers().end());
    EXPECT_EQ(added, (std::vector<std::string>{"X-One: 1\r\n", "X-One: 3\r\n"}));
    // Two requests of one factory never share an id here, which lets a caller tell them apart.
    EXPECT_NE(factory.CreateRequest({}, "", 0)->Id(), request->Id());
}

// Header names match in any case but in full, so X-Set-Cookie is no source. The last line for a
// name wins, s2 over s1, and values stay as sent: ab%3D is not decoded. Attributes such as Path
// are not cookies, and a name not found gives an empty string.
TEST(WebRequest, CookiesAreReadFromTheSetCookieLines) {
    const CHttpResponseHeaders headers(
        "HTTP/1.1 200 OK\r\nSet-Cookie: LoginStateCookie=ab%3D; Path=/\r\nset-cookie: SnapCookie=s1\r\n"
        "X-Set-Cookie: Fake=1\r\nSet-Cookie: SnapCookie=s2; HttpOnly\r\n\r\n");
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"LoginStateCookie", "ab%3D"}, {"SnapCookie", "s2"}, {"Fake", ""}, {"Path", ""}, {"Missing", ""}};
    for (const auto& c : cases) EXPECT_EQ(headers.GetCookie(c.name), c.value) << c.name;
}

TEST(WebRequest, GetCompletesOnTheUiThreadWithBodyStatusAndCookies) {
    testkit::HttpServer server;
    // The route sends back the headers it received, so the client's outgoing lines can be checked
    // from the reply's body.
    server.route("GET", "/im/echo", [](const testkit::HttpRequest& request) {
        testkit::HttpResponse response;
        response.body = "cookie=" + (request.headers.count("cookie") ? request.headers.at("cookie") : "") +
                        " accept=" + (request.headers.count("accept") ? request.headers.at("accept") : "");
        response.headers["Set-Cookie"] = "LoginStateCookie=LS9; Path=/";
        return response;
    });
    ASSERT_TRUE(server.start());
    utils::CWebRequestFactory factory;
    std::vector<utils::THttpResponseResult> results;
    const auto ui = std::this_thread::get_id();
    // The second argument is ready header text with its own line end, as CookieLine() builds it.
    auto request = factory.CreateRequest(
        [&](const utils::THttpResponseResult& result) {
            // The test's own thread plays the UI thread: it runs the message loop inside
            // pumpUntil, and the callback has to arrive there.
            EXPECT_EQ(std::this_thread::get_id(), ui);
            results.push_back(result);
        },
        "Cookie: LoginStateCookie=LS1; SnapCookie=SN1;\r\n", 0);
    request->AddRequestHeader("Accept: text/html", utils::kAddHeaderIfNew);  // the default stays
    request->Send("http://127.0.0.1:" + std::to_string(server.port()) + "/im/echo", utils::kHttpGet);
    EXPECT_TRUE(results.empty());  // never before the current message ends
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].errorCode, 0);
    EXPECT_EQ(results[0].status, 200);
    EXPECT_EQ(results[0].body, L"cookie=LoginStateCookie=LS1; SnapCookie=SN1; accept=*/*");
    // The raw header text of the result is enough to read the new cookie from; LS9 is the
    // server's, LS1 was the client's.
    EXPECT_EQ(CHttpResponseHeaders(results[0].headers).GetCookie("LoginStateCookie"), "LS9");

    // An HTTP error is still a completed request: the callback comes with the status 404.
    auto missing = factory.CreateRequest([&](const utils::THttpResponseResult& r) { results.push_back(r); }, "", 0);
    missing->Send("http://127.0.0.1:" + std::to_string(server.port()) + "/none", utils::kHttpGet);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1].status, 404);
    // Shut down while results still exists: it is declared after the factory and so is destroyed
    // first, yet the callbacks write to it.
    factory.Shutdown();
}

// The two cookies stand or fall together: one refused value leaves the whole line empty. A
// semicolon is refused as well as control characters, since it would begin another cookie.
TEST(WebRequest, CookieValuesWithControlCharactersAreNotKept) {
    ui::CCookieManagerImpl cookies;
    const struct {
        const char* loginState;
        const char* snap;
        const char* line;
    } cases[] = {
        {"LS1", "SN1", "Cookie: LoginStateCookie=LS1; SnapCookie=SN1;\r\n"},
        {"LS1\r\nX-Injected: 1", "SN1", ""},
        {"LS1", "SN1\n", ""},
        {"LS1\t", "SN1", ""},
        {"LS1; Evil=1", "SN1", ""},
    };
    for (const auto& c : cases) {
        // A good pair is stored first, so an empty line afterwards shows that a refused pair
        // clears the old one and does not merely leave it in place.
        cookies.SetCookies("before", "before");
        cookies.SetCookies(c.loginState, c.snap);
        EXPECT_EQ(cookies.CookieLine(), c.line) << c.loginState << "|" << c.snap;
    }
}

// A peer that never answers, and one whose body never ends: each request
// fails within the factory's time, holding at most its bytes.
TEST(WebRequest, ASilentOrEndlessPeerEndsTheRequestWithinItsBounds) {
    // The first number is maxBytes, 262144, which the body is measured against below.
    const utils::WebRequestLimits limits{256 * 1024, 2000};
    for (const auto mode : {testkit::HostilePeer::Mode::Silent, testkit::HostilePeer::Mode::EndlessBody}) {
        testkit::HostilePeer peer(mode);
        ASSERT_TRUE(peer.start());
        // Peer and factory are new for each mode, and the factory, declared later, is gone before
        // the peer it talks to.
        utils::CWebRequestFactory factory(limits);
        std::vector<utils::THttpResponseResult> results;
        const auto started = std::chrono::steady_clock::now();
        // The test keeps no hold on the request after this statement; the result must come all the
        // same.
        factory.CreateRequest([&](const utils::THttpResponseResult& r) { results.push_back(r); }, "", 0)
            ->Send("http://127.0.0.1:" + std::to_string(peer.port()) + "/data.xml", utils::kHttpGet);
        // Generous for a loaded machine; without bounds neither ever ends.
        ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }, std::chrono::seconds(60)));
        // Shorter than the 60 seconds of waiting above, so a request that ends late is reported as
        // late and not as missing.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(45));
        // An endless body counts as a failure even though bytes did arrive.
        EXPECT_NE(results[0].errorCode, 0);
        EXPECT_LE(results[0].body.size(), limits.maxBytes);
        factory.Shutdown();
    }
}

TEST(UserData, AddressesComeFromTheOptionWithTheNamePercentEncoded) {
    const struct {
        const wchar_t* option;  // nullptr: no option
        const wchar_t* user;
        const char* address;
    } cases[] = {
        {nullptr, L"alice", ""},
        {L"users.example.com", L"alice", "https://users.example.com/qirvoclient/getuserforim.aspx?username=alice&type=1"},
        {L"http://127.0.0.1:9/", L"a&type=2 张", "http://127.0.0.1:9/qirvoclient/getuserforim.aspx?username=a%26type%3D2%20%E5%BC%A0&type=1"},
    };
    for (const auto& c : cases) {
        auto& options = GetAppOptionTable()->entries;
        // Erased first so that the row without an option does not see the one before it.
        options.erase(L"UserDataServer");
        if (c.option) options[L"UserDataServer"] = c.option;
        EXPECT_EQ(UserDataAddress(c.user, 1), c.address);
    }
    // The table is reached by a plain function and not owned by the test, so the option would
    // otherwise stay for later tests.
    FreeAppOptionTable(GetAppOptionTable());
}

// Covers a good document, a 404, a body that does not parse, and at the end no server at all; each
// one reaches the callback, and the failures set its flag.
TEST(UserData, RecordsArriveLaterWithErrorsFlagged) {
    testkit::HttpServer server;
    testkit::ImWebRoutes routes;
    routes.install(server);
    ASSERT_TRUE(server.start());
    routes.addUserData("alice", "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><truename>王小丫</truename>"
                                "<logourl>http://h/al.png</logourl></user>");
    routes.addUserData("broken", "<user><truename>");
    // The scheme is written out because a bare host would be asked over https, which this plain
    // local server does not speak.
    GetAppOptionTable()->entries[L"UserDataServer"] = L"http://127.0.0.1:" + std::to_wstring(server.port());

    const struct {
        const wchar_t* user;
        bool error;
        const wchar_t* trueName;
    } cases[] = {
        {L"alice", false, L"王小丫"},
        {L"nobody", true, L""},  // 404
        {L"broken", true, L""},  // not a document
    };
    for (const auto& c : cases) {
        bool came = false, error = false;
        UserDataRecord record;
        std::wstring user;
        // The callback writes to locals of this round, so each fetch is waited for before the next
        // one starts.
        FetchUserData(c.user, [&](const UserDataRecord& r, const std::wstring& u, bool e) {
            record = r, user = u, error = e, came = true;
        });
        EXPECT_FALSE(came);  // never before the current message ends
        ASSERT_TRUE(pumpUntil([&] { return came; })) << plat::text::toUtf8(c.user);
        // The name asked for comes back with the answer, on failure too, so a caller can match the
        // two.
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(error, c.error);
        // A failed fetch hands over a record whose fields read as empty.
        EXPECT_EQ(record.Get(L"truename"), c.trueName);
    }
    const auto requests = routes.requests();
    ASSERT_FALSE(requests.empty());
    // The fetch asks for type 1 by itself, and sends no sign-in cookie to the user-data server.
    EXPECT_EQ(requests[0].query.at("type"), "1");
    EXPECT_TRUE(requests[0].cookie.empty());

    // With no option there is no address to ask, yet the callback still comes, flagged as an
    // error; a caller need not treat this case apart.
    GetAppOptionTable()->entries.erase(L"UserDataServer");
    bool came = false, error = false;
    FetchUserData(L"alice", [&](const UserDataRecord&, const std::wstring&, bool e) { error = e, came = true; });
    ASSERT_TRUE(pumpUntil([&] { return came; }));
    EXPECT_TRUE(error);
    // FetchUserData is given no factory, so the shared one is shut down here before the local
    // server goes away.
    GetWebRequestFactory().Shutdown();
    FreeAppOptionTable(GetAppOptionTable());
}

// The local server's passport and follow routes answer as the client reads
// them: the sign-in cookies, the follow lists of the cookie's user, the
// delete result, and the chat-room log.
TEST(LocalImRoutes, PassportCookiesFollowListsAndDeletes) {
    testkit::HttpServer server;
    testkit::ImWebRoutes routes;
    routes.install(server);
    ASSERT_TRUE(server.start());
    // The & in the password would split the form's field if it were sent unencoded, so the sign-in
    // also tests the encoding.
    routes.addPassportUser("alice", "pa&ss");
    // The two lists are separate: bob follows alice, while alice follows carol. The delete rows
    // below depend on this.
    routes.addFollower("alice", {"11", "鲍勃", "bob", "http://h/b.png"});
    routes.addFollowing("alice", {"12", "卡萝", "carol", ""});
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());

    // Shared between the caller and the callback: should the wait time out, a late answer still
    // writes to a live object.
    struct Reply {
        bool came = false;
        utils::THttpResponseResult result;
    };
    // Turns the asynchronous request into a plain call by running the message loop until the
    // answer is in. EXPECT is used for the wait because ASSERT cannot return from a lambda that
    // gives back a value.
    auto get = [&](const std::string& path, const std::string& cookie) {
        auto reply = std::make_shared<Reply>();
        auto request = GetWebRequestFactory().CreateRequest(
            [reply](const utils::THttpResponseResult& r) { reply->result = r, reply->came = true; }, "", 0);
        // An empty cookie means no header line at all, which is how the row without a sign-in is
        // sent.
        if (!cookie.empty()) request->AddRequestHeader(cookie);
        request->Send(base + path, utils::kHttpGet);
        EXPECT_TRUE(pumpUntil([&] { return reply->came; })) << path;
        return reply->result;
    };
    auto login = [&](const std::string& password) {
        auto reply = std::make_shared<Reply>();
        auto request = GetWebRequestFactory().CreateRequest(
            [reply](const utils::THttpResponseResult& r) { reply->result = r, reply->came = true; }, "", 0);
        // PostForm takes the fields as plain names and values; the encoding is its own work.
        request->PostForm(base + testkit::ImWebRoutes::kLogin,
                          {{"username", "alice"}, {"password", password}, {"im", "1"}});
        EXPECT_TRUE(pumpUntil([&] { return reply->came; }));
        return reply->result;
    };
    const auto refused = login("wrong");
    // A refused sign-in is told by the body, -1, and by the lack of cookies.
    EXPECT_EQ(refused.body, L"-1");
    EXPECT_TRUE(CHttpResponseHeaders(refused.headers).GetCookie("LoginStateCookie").empty());
    const auto signedIn = login("pa&ss");
    EXPECT_EQ(signedIn.body, L"1");
    const CHttpResponseHeaders headers(signedIn.headers);
    EXPECT_EQ(headers.GetCookie("LoginStateCookie"), "state-alice");
    EXPECT_EQ(headers.GetCookie("SnapCookie"), "snap-alice");
    for (const auto& r : routes.requests()) EXPECT_EQ(r.fields.count("password"), 0u) << "never recorded";

    // These are the cookie values just checked in the sign-in's answer; the server knows the user
    // by them.
    const std::string cookie = "Cookie: LoginStateCookie=state-alice; SnapCookie=snap-alice;";
    // The rows run in order against one server and depend on it: carol is listed, then deleted,
    // then the list is empty. Deleting bob answers 0 because alice does not follow him; deleting
    // carol answers 3. The chat-room row has to stay last, as its request is read back below.
    const struct {
        const char* path;
        bool withCookie;
        long status;
        const wchar_t* contains;
    } rows[] = {
        {"/rest/XMLGetFollowMy.aspx?count=20&page=0", true, 200,
         L"<user><user_id>11</user_id><user_name>鲍勃</user_name><tuser_name>bob</tuser_name>"},
        {"/rest/XMLGetMyFollow.aspx?count=20&page=0", true, 200, L"<tuser_name>carol</tuser_name>"},
        {"/rest/XMLGetMyFollow.aspx?count=20&page=0", false, 403, L"-1"},
        {"/rest/XMLUserDeleteFollowByUserName.aspx?Username=alice&euname=bob", true, 200, L"<result>0</result>"},
        {"/rest/XMLUserDeleteFollowByUserName.aspx?Username=alice&euname=carol", true, 200, L"<result>3</result>"},
        {"/rest/XMLGetMyFollow.aspx?count=20&page=0", true, 200, L"<users></users>"},
        {"/ChatRoomLog.aspx?msg=json%3A1", false, 200, L"1"},
    };
    for (const auto& r : rows) {
        const auto result = get(r.path, r.withCookie ? cookie : "");
        EXPECT_EQ(result.status, r.status) << r.path;
        EXPECT_NE(result.body.find(r.contains), std::wstring::npos) << r.path << "\n" << plat::text::toUtf8(result.body);
    }
    EXPECT_TRUE(routes.followings("alice").empty());
    // The server sees the decoded text: %3A has become a colon.
    EXPECT_EQ(routes.requests().back().query.at("msg"), "json:1");
    GetWebRequestFactory().Shutdown();
}

}  // namespace
}  // namespace imtest
