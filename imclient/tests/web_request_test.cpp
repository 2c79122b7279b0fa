// Web requests of the IM windows against a local web server: header lines,
// the cookie line, completion on the UI thread, cookies of the reply.
#include <gtest/gtest.h>

#include <thread>

#include "http_server.h"
#include "net/web_request.h"
#include "purple_session.h"

namespace imtest {
namespace {

TEST(WebRequest, HeaderLinesAreTrimmedEndedAndAddedOnceWhenAsked) {
    utils::CWebRequestFactory factory;
    auto request = factory.CreateRequest({}, "", 0);
    const auto defaults = request->Headers().size();
    request->AddRequestHeader("  X-One: 1  ");
    request->AddRequestHeader("x-one: 2", utils::kAddHeaderIfNew);
    request->AddRequestHeader("X-One: 3");
    request->AddRequestHeader("   ");
    const std::vector<std::string> added(request->Headers().begin() + static_cast<long>(defaults),
                                         request->Headers().end());
    EXPECT_EQ(added, (std::vector<std::string>{"X-One: 1\r\n", "X-One: 3\r\n"}));
    EXPECT_NE(factory.CreateRequest({}, "", 0)->Id(), request->Id());
}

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
    auto request = factory.CreateRequest(
        [&](const utils::THttpResponseResult& result) {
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
    EXPECT_EQ(CHttpResponseHeaders(results[0].headers).GetCookie("LoginStateCookie"), "LS9");

    auto missing = factory.CreateRequest([&](const utils::THttpResponseResult& r) { results.push_back(r); }, "", 0);
    missing->Send("http://127.0.0.1:" + std::to_string(server.port()) + "/none", utils::kHttpGet);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1].status, 404);
    factory.Shutdown();
}

}  // namespace
}  // namespace imtest
