#pragma once
// One EAN/UPC character from the five edges around its four elements.
//
// The character is read from its two edge-to-similar-edge distances (the
// first space and bar together, the first bar and second space together, or
// the same with bar and space swapped), each measured between edges of the
// same polarity and so unchanged by ink spread or blur that widens every
// bar alike. Over the character's seven modules each distance is 2 to 5
// modules; the pair names the digit and its set, except that 1 and 7, and 2
// and 8, share their pairs: the widths of the character's two bars tell
// those apart.

#include <array>
#include <cstdint>

namespace vexo::edge {

// L: odd parity, G: even parity (both space first, in the left half, UPC-E
// and add-ons), R: the right half (bar first, the L widths with bars and
// spaces swapped).
enum class CharSet : uint8_t { L, G, R };

// Element widths in modules of the digits in the L set, in reading order;
// G is each reversed, R the same widths starting with a bar.
constexpr std::array<std::array<uint8_t, 4>, 10> kLWidths = {{
    {3, 2, 1, 1},
    {2, 2, 2, 1},
    {2, 1, 2, 2},
    {1, 4, 1, 1},
    {1, 1, 3, 2},
    {1, 2, 3, 1},
    {1, 1, 1, 4},
    {1, 3, 1, 2},
    {1, 2, 1, 3},
    {3, 1, 1, 2},
}};

constexpr std::array<uint8_t, 4> elementWidths(int digit, CharSet set) {
    const auto& w = kLWidths[digit];
    if (set == CharSet::G) return {w[3], w[2], w[1], w[0]};
    return w;
}

struct DigitTolerance {
    // Largest distance, in modules, of each similar-edge distance from its
    // whole number of modules.
    double pair = 0.38;
    // Largest distance of each element's width from its modules once the
    // estimated ink spread is taken off.
    double element = 0.7;
    // Least distance, in modules, of the two bars' width from the middle
    // between the widths of the two digits they choose from.
    double barMargin = 0.25;
};

// What the two similar-edge distances say of a character: its digit and
// set, and the second digit when they name one of the pairs 1/7 or 2/8.
struct DigitCandidate {
    int digit = -1; // -1: not a character
    int twin = -1;
    CharSet set = CharSet::L;
    double module = 0.0; // the character's width over 7
    // The two bars' width less their modules for `digit`, in modules: twice
    // the ink spread when the digit is the right one (and has no twin).
    double barExcess = 0.0;
};

struct DigitRead {
    int digit = -1; // -1: not a character
    CharSet set = CharSet::L;
    double module = 0.0;
};

// `e` holds the five edges in reading order: e[0] opens the first element
// (a space when `barFirst` is false, then the set is L or G; a bar when it is
// true, then the set must be R).
DigitCandidate classifyDigit(const double* e, bool barFirst, double pairTolerance);

// Picks between twins by the bars' width and checks every element's width,
// given the estimated ink spread (how much wider than their modules bars
// are, in modules).
DigitRead finishDigit(const double* e, bool barFirst, const DigitCandidate& candidate, double spread,
                      const DigitTolerance& tolerance);

inline DigitRead readDigit(const double* e, bool barFirst, double spread, const DigitTolerance& tolerance) {
    return finishDigit(e, barFirst, classifyDigit(e, barFirst, tolerance.pair), spread, tolerance);
}

// Whether the `count` elements between edges e[0] .. e[count] have the
// widths `modules` (a guard pattern): each distance between an edge and the
// next edge of its polarity within `tolerance` of its modules.
bool patternFits(const double* e, const uint8_t* modules, int count, double module, double tolerance);

} // namespace vexo::edge
