/*
 * Supplies a fixed spot exchange, its contracts and a last price worked out afresh from seed, code
 * and second, so calls may come in any order. The tables are built on first use and live until the
 * program ends, which keeps the pointers from spotContract valid.
 */
#include "testkit/world/world_spot.h"

#include <cmath>

namespace testkit::world {
namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

std::uint64_t codeHash(const std::string& code) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : code) h = (h ^ c) * 1099511628211ULL;
    return h;
}

}  // namespace

const Exchange& spotExchange() {
    static const Exchange exchange{7, "SPOT", "现货交易平台", "现货", {{1140, 180}, {540, 690}, {810, 930}}};
    return exchange;
}

const std::vector<SpotContract>& spotContracts() {
    static const std::vector<SpotContract> contracts = {
        {"600", "白银", 0, 1, 5000, 0.1},
        {"601", "铜锭", 0, 10, 60000, 0.1},
        {"602", "铝锭", 0, 5, 18500, 0.1},
        {"603", "螺纹钢", 0, 1, 3600, 0.1},
        {"604", "白糖", 0, 1, 5400, 0.1},
        {"605", "黄金", 2, 0.05, 450, 0.1},
    };
    return contracts;
}

const SpotContract* spotContract(const std::string& code) {
    for (const auto& c : spotContracts())
        if (c.code == code) return &c;
    return nullptr;
}

double spotLastPrice(const World& world, const SpotContract& contract, std::int64_t epochMs) {
    const std::uint64_t second = static_cast<std::uint64_t>(epochMs / 1000);
    // The remainder is made signed before 10 is taken off, giving steps from -10 to 10. A
    // remainder of 3 is -7 steps: 450 - 7 * 0.05 = 449.65.
    const auto steps = static_cast<int>(mix(world.config().seed ^ mix(codeHash(contract.code) ^ second)) % 21) - 10;
    const double price = contract.basePrice + steps * contract.tick;
    const double scale = std::pow(10.0, contract.decimals);
    return std::round(price * scale) / scale;
}

}  // namespace testkit::world
