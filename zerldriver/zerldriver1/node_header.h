#pragma once
// NodeHeader and node flags: the header that travels with every node-data
// body (packet offsets 12..31) and that each node keeps.

#include <cstdint>
#include <vector>

struct NodeHeader {
    std::uint32_t generation = 0;
    std::int64_t sequence = 0;
    std::uint32_t flags = 0;
    std::uint16_t keepCount = 0;
    std::uint16_t recordSize = 0;
};

inline constexpr std::uint32_t NF_PACKED = 0x00010000;
inline constexpr std::uint32_t NF_RECORDS = 0x00080000;
inline constexpr std::uint32_t NF_NOTIFY = 0x00200000;
inline constexpr std::uint32_t NF_KEEP = 0x01000000;
inline constexpr std::uint32_t NF_STREAM = 0x04000000;
inline constexpr std::uint32_t NF_STREAM_OFFSET = 0x08000000;

// A node path: element 0 counts the elements after it, element 1 is the
// service id, the rest depends on the kind of data.
using NodePath = std::vector<std::uint16_t>;
