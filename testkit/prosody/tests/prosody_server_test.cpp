// The local XMPP server, spoken to over a raw socket: it must accept plain
// sign-in of seeded users on loopback, refuse wrong passwords, answer the
// expert-flag query from our module and come back on the same port after a
// restart; it counts the people in a live room for an account that stays
// unseen.
#include "prosody_server.h"

#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "raw_xmpp_stream.h"
#include "room_occupants.h"

namespace {

// Runs a fresh server for each setting, once with registration off and once with it on, and reads
// the features offered before any sign-in.
TEST(ProsodyServer, OffersPlainSignInAndRegistrationOnlyWhenSwitchedOn) {
    for (const bool registration : {false, true}) {
        testkit::ProsodyServer server;
        server.setRegistrationAllowed(registration);
        ASSERT_TRUE(server.start()) << server.log();
        testkit::RawXmppStream stream(server.port());
        ASSERT_TRUE(stream.connected());
        stream.openStream(server.domain());
        const std::string features = stream.readUntil({"</stream:features>"});
        EXPECT_NE(features.find("<mechanism>PLAIN</mechanism>"), std::string::npos) << features;
        // Compared with the loop's flag, so one line demands the feature in one round and its
        // absence in the other.
        EXPECT_EQ(features.find("jabber.org/features/iq-register") != std::string::npos, registration) << features;
        EXPECT_EQ(features.find("starttls"), std::string::npos) << features;
    }
}

// A new account over the raw stream: the server takes a fresh name with
// its password and refuses a taken one, keeping the first password.
TEST(ProsodyServer, RegistersNewAccountsAndRefusesTakenNames) {
    // Seeding alice before the start makes her name the taken one below.
    testkit::ProsodyServer server;
    server.setRegistrationAllowed(true);
    ASSERT_TRUE(server.addUser("alice", "pw"));
    ASSERT_TRUE(server.start()) << server.log();
    // The answers are fragments to search for; "<conflict" is left open so that it also matches
    // when attributes follow the element's name.
    const struct {
        const char* user;
        const char* password;
        const char* answer;
    } cases[] = {{"newcomer", "fresh", "type='result'"}, {"alice", "other", "<conflict"}};
    for (const auto& c : cases) {
        // Each case has a connection of its own and sends its request before any sign-in, since a
        // new user has no account to sign in with yet.
        testkit::RawXmppStream stream(server.port());
        stream.openStream(server.domain());
        stream.readUntil({"</stream:features>"});
        ASSERT_TRUE(stream.send(std::string("<iq type='set' id='r1'><query xmlns='jabber:iq:register'><username>") +
                                c.user + "</username><password>" + c.password + "</password></query></iq>"));
        // A result is one empty element, its attributes in either order.
        const std::string reply = stream.readUntil({"</iq>", "id='r1'/>", "type='result'/>"});
        EXPECT_NE(reply.find(c.answer), std::string::npos) << c.user << ": " << reply;
    }
    // The replies alone do not show what was stored, so signing in does: the newcomer gets in with
    // the chosen password, alice still with her first one, and not with the one from the refused
    // attempt.
    for (const auto& [user, password, answer] : {std::tuple{"newcomer", "fresh", "<success"},
                                                 std::tuple{"alice", "pw", "<success"},
                                                 std::tuple{"alice", "other", "<failure"}}) {
        testkit::RawXmppStream stream(server.port());
        EXPECT_NE(stream.signIn(server.domain(), user, password).find(answer), std::string::npos) << user;
    }
}

TEST(ProsodyServer, SignInChecksThePassword) {
    testkit::ProsodyServer server;
    // The password holds a space, double quotes and a backslash, so it works only if seeding
    // carries such characters through unchanged.
    ASSERT_TRUE(server.addUser("alice", "cookie \"1\"\\x"));
    ASSERT_TRUE(server.start()) << server.log();
    // The second case is the stored password's beginning up to the space: it would be let in if
    // the password were cut there. The third is a name that was not seeded.
    const struct {
        const char* user;
        const char* password;
        const char* answer;
    } cases[] = {
        {"alice", "cookie \"1\"\\x", "<success"},
        {"alice", "cookie", "<failure"},
        {"nobody", "x", "<failure"},
    };
    for (const auto& c : cases) {
        testkit::RawXmppStream stream(server.port());
        ASSERT_TRUE(stream.connected());
        EXPECT_NE(stream.signIn(server.domain(), c.user, c.password).find(c.answer), std::string::npos)
            << c.user << " / " << c.password;
    }
}

TEST(ProsodyServer, AnswersTheExpertFlagQuery) {
    testkit::ProsodyServer server;
    // The third argument marks the expert; the other user leaves it at its default and must read
    // as "0".
    ASSERT_TRUE(server.addUser("expert", "pw", true));
    ASSERT_TRUE(server.addUser("plain", "pw"));
    ASSERT_TRUE(server.start()) << server.log();
    for (const auto& [user, flag] : {std::pair{"expert", "1"}, std::pair{"plain", "0"}}) {
        testkit::RawXmppStream stream(server.port());
        ASSERT_NE(stream.signIn(server.domain(), user, "pw").find("<success"), std::string::npos);
        // XMPP wants a new stream after a successful sign-in. Its features are read off before the
        // bind request, and the bind's reply before the query, so that the last read meets the
        // query's own answer.
        stream.openStream(server.domain());
        stream.readUntil({"</stream:features>"});
        ASSERT_TRUE(stream.send("<iq type='set' id='b1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></iq>"));
        stream.readUntil({"</iq>"});
        // The query goes to the server's domain, not to a user, and the flag comes back as an
        // attribute of the reply.
        stream.send(std::string("<iq type='get' id='m1' to='") + server.domain() + "'><query xmlns='" +
                    testkit::kMasterhandNamespace + "'/></iq>");
        const std::string reply = stream.readUntil({"</iq>"});
        EXPECT_NE(reply.find(std::string("masterhand='") + flag + "'"), std::string::npos) << user << ": " << reply;
    }
}

// The count follows who is in the expert's room, the host included; the
// counting account sends no presence; rooms that are not there, or whose
// name is no plain one, give no count.
TEST(ProsodyServer, CountsTheOccupantsOfALiveRoom) {
    testkit::ProsodyServer server;
    ASSERT_TRUE(server.addUser("host", "pw", true));
    ASSERT_TRUE(server.addUser("guest", "pw"));
    ASSERT_TRUE(server.addUser("counter", "pw"));
    ASSERT_TRUE(server.start()) << server.log();
    // Each count is a separate call under the "counter" account, which never joins the room; any
    // presence of its own there would show in the numbers below.
    const auto count = [&](const std::string& room) { return testkit::roomOccupantCount(server, "counter", "pw", room); };
    // Zero, not nullopt: the expert's room is already known to the server before anybody has
    // entered it.
    EXPECT_EQ(count("host"), 0);
    // The ASSERT macros return from the function they stand in, so the lambda has to return void.
    // A failure inside leaves only the lambda, not the test.
    const auto join = [&](testkit::RawXmppStream& stream, const std::string& user) {
        ASSERT_TRUE(stream.signInAndBind(server.domain(), user, "pw", "live"));
        stream.send("<presence to='host@" + server.conferenceDomain() + "/" + user +
                    "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
        // Status 110 marks the presence that tells an occupant of their own entry. Waiting for it
        // makes sure the join has taken effect before the next count; both quote styles are
        // accepted.
        const std::string self = stream.readUntil({"status code='110'", "status code=\"110\""});
        ASSERT_NE(self.find("110"), std::string::npos) << user << ": " << self;
    };
    // Declared in the test's outer scope, so the host's connection stays open through all the
    // counts that follow.
    testkit::RawXmppStream host(server.port());
    join(host, "host");
    EXPECT_EQ(count("host"), 1);
    {
        // The guest's stream lives in this block only. It leaves the room by presence and waits
        // for the server's echo before closing, so the count of 1 afterwards does not race with
        // the leaving.
        testkit::RawXmppStream guest(server.port());
        join(guest, "guest");
        EXPECT_EQ(count("host"), 2);
        guest.send("<presence type='unavailable' to='host@" + server.conferenceDomain() + "/guest'/>");
        guest.readUntil({"type='unavailable'", "type=\"unavailable\""});
    }
    EXPECT_EQ(count("host"), 1);
    EXPECT_EQ(count("nobody-here"), std::nullopt);
    // The quote in this name would end the address attribute of the query; such a name must give
    // no count.
    EXPECT_EQ(count("host'/><iq"), std::nullopt);
    // The room exists and has its host in it, so only the failed sign-in can be the reason for the
    // missing count.
    EXPECT_EQ(testkit::roomOccupantCount(server, "counter", "wrong", "host"), std::nullopt);
}

// Needs no server, as the parser takes the answer as plain text.
TEST(ProsodyServer, ReadsTheCountOfARoomInfoAnswer) {
    // The first case has a further attribute between the field's name and its value. The next two
    // have the field but no usable number, empty or negative, and the last has no field at all.
    const struct {
        const char* answer;
        std::optional<int> count;
    } cases[] = {
        {"<field var='muc#roominfo_occupants' label='Number of occupants'><value>3</value></field>", 3},
        {"<field var='muc#roominfo_occupants'><value></value></field>", std::nullopt},
        {"<field var='muc#roominfo_occupants'><value>-1</value></field>", std::nullopt},
        {"<error type='cancel'><item-not-found/></error>", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(testkit::occupantsOfRoomInfo(c.answer), c.count) << c.answer;
}

TEST(ProsodyServer, ComesBackOnTheSamePortAfterAStop) {
    testkit::ProsodyServer server;
    ASSERT_TRUE(server.addUser("alice", "pw"));
    ASSERT_TRUE(server.start()) << server.log();
    // Kept from the first run, since the port is compared and used again after the restart.
    const int port = server.port();
    server.stop();
    EXPECT_FALSE(server.running());
    // Checks the socket as well as the object's own state: nothing may listen on the port any
    // more.
    EXPECT_FALSE(testkit::RawXmppStream(port).connected());
    // No user is added again, so the sign-in at the end also shows that accounts outlast a stop.
    ASSERT_TRUE(server.start()) << server.log();
    EXPECT_EQ(server.port(), port);
    testkit::RawXmppStream stream(port);
    EXPECT_NE(stream.signIn(server.domain(), "alice", "pw").find("<success"), std::string::npos);
}

}  // namespace
