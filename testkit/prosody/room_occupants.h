#pragma once
// How many people are in a chat room, as the XMPP server tells it: a
// service-discovery query to the room (its "muc#roominfo_occupants" field),
// asked over a raw stream of an account that sends no presence, so nobody
// sees it come online. For the live rooms' audience count of the demo.
//
// Threads: any; each call opens and closes a stream of its own.
#include <optional>
#include <string>

namespace testkit {

class ProsodyServer;

// The occupants of room@conference.<domain>, the owner included; none when
// the room's name is not a plain one, the account cannot sign in, or the
// server answers no count (no such room).
std::optional<int> roomOccupantCount(const ProsodyServer& server, const std::string& user,
                                     const std::string& password, const std::string& room);
// The count out of a disco#info answer; none without the field.
std::optional<int> occupantsOfRoomInfo(const std::string& answer);

}  // namespace testkit
