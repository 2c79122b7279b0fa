#pragma once
// A small seeded market for the driver's test server: a few markets (one per
// service), a few securities each, and for every security quotes by version,
// ticks, trend points and history bars. The same seed always gives the same
// bytes. (Generated here, in the wire records' own terms, rather than from
// testkit/world.)

#include <cstdint>
#include <string>
#include <vector>

namespace testkit::driversim {

struct SimSecurity {
    std::string code;
    int decimals = 2;
    std::int64_t basePrice = 0;  // scaled by 10^decimals
};

struct SimMarket {
    std::string name;     // service name (the L name), two letters
    int serviceId = 0;
    std::vector<SimSecurity> securities;
};

class SyntheticMarket {
public:
    explicit SyntheticMarket(std::uint32_t seed = 20131001);

    const std::vector<SimMarket>& markets() const { return m_markets; }
    const SimMarket* marketById(int serviceId) const;
    const SimSecurity* security(int serviceId, const std::string& code) const;

    // The trading day of every record.
    static constexpr int kYear = 2026, kMonth = 12, kDay = 11;

    // Restored (unchained) 93-byte full-market record of a security at
    // quote version v.
    std::string marketRecord(const SimSecurity& s, int v) const;
    // Restored 147-byte snapshot record.
    std::string snapshotRecord(const SimSecurity& s, int v) const;
    // 40-byte reference record.
    std::string refRecord(const SimSecurity& s, bool futures) const;
    // `count` ticks (77 bytes each), trend points (40), bars (46) of a kind.
    std::string ticks(const SimSecurity& s, int count) const;
    std::string trend(const SimSecurity& s, int count) const;
    std::string bars(const SimSecurity& s, int kind, int count) const;

    // The decoded values the tests compare with.
    std::int64_t lastPrice(const SimSecurity& s, int v) const;  // scaled
    std::int64_t volume(const SimSecurity& s, int v) const;

private:
    std::uint32_t noise(const std::string& code, int v, int salt) const;
    void fillQuote(unsigned char* quote, const SimSecurity& s, int v, int levels) const;

    std::uint32_t m_seed;
    std::vector<SimMarket> m_markets;
};

}  // namespace testkit::driversim
