// A server of the test kit started to listen on a port the system picks,
// which it then names on its standard output: a port found free and handed
// to a server may be taken first by a server that a test beside this one
// starts meanwhile.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/system.h"
#include "testkit/support/wait_for.h"

namespace testkit {

// Starts `argv` (which asks for port 0) with its standard output going to
// `output`, and returns the port its first line names ("... listening on
// 127.0.0.1:PORT"); 0 when it did not start, ended first, or named none
// within a minute.
inline int startAnnouncingItsPort(plat::sys::Process& server, const std::vector<std::string>& argv,
                                  const std::filesystem::path& output) {
    if (!server.start(argv, {}, output)) return 0;
    constexpr std::string_view kAddress = "127.0.0.1:";
    int port = 0;
    const auto announced = [&] {
        std::ifstream in(output);
        std::string line;
        // A line without its end is still being written.
        if (!std::getline(in, line) || in.eof()) return false;
        const std::size_t at = line.rfind(kAddress);
        if (at != std::string::npos) port = std::atoi(line.c_str() + at + kAddress.size());
        return true;
    };
    waitFor([&] { return announced() || !server.running(); }, std::chrono::minutes(1));
    return port;
}

// The demo's market-data server with `arguments` after its program.
inline int startMarketServer(plat::sys::Process& server, const std::filesystem::path& programFolder,
                             std::vector<std::string> arguments, const std::filesystem::path& output) {
    std::vector<std::string> argv{(programFolder / "marketsim").string(), "--port", "0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return startAnnouncingItsPort(server, argv, output);
}

}  // namespace testkit
