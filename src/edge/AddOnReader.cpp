/*
 * Decodes an add-on from an edge list in stages that each can refuse it: the gap before it, the
 * start pattern, the characters with their separators, the check carried by the L/G sets, and the
 * light after it. Digits and end are stored only once all have passed, so a refusal returns an
 * empty result.
 */
#include "edge/AddOnReader.h"

#include "edge/Parity.h"

#include <cmath>

namespace vexo::edge {

namespace {

constexpr uint8_t kStart[] = {1, 1, 2};
constexpr uint8_t kSeparator[] = {1, 1};
// Light modules between the main symbol and the add-on: 7 to 12, with room
// for spread and measuring.
constexpr double kMinGap = 6.0, kMaxGap = 13.0;
// Largest ratio between the module of a character and of its neighbour.
constexpr double kModuleRatio = 1.2;

bool closeModules(double a, double b) {
    return a < b * kModuleRatio && b < a * kModuleRatio;
}

// Reads `count` characters from edge `first`; their sets as bits, the first
// character in the highest bit.
bool readCharacters(const EdgeList& edges, int first, int count, double module, double spread,
                    const DigitTolerance& tolerance, std::string& digits, unsigned& sets) {
    const double* x = edges.pos.data();
    const int start = first + 3;
    if (!patternFits(x + first, kStart, 3, module, tolerance.pair)) return false;
    double previous = module;
    sets = 0;
    for (int i = 0; i < count; ++i) {
        // Four character elements and two separator elements make six edges per step, an even
        // number, so each character opens with a space like the first.
        const int at = start + 6 * i;
        const DigitRead read = readDigit(x + at, false, spread, tolerance);
        // Each module is compared with the one before it, so gradual drift passes: 2.0, 2.3, 2.7
        // is accepted although 2.7 is 1.35 times 2.0.
        if (read.digit < 0 || !closeModules(read.module, previous)) return false;
        if (i + 1 < count && !patternFits(x + at + 4, kSeparator, 2, read.module, tolerance.pair))
            return false;
        digits.push_back(char('0' + read.digit));
        sets = (sets << 1) | (read.set == CharSet::G ? 1u : 0u);
        previous = read.module;
    }
    return true;
}

bool checkFits(const std::string& digits, unsigned sets) {
    // For example, 05 leaves 1 modulo 4, so its sets must be L then G (binary 01).
    if (digits.size() == 2) return unsigned((digits[0] - '0') * 10 + (digits[1] - '0')) % 4 == sets;
    int sum = 0;
    // Digits 52495 give 15 + 18 + 12 + 81 + 15 = 141, so 1 selects the expected sets.
    for (int i = 0; i < 5; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 3 : 9);
    return addOn5Sets(sum % 10) == sets;
}

} // namespace

AddOnRead readAddOn(const EdgeList& edges, int first, double module, double spread, double quietAfter,
                    float realStep, const DigitTolerance& tolerance) {
    AddOnRead result;
    if (first < 1 || first >= edges.size() || !edges.falling(first) || !(module > 0.0)) return result;
    const double gap = (edges.pos[first] - edges.pos[first - 1]) / module;
    if (!(gap >= kMinGap && gap <= kMaxGap)) return result;
    for (int count : {5, 2}) {
        // The closing edge of the last character, which no separator follows: first + 31 for five
        // characters, first + 13 for two.
        const int last = first + 3 + 6 * count - 2;
        if (last >= edges.size()) continue;
        // Fresh for each length, since a failed read can leave digits behind.
        std::string digits;
        unsigned sets = 0;
        if (!readCharacters(edges, first, count, module, spread, tolerance, digits, sets)) continue;
        if (!checkFits(digits, sets)) continue;
        if (edges.lightAfter(last, realStep) < quietAfter * module) continue;
        result.digits = digits;
        result.end = edges.pos[last];
        return result;
    }
    return result;
}

} // namespace vexo::edge
