#pragma once
// Layout of an EAN-13, UPC-A, EAN-8 or UPC-E symbol: the digits, the reading a
// decoder returns for it, and its bars and spaces module by module.
//
// This is drawn from the symbology itself and shares nothing with the decoder
// library, so that renders made from it check the decoders independently.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

class Random;

enum class SymbolType { EAN13, UPCA, EAN8, UPCE };

// The three character sets: L (odd parity, left half), G (even parity, left
// half), R (right half).
enum class CharSet { L, G, R };

struct Symbol {
    SymbolType type = SymbolType::EAN13;
    // The complete number with its check digit: 13 digits for EAN-13, 12 for
    // UPC-A, 8 for EAN-8, 8 for UPC-E (number system, six digits, check digit).
    std::string digits;
    // What a decoder returns: the digits, except that an EAN-13 whose first
    // digit is 0 is a UPC-A symbol and reads as its 12 digits after the 0.
    std::string reading;
    // From the first bar of the start guard to the last bar of the end guard;
    // 1 = dark module, 0 = light module.
    std::vector<uint8_t> modules;
    // Index in `modules` of the first module of each encoded character, left to
    // right (12 for EAN-13 and UPC-A, 8 for EAN-8, 6 for UPC-E).
    std::vector<int> characterStarts;
    // Light modules the symbol needs on each side.
    int quietLeft = 0;
    int quietRight = 0;
};

// Builds the symbol for `digits`. The check digit may be left out (it is then
// computed) or given (it is then checked). Lengths with and without the check
// digit: EAN-13 12/13, UPC-A 11/12, EAN-8 7/8, UPC-E 7/8 (the first UPC-E
// digit is the number system, 0 or 1). On bad input returns nothing and, when
// `error` is given, stores a message there.
std::optional<Symbol> makeSymbol(SymbolType type, std::string_view digits, std::string* error = nullptr);

// An EAN-2 or EAN-5 add-on (supplement) for `digits`, 2 or 5 of them: its
// modules, 1 = dark, from the first bar of its start pattern 1011 to the last
// module of its last character; the characters are 7 modules each in the L or
// G set, 01 between them. The sets follow the add-on's parity rule: for EAN-2
// the value modulo 4 (0 LL, 1 LG, 2 GL, 3 GG); for EAN-5 the digit (3 (d1 + d3
// + d5) + 9 (d2 + d4)) mod 10, whose pattern is that of UPC-E number system 0
// without its first set. The add-on follows its main symbol after a gap of 7
// to 12 light modules and needs addOnQuietRight light modules after it. On
// bad input returns nothing and, when `error` is given, a message there.
std::optional<std::vector<uint8_t>> addOnModules(std::string_view digits, std::string* error = nullptr);
constexpr int addOnQuietRight = 5;

// The seven modules of a digit in a character set, 1 = dark.
std::array<uint8_t, 7> characterModules(int digit, CharSet set);

// Check digit of a digit string by the EAN/UPC rule (weight 3 on the
// rightmost digit, alternating with 1 leftwards). Digits only.
int checkDigit(std::string_view digits);

// The 12-digit UPC-A number that an 8-digit UPC-E number stands for; empty
// when `upce` is not 8 digits with number system 0 or 1.
std::string expandUpce(std::string_view upce);

// Random digits for a symbol of the type, without the check digit: 12 for
// EAN-13 (one starting with 0 is a UPC-A symbol, and reads as one), 11 for
// UPC-A, 7 for EAN-8 and UPC-E (number system 0 or 1), each drawn from
// `random` in turn.
std::string randomDigits(SymbolType type, Random& random);

// "ean13", "upca", "ean8", "upce".
const char* symbolTypeName(SymbolType type);
// Accepts the names above, case-insensitive, with or without a '-' or '_'
// ("EAN-13", "upc_a").
std::optional<SymbolType> parseSymbolType(std::string_view name);

} // namespace synth
