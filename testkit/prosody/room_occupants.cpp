/*
 * Finds out how many people are in a chat room by signing on to the local server as a short-lived
 * client and asking the room for its information. The order is fixed: sign in, open a new stream,
 * bind a resource, then query. The raw answer is searched as text, and a failed step gives
 * nullopt, which keeps "unknown" apart from an empty room's 0.
 */
#include "room_occupants.h"

#include <cctype>

#include "prosody_server.h"
#include "raw_xmpp_stream.h"

namespace testkit {

namespace {

// A room's node as the live rooms name them: letters, digits and a few
// marks, so it goes into the stanza without escaping.
bool plainRoomName(const std::string& room) {
    // The name lands inside a quoted attribute, where a ' would end the value early.
    if (room.empty() || room.size() > 64) return false;
    for (const char c : room)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

}  // namespace

std::optional<int> occupantsOfRoomInfo(const std::string& answer) {
    const auto field = answer.find("muc#roominfo_occupants");
    if (field == std::string::npos) return std::nullopt;
    // Searching from the field's name skips the values of fields before it.
    const auto open = answer.find("<value>", field);
    const auto close = open == std::string::npos ? std::string::npos : answer.find("</value>", open);
    if (close == std::string::npos) return std::nullopt;
    const std::string text = answer.substr(open + 7, close - open - 7);
    // Nine digits at most, so the largest count, 999999999, fits a 32-bit int.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int count = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        // "12" gives 1, then 1 * 10 + 2 = 12.
        count = count * 10 + (c - '0');
    }
    return count;
}

std::optional<int> roomOccupantCount(const ProsodyServer& server, const std::string& user,
                                     const std::string& password, const std::string& room) {
    if (!plainRoomName(room) || !server.running()) return std::nullopt;
    RawXmppStream stream(server.port());
    if (!stream.connected()) return std::nullopt;
    if (stream.signIn(server.domain(), user, password).find("<success") == std::string::npos) return std::nullopt;
    // Bound, but without presence: the counting account stays unseen.
    stream.openStream(server.domain());
    stream.readUntil({"</stream:features>"});
    stream.send("<iq type='set' id='bind1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>count</resource>"
                "</bind></iq>");
    if (stream.readUntil({"</iq>"}).find("<jid>") == std::string::npos) return std::nullopt;
    stream.send("<iq type='get' id='occupants' to='" + room + "@" + server.conferenceDomain() +
                "'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>");
    // An error reply also ends the wait; without the occupants field it parses to nullopt.
    const std::string answer = stream.readUntil({"</iq>", "type='error'"});
    stream.send("</stream:stream>");
    return occupantsOfRoomInfo(answer);
}

}  // namespace testkit
