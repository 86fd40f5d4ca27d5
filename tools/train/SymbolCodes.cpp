/*
 * Maps a symbol code to its modules and places it in a random symbol where it may occur.
 * placeCode() picks a place from placesOf(), builds a symbol with random digits around it and, for
 * a digit, overwrites the character there with the modules from codeInfo(). Both lookups must
 * treat the guard codes before the digit ranges.
 */
#include "train/SymbolCodes.h"

#include <utility>

namespace train {

namespace {

using synth::SymbolType;

// Where a code may stand: a symbol type and a character index (-1 for a
// guard, whose module offset is given instead).
struct Place {
    SymbolType type;
    int character;
    int guardStart;
};

std::vector<Place> placesOf(int code) {
    std::vector<Place> places;
    if (code == startGuard)
        return {{SymbolType::EAN13, -1, 0}, {SymbolType::EAN8, -1, 0}, {SymbolType::UPCE, -1, 0}};
    // Guard offsets follow from 3 modules for the start guard, 7 a character and 5 for the middle
    // guard: EAN-13 has 3 + 6 * 7 = 45 here and 45 + 5 + 42 = 92 for the end.
    if (code == middleGuard) return {{SymbolType::EAN13, -1, 45}, {SymbolType::EAN8, -1, 31}};
    if (code == endGuard) return {{SymbolType::EAN13, -1, 92}, {SymbolType::EAN8, -1, 64}};
    if (code == upceEndGuard) return {{SymbolType::UPCE, -1, 45}};
    // The three ranges take in every remaining number, so the guards have to return above.
    if (code < 10) {
        for (int c = 0; c < 6; ++c) places.push_back({SymbolType::EAN13, c, 0});
        for (int c = 0; c < 4; ++c) places.push_back({SymbolType::EAN8, c, 0});
        for (int c = 0; c < 6; ++c) places.push_back({SymbolType::UPCE, c, 0});
    } else if (code < 21) {
        // The first left character of EAN-13 is in set L for every parity pattern, so set G starts
        // at character 1.
        for (int c = 1; c < 6; ++c) places.push_back({SymbolType::EAN13, c, 0});
        for (int c = 0; c < 6; ++c) places.push_back({SymbolType::UPCE, c, 0});
    } else {
        for (int c = 6; c < 12; ++c) places.push_back({SymbolType::EAN13, c, 0});
        for (int c = 4; c < 8; ++c) places.push_back({SymbolType::EAN8, c, 0});
    }
    return places;
}

} // namespace

CodeInfo codeInfo(int code) {
    CodeInfo info;
    info.code = code;
    switch (code) {
    case startGuard:
        info.symbol = 'S';
        info.modules = {1, 0, 1};
        return info;
    case middleGuard:
        info.symbol = 'M';
        info.modules = {0, 1, 0, 1, 0};
        return info;
    case endGuard:
        info.symbol = 'E';
        info.modules = {1, 0, 1};
        return info;
    case upceEndGuard:
        info.symbol = 'U';
        info.modules = {0, 1, 0, 1, 0, 1};
        return info;
    default:
        break;
    }
    // Each set has a block of 11 codes with digits at remainders 0 to 9: code 13 is block 1,
    // remainder 2, the digit 2 in set G.
    const int block = code / 11;
    const int digit = code % 11;
    const synth::CharSet sets[] = {synth::CharSet::L, synth::CharSet::G, synth::CharSet::R};
    info.symbol = char('0' + digit);
    info.encoding = block;
    const auto m = synth::characterModules(digit, sets[block]);
    info.modules.assign(m.begin(), m.end());
    return info;
}

CodeInContext placeCode(int code, synth::Random& rng) {
    const std::vector<Place> places = placesOf(code);
    // Every place is equally likely, not every type: a set L digit lands in EAN-13 in 6 of 16
    // cases, in EAN-8 in 4 and in UPC-E in 6.
    const Place& place = places[size_t(rng.below(int(places.size())))];
    CodeInContext out;
    out.type = place.type;
    const std::optional<synth::Symbol> symbol = synth::makeSymbol(place.type, synth::randomDigits(place.type, rng));
    if (!symbol) return out; // cannot happen: the digits are well formed
    out.modules = symbol->modules;
    // A guard already stands in the symbol, so only its offset is needed.
    if (place.character < 0) {
        out.start = place.guardStart;
        return out;
    }
    out.start = symbol->characterStarts[size_t(place.character)];
    const CodeInfo info = codeInfo(code);
    // Only this character changes; its neighbours stay as drawn, so the check digit or parity of
    // the whole symbol may no longer match.
    for (size_t m = 0; m < info.modules.size(); ++m) out.modules[size_t(out.start) + m] = info.modules[m];
    return out;
}

} // namespace train
