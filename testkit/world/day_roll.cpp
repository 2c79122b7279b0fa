/*
 * Builds a second, longer world from a copy of the given one's configuration, then compares the
 * two to find the added share.
 */
#include "testkit/world/day_roll.h"

#include <algorithm>
#include <stdexcept>

namespace testkit::world {

DayRoll rollDay(const World& world) {
    DayRoll roll;
    int date = addDays(world.config().lastDate, 1);
    while (weekday(date) == 0 || weekday(date) == 6) date = addDays(date, 1);
    WorldConfig config = world.config();
    config.lastDate = date;
    config.shanghaiShares += 1;
    roll.world = std::make_unique<World>(config);
    // An empty calendar gives 0, which can't equal date, so the check below throws.
    roll.date = roll.world->tradingDays().empty() ? 0 : roll.world->tradingDays().back();
    // The listing is the share the longer world has and this one has not.
    for (const Commodity& c : roll.world->commodities())
        if (c.kind == Kind::AShare && !world.commodity(c.id)) {
            roll.listing = c;
            break;
        }
    if (roll.date != date || roll.listing.id == 0)
        throw std::logic_error("the world has no room for a next day with a new listing");
    // Changes only this copy; the commodity inside roll.world keeps the listDate it was generated
    // with.
    roll.listing.listDate = date;
    return roll;
}

}  // namespace testkit::world
