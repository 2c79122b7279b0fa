/*
 * Checks how a guest account is obtained: a time count and a shared constant give a signature,
 * both go into the request address, and the XML reply yields a name and a password. The pure steps
 * are compared with fixed values first, then the whole request runs against a local server that
 * knows the same constant. The last checks cover which service addresses may be asked at all.
 */
#include "guest_account.h"

#include <gtest/gtest.h>

#include "testkit/httpd/login_routes.h"

namespace {

TEST(GuestAccount, TicksAndSignatureFollowTheServiceRule) {
    // Second 0 gives the base value and each second adds 100000000: 621355968000000000 +
    // 1700000000 * 100000000 = 791355968000000000.
    EXPECT_EQ(login::guestTicks(0), 621355968000000000LL);
    EXPECT_EQ(login::guestTicks(1700000000), 791355968000000000LL);
    EXPECT_EQ(login::guestSignature(621355968000000000LL, "Qv@Kmr#2011!"),
              "bc0d1f46821c632c98c7980dcd4a3228");
    login::GuestSettings settings{"http://h", "abcdefghijkl"};
    // The address carries the count in clear beside the code made from it, so both must come from
    // the same moment.
    EXPECT_EQ(login::guestAccountUrl(settings, 1685000000),
              "http://h/rest/kmr/registerinterface.aspx?ticks=789855968000000000&code="
              "81305f0be19ac010be9c97478b4cea72");
}

// The error element must be present and 0. A reply with name and password but no error element
// fails, as does one without a password.
TEST(GuestAccount, OnlyAnErrorFreeReplyGivesAnAccount) {
    struct Case {
        const char* body;
        bool ok;
    };
    const Case cases[] = {
        {"<result><error>0</error><username>g1</username><password>p1</password></result>", true},
        {"<result><error>2</error><username>g1</username><password>p1</password></result>", false},
        {"<result><error>0</error><username>g1</username></result>", false},
        {"<result><username>g1</username><password>p1</password></result>", false},
        {"not xml", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Fresh strings for each row, so a failed parse cannot pass with values left by an earlier
        // one.
        std::string user, password;
        EXPECT_EQ(login::parseGuestReply(c.body, user, password), c.ok) << c.body;
        if (c.ok) {
            EXPECT_EQ(user, "g1");
            EXPECT_EQ(password, "p1");
        }
    }
}

TEST(GuestAccount, SignedRequestGetsTheAccountFromTheService) {
    testkit::LoginRoutes routes;
    // The literal is split before 7 because a hex escape takes every hex digit that follows it.
    routes.setGuest("abcdefghijkl", "\xD3\xCE\xBF\xCD" "7", "pw7");  // 游客7
    testkit::HttpServer server;
    routes.addRoutes(server);
    ASSERT_TRUE(server.start());
    std::string user, password;
    ASSERT_TRUE(login::requestGuestAccount({server.baseUrl(), "abcdefghijkl"}, std::time(nullptr),
                                           user, password, true));
    EXPECT_EQ(user, "\xD3\xCE\xBF\xCD" "7");
    EXPECT_EQ(password, "pw7");
    // A constant of the same length but other letters gives a signature the service does not
    // accept.
    EXPECT_FALSE(login::requestGuestAccount({server.baseUrl(), "wrongconstnt"}, std::time(nullptr),
                                            user, password, true));
    // The answer holds a password: plain http only where the deployment allows it.
    const std::size_t asked = server.requests().size();
    EXPECT_FALSE(login::requestGuestAccount({server.baseUrl(), "abcdefghijkl"}, std::time(nullptr),
                                            user, password, false));
    EXPECT_EQ(server.requests().size(), asked);
}

// The flag adds plain http and nothing else: ftp and an empty address stay refused with it set.
TEST(GuestAccount, OnlyHttpsOrAllowedPlainHttpServicesAreAsked) {
    const struct {
        const char* service;
        bool allowPlainHttp;
        bool asked;
    } rows[] = {
        {"https://member.example", false, true},  {"https://member.example", true, true},
        {"http://member.example", false, false},  {"http://member.example", true, true},
        {"ftp://member.example", true, false},    {"", true, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(login::guestServiceAllowed({r.service}, r.allowPlainHttp), r.asked)
            << r.service << " " << r.allowPlainHttp;
}

}  // namespace
