/*
 * Encodes an argument list as lines for one process and decodes it in the other; an empty line
 * ends the list, so no argument may itself be empty.
 */
#include "launch_arguments.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace login {

std::string LaunchArgumentsText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += argument + '\n';
    return text + '\n';
}

std::optional<std::vector<std::string>> AwaitLaunchArguments(int input, int stop) {
    std::vector<std::string> arguments;
    std::string line;
    for (;;) {
        pollfd fds[2] = {{input, POLLIN, 0}, {stop, POLLIN, 0}};
        const int ready = ::poll(fds, stop >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        // The stop descriptor is looked at first, so it wins when both are ready.
        if (ready < 0 || (stop >= 0 && fds[1].revents != 0)) return std::nullopt;
        char buffer[512];
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        // A line may arrive across several reads; `line` keeps the unfinished part between them.
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            if (line.empty()) return arguments;
            arguments.push_back(std::move(line));
            line.clear();
        }
    }
}

}  // namespace login
