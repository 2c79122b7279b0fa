#pragma once
// The host's side of every pipe command: read the arguments, call the data
// service, and for a request build the one reply. The one place that names
// what each command does on the host.

#include <cstdint>
#include <optional>
#include <string_view>

#include "client_session.h"
#include "data_service.h"
#include "host_message.h"
#include "request_args.h"

namespace feedhost {

struct CommandContext {
    DataService& service;
    ClientSession& session;
};

struct CommandHandler {
    std::uint32_t id;
    std::string_view name;
    bool request;  // answered with exactly one reply; one-way commands never are
    // Handles one message. For a request it always returns the reply: the
    // service's result, or the default result when the arguments are
    // unusable or the call fails. For a one-way command it returns none.
    std::optional<Message> (*handle)(CommandContext& context, ArgReader& args);
    // The reply of a request that cannot be handled at all (a broken frame).
    Message (*defaultReply)();
};

// The handler of a command id; null for an id no client sends.
const CommandHandler* findHandler(std::uint32_t id);

}  // namespace feedhost
