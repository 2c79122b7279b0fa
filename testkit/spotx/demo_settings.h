#pragma once
// The demo's trade/spot.ini: both server entries and the chosen one point at
// the spot exchange double on 127.0.0.1.

#include <cstdint>
#include <filesystem>

namespace testkit::spotx {

// Writes <root>/trade/spot.ini ([network] count 2, "0" and "1" =
// 127.0.0.1:port; [system] server_type 1); keys already there stay.
bool writeDemoSettings(const std::filesystem::path& root, std::uint16_t port);

}  // namespace testkit::spotx
