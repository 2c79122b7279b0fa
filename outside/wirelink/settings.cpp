/*
 * Turns "key = value" text into a Settings value. readSettings loads a file and passes its text to
 * settingsFromText, which walks it line by line and overwrites the default of each key it knows.
 * Unknown keys, lines without '=' and bad server entries are skipped silently, and a file that
 * cannot be opened gives plain defaults, so callers get no error to test for.
 */
#include <fstream>
#include <sstream>

#include "wirelink.h"

namespace wirelink {
namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// std::stoi throws when no number leads the text or it exceeds int, and both give the fallback.
// Trailing text is ignored, so "50ms" gives 50.
int toInt(const std::string& s, int fallback) {
    try {
        return std::stoi(s);
    } catch (...) {
        return fallback;
    }
}

}  // namespace

Settings settingsFromText(const std::string& text) {
    Settings s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // The first '=' splits the line, so "password=p=w" keeps "p=w" as its value.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key == "servers") {
            std::istringstream list(value);
            std::string entry;
            while (std::getline(list, entry, ',')) {
                entry = trim(entry);
                // The last colon splits host from port. "bad" has none and is dropped; "x:0" is
                // dropped by the port check below.
                const auto colon = entry.rfind(':');
                if (colon == std::string::npos) continue;
                const int port = toInt(entry.substr(colon + 1), 0);
                if (port <= 0 || port > 65535) continue;
                s.servers.push_back({entry.substr(0, colon), static_cast<std::uint16_t>(port)});
            }
        } else if (key == "user") {
            s.user = value;
        } else if (key == "password") {
            s.password = value;
        } else if (key == "auth_type") {
            s.auth_type = static_cast<std::uint16_t>(toInt(value, s.auth_type));
        } else if (key == "connect_timeout_ms") {
            s.connect_timeout_ms = toInt(value, s.connect_timeout_ms);
        } else if (key == "backoff_min_ms") {
            s.backoff_min_ms = toInt(value, s.backoff_min_ms);
        } else if (key == "backoff_max_ms") {
            s.backoff_max_ms = toInt(value, s.backoff_max_ms);
        } else if (key == "sign_in_timeout_ms") {
            s.sign_in_timeout_ms = toInt(value, s.sign_in_timeout_ms);
        }
    }
    if (s.backoff_min_ms < 1) s.backoff_min_ms = 1;
    // A minimum of 50 with a maximum of 10 ends as 50 and 50.
    if (s.backoff_max_ms < s.backoff_min_ms) s.backoff_max_ms = s.backoff_min_ms;
    return s;
}

Settings readSettings(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Settings{};
    std::stringstream text;
    text << in.rdbuf();
    return settingsFromText(text.str());
}

}  // namespace wirelink
