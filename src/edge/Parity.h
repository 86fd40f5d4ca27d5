#pragma once
// The digits EAN/UPC symbols carry in the sets (L odd, G even) of their
// characters rather than in characters of their own. A pattern of sets is a
// bit mask, the first character in the highest bit, 1 for G.

namespace vexo::edge {

constexpr unsigned setMask(const char* sets) {
    unsigned mask = 0;
    for (; *sets; ++sets) mask = (mask << 1) | (*sets == 'G' ? 1u : 0u);
    return mask;
}

// The sets of an EAN-13 symbol's left six characters for each first digit.
constexpr unsigned kFirstDigitSets[10] = {
    setMask("LLLLLL"), setMask("LLGLGG"), setMask("LLGGLG"), setMask("LLGGGL"), setMask("LGLLGG"),
    setMask("LGGLLG"), setMask("LGGGLL"), setMask("LGLGLG"), setMask("LGLGGL"), setMask("LGGLGL"),
};

// The sets of a UPC-E symbol's six characters in number system 0 for each
// check digit; number system 1 swaps L and G.
constexpr unsigned kUpceSets[10] = {
    setMask("GGGLLL"), setMask("GGLGLL"), setMask("GGLLGL"), setMask("GGLLLG"), setMask("GLGGLL"),
    setMask("GLLGGL"), setMask("GLLLGG"), setMask("GLGLGL"), setMask("GLGLLG"), setMask("GLLGLG"),
};

// The first digit of an EAN-13 symbol for its left sets; -1 for none.
constexpr int firstDigitFor(unsigned sets) {
    for (int d = 0; d < 10; ++d)
        if (kFirstDigitSets[d] == sets) return d;
    return -1;
}

// The number system and check digit of a UPC-E symbol for its sets; false
// for sets that are neither.
constexpr bool upceFor(unsigned sets, int& numberSystem, int& check) {
    for (int d = 0; d < 10; ++d) {
        if (kUpceSets[d] == sets) return numberSystem = 0, check = d, true;
        if ((~kUpceSets[d] & 0x3fu) == sets) return numberSystem = 1, check = d, true;
    }
    return false;
}

// An EAN-5 add-on's five sets for its check digit: the UPC-E number system 0
// sets without the first.
constexpr unsigned addOn5Sets(int check) {
    return kUpceSets[check] & 0x1fu;
}

} // namespace vexo::edge
