#pragma once
// The keyboard spirit's database: the commodities of the data service (code,
// name and the pinyin initials of the name) and the formula keys the main
// program hands in, searched by what the user types.
//
// The commodities come from a source that the host installs (the data API of
// the data service; this library links no data service). The database is
// built on a worker thread; searches see the last complete build.
//
// Threads: the statics may be called from any thread; searches never wait
// for a build.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One commodity as the source delivers it.
struct SpiritCommodity {
    std::uint32_t id = 0;
    std::wstring code;
    std::wstring name;
    int market = 0;
};

// One entry of the picker's list.
struct SpiritEntry {
    std::uint32_t id = 0;  // commodity id, or kFormulaEntry
    std::wstring code;     // commodity code, or the formula's key
    std::wstring name;
    std::wstring py;       // pinyin initials (commodities)
    int kind = 0;          // 0 commodity, 1 formula or command
    int extra = 0;
    friend bool operator==(const SpiritEntry&, const SpiritEntry&) = default;
};

class CInputSpirit {
public:
    // The number a formula entry reports when chosen.
    static constexpr std::uint32_t kFormulaEntry = 10002;
    using CommoditySource = std::function<std::vector<SpiritCommodity>()>;

    // Installed by the host before InitDB; without one the database holds
    // only formulas (logged once).
    static void SetCommoditySource(CommoditySource source);

    // Starts a build of the whole database: the commodities from the source
    // and the formulas of the two parallel lists (keys and names, narrow).
    static void InitDB(const std::vector<std::string>& keys, const std::vector<std::string>& names);
    // Replaces the formula entries, keeping the commodities.
    static void UpdateFormula(const std::vector<std::string>& keys, const std::vector<std::string>& names);
    // Starts a build that fetches the commodities from the source again,
    // keeping the formula entries: new static data lists new goods.
    static void ReloadCommodities();
    // Stops the worker and empties the database.
    static void UninitDB();

    // Incremented by every finished build, so waiting callers can tell.
    static std::uint64_t BuildCount();
    // Whether searches see every commodity and formula handed in: a build
    // has finished since the database was last emptied, and no further one
    // is asked for or under way.
    static bool Current();
    static std::size_t CommodityCount();
    static std::size_t FormulaCount();

    // Entries matching the typed text, best first: a command whose number
    // is exactly the text (id = the number, kind 1), codes that start with
    // it, then pinyin initials or formula keys that start with it; within
    // a rank commodities before formulas, then by code. At most `limit`.
    static std::vector<SpiritEntry> Match(const std::wstring& typed, std::size_t limit = 100);
};
