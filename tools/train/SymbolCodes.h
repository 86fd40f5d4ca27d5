#pragma once
// The symbols the HMM decoder tells apart, by their codes: digits 0-9 in the
// sets L (codes 0-9), G (11-20) and R (22-31), the start guard 10, the middle
// guard 21, the end guard 32 and the UPC-E end guard 33.

#include "synth/Random.h"
#include "synth/Symbol.h"

#include <cstdint>
#include <vector>

namespace train {

constexpr int startGuard = 10;
constexpr int middleGuard = 21;
constexpr int endGuard = 32;
constexpr int upceEndGuard = 33;
constexpr int numCodes = 34;

struct CodeInfo {
    int code = 0;
    char symbol = 0;              // the digit character, or a guard mark
    int encoding = 3;             // 0 L, 1 G, 2 R; 3 for guards
    std::vector<uint8_t> modules; // 1 = dark
};

CodeInfo codeInfo(int code);

// A symbol's modules with one character replaced by the code: the code in a
// random symbol of a type where it occurs, at a random position it may take.
struct CodeInContext {
    std::vector<uint8_t> modules; // the whole symbol, light around it
    int start = 0;                // first module of the code
    synth::SymbolType type = synth::SymbolType::EAN13;
};

CodeInContext placeCode(int code, synth::Random& rng);

} // namespace train
