#pragma once
// Per-tab-position memory of the main category tab: which commodity and
// which block a (category, item, sub-item) position showed last. Values live
// in an in-memory SQLite table for the life of the process; nothing reaches
// disk.
//
// Threads: UI thread only; the connection has no lock.

#include <cstdint>
#include <string>

namespace soci {
class session;
}

class TabDataCache {
public:
    // The process's connection, opened on first use and closed at exit.
    static soci::session& Connection();

    static void SetText(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                        const std::string& text);
    static void SetInt(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                       std::int32_t value);
    // The stored value read as a leading decimal integer (no digits: 0), or
    // `fallback` when nothing is stored under the key.
    static int GetInt(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                      int fallback);

    // "tab<category>-<item>-<subItem>-<name>".
    static std::string Key(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name);
};
