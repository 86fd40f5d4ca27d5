/*
 * Tallies band readings per number in one list, which confirm grows, unconfirm counts down and
 * rivalShort searches.
 */
#include "scan/BandSightings.h"

#include <algorithm>

namespace vexo {

bool BandSightings::confirm(const std::string& number, BCTypes type, int needed, unsigned warp)
{
    for (Sighting& s : sightings) {
        if (s.number != number) continue;
        s.warps |= warp;
        // Clearing the lowest set bit leaves something only when two angles are in: 5 & 4 gives 4,
        // 1 & 0 gives 0.
        const bool warpsAgree = warp == 0 || (s.warps & (s.warps - 1)) != 0;
        return ++s.count >= needed && warpsAgree;
    }
    sightings.push_back(Sighting{number, type, 1, warp});
    return false;
}

void BandSightings::unconfirm(const std::string& number)
{
    for (Sighting& s : sightings)
        if (s.number == number) --s.count;
}

bool BandSightings::rivalShort(const std::string& number) const
{
    return std::any_of(sightings.begin(), sightings.end(),
                       [&](const Sighting& s) { return isShort(s.type) && s.number != number; });
}

} // namespace vexo
