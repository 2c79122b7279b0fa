#pragma once
// The spot trading platform of the synthetic market: its sessions and the
// contracts the spot exchange double trades. Kept apart from the exchange
// and commodity tables of World, so the numbers and ids of the quote side
// stay as they are.
//
// Prices are plain yuan (the protocol carries reals); one step every second
// of the clock, bounded to ten ticks either side of the base price.

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/world/world.h"

namespace testkit::world {

struct SpotContract {
    std::string code;  // display form; the exchange's form is "99" + code
    std::string name;  // UTF-8
    int decimals = 0;
    double tick = 1;         // price step (SPREAD)
    double basePrice = 0;    // settlement price of the previous day (PR_C)
    double limitRate = 0.1;  // daily limits: base * (1 +- limitRate)
};

// Exchange number 7, "SPOT". Openings at 09:00, 13:30 and 19:00; the night
// session passes midnight and ends before the 04:00-08:59 pause.
const Exchange& spotExchange();
// The contracts in listing order ("600" first).
const std::vector<SpotContract>& spotContracts();
const SpotContract* spotContract(const std::string& code);

// The last price at an instant (milliseconds since the epoch), from the
// world's seed: the same world and second always give the same price.
double spotLastPrice(const World& world, const SpotContract& contract, std::int64_t epochMs);

}  // namespace testkit::world
