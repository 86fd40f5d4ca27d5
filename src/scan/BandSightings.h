#pragma once
// The numbers the bands of one frame read, and how many bands read each: a
// number is reported once enough bands agree, and a short symbol is not
// trusted where another band read another short number.

#include "symbology/BCTypes.h"

#include <string>
#include <vector>

namespace vexo {

class BandSightings {
public:
    void clear() { sightings.clear(); }
    // Counts a valid reading of a band (with `warp`, the bit of the
    // unwrapping angle it was unwrapped under, else 0); true once `needed`
    // bands read it. A reading of unwrapped bands needs two of the angles
    // to have read the number: a real cylinder's label reads under
    // neighbouring angles, a number that only one warp makes up does not.
    bool confirm(const std::string& number, BCTypes type, int needed, unsigned warp);
    // Takes back the last band's sighting of `number`.
    void unconfirm(const std::string& number);
    // Whether a band read a short symbol (EAN-8, UPC-E) other than `number`.
    bool rivalShort(const std::string& number) const;

private:
    struct Sighting {
        std::string number;
        BCTypes type = BCT_NONE;
        int count = 0;
        unsigned warps = 0; // the unwrapping angles that read it
    };
    std::vector<Sighting> sightings;
};

constexpr bool isShort(int32_t bcType) { return bcType == BCT_EAN8 || bcType == BCT_UPCE; }

} // namespace vexo
