#pragma once
// The host's side of every pipe command: read the arguments, call the data
// service, and for a request build the one reply. The one place that names
// what each command does on the host.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "client_session.h"
#include "data_service.h"
#include "host_message.h"
#include "request_args.h"

namespace feedhost {

struct CommandContext {
    DataService& service;
    ClientSession& session;
};

// The host's part of a command. Its name and whether it is answered are the
// client's (feedport::findCommand): the two sides cannot disagree.
struct CommandHandler {
    std::uint32_t id;
    // Handles one message. For a request it always returns the reply: the
    // service's result, or the default result when the arguments are
    // unusable or the call fails. For a one-way command it returns none.
    std::optional<Message> (*handle)(CommandContext& context, ArgReader& args);
    // The reply of a request that cannot be handled at all (a broken frame);
    // null for a one-way command.
    Message (*defaultReply)();
};

// The handler of a command id; null for an id no client sends.
const CommandHandler* findHandler(std::uint32_t id);
// Every handler, for the check that each command of the client has one.
const CommandHandler* allHandlers(std::size_t& count);

}  // namespace feedhost
