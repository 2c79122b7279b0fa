#pragma once
// A table of requests the data service sends while a board is shown (sorted
// pages by several columns and directions, full sorts, quote lists) and the
// instants and worlds they are asked at, for tests that compare answers.

#include <cstdint>
#include <string>
#include <vector>

#include "answers.h"
#include "feedgate/wire/wire_codec.h"
#include "testkit/world/world.h"

namespace testkit::marketsim::testing {

struct NamedRequest {
    std::string name;
    std::vector<std::uint8_t> frame;
};

// The requests over a world's markets and blocks.
std::vector<NamedRequest> boardRequests(const world::World& w);

// The answer to a frame as bytes (type, record number, return code, body),
// or "refused" when the answer is false.
std::vector<std::uint8_t> answerBytes(const Answers& answers, const std::vector<std::uint8_t>& frame, std::uint64_t now);

}  // namespace testkit::marketsim::testing
