#include "edge/DigitDecoder.h"

#include <cmath>

namespace vexo::edge {

namespace {

// For each pair of similar-edge distances (2 to 5 modules each), the digit
// and set it names, and the second digit that shares it (-1 when none). The
// L widths give an even sum of the pair, the G widths an odd one, so the two
// sets never share a pair.
struct PairEntry {
    int8_t digit = -1;
    int8_t twin = -1;
    CharSet set = CharSet::L;
};
using PairTable = std::array<PairEntry, 16>;

constexpr PairTable makePairTable() {
    PairTable table{};
    for (CharSet set : {CharSet::L, CharSet::G}) {
        for (int d = 0; d < 10; ++d) {
            const auto w = elementWidths(d, set);
            PairEntry& entry = table[(w[0] + w[1] - 2) * 4 + (w[1] + w[2] - 2)];
            if (entry.digit < 0) {
                entry.digit = int8_t(d);
                entry.set = set;
            } else {
                entry.twin = int8_t(d);
            }
        }
    }
    return table;
}

constexpr PairTable kPairs = makePairTable();

// Modules of the two bars of a digit: elements 0 and 2 when the character
// opens with a bar, else 1 and 3.
constexpr int barModules(int digit, CharSet set, bool barFirst) {
    const auto w = elementWidths(digit, set);
    return barFirst ? w[0] + w[2] : w[1] + w[3];
}

// A distance in modules, to its whole number of modules within the
// tolerance; 0 when it is not close to one from 2 to 5.
int wholeModules(double modules, double tolerance) {
    const double rounded = std::floor(modules + 0.5);
    if (!(rounded >= 2.0 && rounded <= 5.0) || std::fabs(modules - rounded) > tolerance) return 0;
    return int(rounded);
}

double barsOf(const double* e, bool barFirst) {
    const int o = barFirst ? 0 : 1;
    return e[o + 1] - e[o] + e[o + 3] - e[o + 2];
}

} // namespace

DigitCandidate classifyDigit(const double* e, bool barFirst, double pairTolerance) {
    DigitCandidate candidate;
    const double width = e[4] - e[0];
    if (!(width > 0.0)) return candidate;
    const double module = width / 7.0;
    const int first = wholeModules((e[2] - e[0]) / module, pairTolerance);
    const int second = wholeModules((e[3] - e[1]) / module, pairTolerance);
    if (first == 0 || second == 0) return candidate;
    const PairEntry& entry = kPairs[(first - 2) * 4 + (second - 2)];
    if (barFirst && entry.set != CharSet::L) return candidate;
    candidate.digit = entry.digit;
    candidate.twin = entry.twin;
    candidate.set = barFirst ? CharSet::R : entry.set;
    candidate.module = module;
    candidate.barExcess = barsOf(e, barFirst) / module - barModules(entry.digit, candidate.set, barFirst);
    return candidate;
}

DigitRead finishDigit(const double* e, bool barFirst, const DigitCandidate& candidate, double spread,
                      const DigitTolerance& tolerance) {
    DigitRead read;
    if (candidate.digit < 0) return read;
    const CharSet set = candidate.set;
    const double module = candidate.module;
    int digit = candidate.digit;
    if (candidate.twin >= 0) {
        const double corrected = barsOf(e, barFirst) / module - 2.0 * spread;
        const double a = barModules(digit, set, barFirst), b = barModules(candidate.twin, set, barFirst);
        const double middle = 0.5 * (a + b);
        if (!(std::fabs(corrected - middle) >= tolerance.barMargin)) return read;
        if ((corrected > middle) != (a > b)) digit = candidate.twin;
    }

    // Every element's own width, bars less the spread and spaces plus it.
    const auto w = elementWidths(digit, set);
    const int barsOffset = barFirst ? 0 : 1;
    for (int i = 0; i < 4; ++i) {
        const bool bar = ((i + barsOffset) & 1) == 0;
        const double measured = (e[i + 1] - e[i]) / module + (bar ? -spread : spread);
        if (!(std::fabs(measured - w[i]) <= tolerance.element)) return read;
    }
    read.digit = digit;
    read.set = set;
    read.module = module;
    return read;
}

bool patternFits(const double* e, const uint8_t* modules, int count, double module, double tolerance) {
    if (!(module > 0.0)) return false;
    for (int i = 0; i + 1 < count; ++i) {
        const double measured = (e[i + 2] - e[i]) / module;
        if (!(std::fabs(measured - (modules[i] + modules[i + 1])) <= tolerance)) return false;
    }
    return true;
}

} // namespace vexo::edge
