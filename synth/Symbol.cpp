/*
 * Builds retail barcode symbols as sequences of dark and light modules, starting from a digit
 * string. makeSymbol validates the digits, settles the check digit, then hands the complete number
 * to a layout function, which appends guards and characters from left to right. That order
 * matters, since the UPC-E layout picks its parity row from the check digit. Add-ons take a
 * separate path through addOnModules but share the character patterns, and typeInfo supplies the
 * lengths, names and quiet zones used for validation and name parsing.
 */
#include "synth/Symbol.h"

#include "synth/Random.h"

#include <algorithm>
#include <cctype>

namespace synth {
namespace {

// L-set patterns of the digits 0 to 9, seven modules each, most significant
// bit first. The R set is the complement of L, the G set is R reversed.
constexpr std::array<uint8_t, 10> lPatterns = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};

// Parity of the six left-half EAN-13 digits for each first digit, and of the
// six UPC-E digits for each check digit in number system 0 (number system 1
// is the inverse). 'L' odd, 'G' even.
constexpr std::array<std::string_view, 10> ean13Parity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                           "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
constexpr std::array<std::string_view, 10> upceParity0 = {"GGGLLL", "GGLGLL", "GGLLGL", "GGLLLG", "GLGGLL",
                                                           "GLLGGL", "GLLLGG", "GLGLGL", "GLGLLG", "GLLGLG"};

// Parity of the five EAN-5 add-on digits for each value of its check digit.
constexpr std::array<std::string_view, 10> ean5Parity = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                                          "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};
// Parity of the two EAN-2 add-on digits for their value modulo 4.
constexpr std::array<std::string_view, 4> ean2Parity = {"LL", "LG", "GL", "GG"};
constexpr std::string_view addOnStart = "1011";
constexpr std::string_view addOnSeparator = "01";

constexpr std::string_view startGuard = "101";
constexpr std::string_view centreGuard = "01010";
constexpr std::string_view upceEndGuard = "010101";

bool allDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

void appendPattern(std::vector<uint8_t>& modules, std::string_view pattern) {
    for (char c : pattern) modules.push_back(c == '1' ? 1 : 0);
}

// The start index is taken before the modules are appended, so it points at the character's first
// module and leaves guards out of characterStarts.
void appendCharacter(Symbol& symbol, int digit, CharSet set) {
    symbol.characterStarts.push_back(static_cast<int>(symbol.modules.size()));
    for (uint8_t m : characterModules(digit, set)) symbol.modules.push_back(m);
}

// With inverse set the two letters swap roles: 'G' then selects set L, which is how number system
// 1 reuses the table of number system 0.
CharSet parityToSet(char parity, bool inverse) {
    bool odd = (parity == 'L') != inverse;
    return odd ? CharSet::L : CharSet::G;
}

// EAN-13 (and UPC-A as the EAN-13 with first digit 0): 13 digits.
void layoutEan13(Symbol& symbol, std::string_view d13) {
    // The first digit gets no modules of its own and survives only in the parity of the next six:
    // a leading 5 gives LGGLLG. The total is 3 + 42 + 5 + 42 + 3 = 95 modules, with characters
    // starting at 3 and, after the centre guard, at 50.
    std::string_view parity = ean13Parity[d13[0] - '0'];
    appendPattern(symbol.modules, startGuard);
    for (int i = 0; i < 6; ++i) appendCharacter(symbol, d13[1 + i] - '0', parityToSet(parity[i], false));
    appendPattern(symbol.modules, centreGuard);
    for (int i = 7; i < 13; ++i) appendCharacter(symbol, d13[i] - '0', CharSet::R);
    appendPattern(symbol.modules, startGuard);
}

// No parity is needed here because all eight digits are drawn directly: 3 + 28 + 5 + 28 + 3 = 67
// modules.
void layoutEan8(Symbol& symbol, std::string_view d8) {
    appendPattern(symbol.modules, startGuard);
    for (int i = 0; i < 4; ++i) appendCharacter(symbol, d8[i] - '0', CharSet::L);
    appendPattern(symbol.modules, centreGuard);
    for (int i = 4; i < 8; ++i) appendCharacter(symbol, d8[i] - '0', CharSet::R);
    appendPattern(symbol.modules, startGuard);
}

// UPC-E: number system, six digits, check digit; the parity of the six
// encoded digits carries the number system and the check digit.
void layoutUpce(Symbol& symbol, std::string_view d8) {
    // Needs all eight digits, as the last one selects the row. Neither it nor the number system is
    // drawn as a character, so the symbol has 3 + 42 + 6 = 51 modules.
    std::string_view parity = upceParity0[d8[7] - '0'];
    bool inverse = d8[0] == '1';
    appendPattern(symbol.modules, startGuard);
    for (int i = 0; i < 6; ++i) appendCharacter(symbol, d8[1 + i] - '0', parityToSet(parity[i], inverse));
    appendPattern(symbol.modules, upceEndGuard);
}

struct TypeInfo {
    const char* name;
    const char* label;
    size_t length; // with the check digit
    // The minimum quiet zones of the symbology standard, in modules.
    int quietLeft;
    int quietRight;
};

TypeInfo typeInfo(SymbolType type) {
    switch (type) {
    case SymbolType::EAN13:
        return {"ean13", "EAN-13", 13, 11, 7};
    case SymbolType::UPCA:
        return {"upca", "UPC-A", 12, 9, 9};
    case SymbolType::EAN8:
        return {"ean8", "EAN-8", 8, 7, 7};
    case SymbolType::UPCE:
        return {"upce", "UPC-E", 8, 9, 7};
    }
    // Reached for a value outside the enumeration; the zero length is what makeSymbol tests to
    // reject it.
    return {"?", "?", 0, 0, 0};
}

} // namespace

std::array<uint8_t, 7> characterModules(int digit, CharSet set) {
    std::array<uint8_t, 7> m{};
    // A digit out of range yields seven light modules rather than an error, so callers have to
    // validate first.
    if (digit < 0 || digit > 9) return m;
    uint8_t bits = lPatterns[digit];
    // Bit 6 becomes the leftmost module. Digit 0 is 0001101 in L, its complement 1110010 in R, and
    // that reversed, 0100111, in G.
    for (int i = 0; i < 7; ++i) m[i] = (bits >> (6 - i)) & 1;
    if (set == CharSet::L) return m;
    for (auto& v : m) v ^= 1; // R
    if (set == CharSet::G) std::reverse(m.begin(), m.end());
    return m;
}

std::optional<std::vector<uint8_t>> addOnModules(std::string_view digits, std::string* error) {
    if ((digits.size() != 2 && digits.size() != 5) || !allDigits(digits)) {
        setError(error, "an add-on is 2 or 5 digits, got '" + std::string(digits) + "'");
        return std::nullopt;
    }
    auto d = [&digits](size_t i) { return digits[i] - '0'; };
    std::string_view parity;
    // An add-on has no check digit in its bars; its value shows in the parity instead. "53" gives
    // 53 % 4 = 1, so LG. "52495" gives 3 * 14 + 9 * 11 = 141, so row 1, GLGLL.
    if (digits.size() == 2)
        parity = ean2Parity[(10 * d(0) + d(1)) % 4];
    else
        parity = ean5Parity[(3 * (d(0) + d(2) + d(4)) + 9 * (d(1) + d(3))) % 10];
    std::vector<uint8_t> modules;
    appendPattern(modules, addOnStart);
    for (size_t i = 0; i < digits.size(); ++i) {
        // Separators go between characters and not after the last, giving 20 modules for two
        // digits and 47 for five.
        if (i > 0) appendPattern(modules, addOnSeparator);
        for (uint8_t m : characterModules(d(i), parity[i] == 'L' ? CharSet::L : CharSet::G))
            modules.push_back(m);
    }
    return modules;
}

// Weights run from the right so that one routine serves every length. For 1234567 the sum is 21 +
// 6 + 15 + 4 + 9 + 2 + 3 = 60; the outer modulo then turns 10 into 0.
int checkDigit(std::string_view digits) {
    int sum = 0;
    int weight = 3;
    for (size_t i = digits.size(); i-- > 0;) {
        sum += (digits[i] - '0') * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

std::string randomDigits(SymbolType type, Random& random) {
    const int count = type == SymbolType::EAN13 ? 12 : type == SymbolType::UPCA ? 11 : 7;
    std::string digits;
    for (int i = 0; i < count; ++i) digits.push_back(char('0' + random.below(10)));
    // The first digit is drawn a second time, so UPC-E consumes eight draws; changing that would
    // shift all later values from the same generator.
    if (type == SymbolType::UPCE) digits[0] = char('0' + random.below(2));
    return digits;
}

std::string expandUpce(std::string_view upce) {
    if (upce.size() != 8 || !allDigits(upce) || (upce[0] != '0' && upce[0] != '1')) return {};
    std::string_view d = upce.substr(1, 6);
    std::string m; // manufacturer and product digits, ten in all
    // The last of the six digits tells where the zeros were squeezed out. For 01234505 it is 0, so
    // 12, 0, 0000 and 345 join to 1200000345, and the result is 012000003455.
    switch (d[5]) {
    case '0':
    case '1':
    case '2':
        m = std::string(d.substr(0, 2)) + d[5] + "0000" + std::string(d.substr(2, 3));
        break;
    case '3':
        m = std::string(d.substr(0, 3)) + "00000" + std::string(d.substr(3, 2));
        break;
    case '4':
        m = std::string(d.substr(0, 4)) + "00000" + d[4];
        break;
    default:
        m = std::string(d.substr(0, 5)) + "0000" + d[5];
        break;
    }
    return upce[0] + m + upce[7];
}

std::optional<Symbol> makeSymbol(SymbolType type, std::string_view digits, std::string* error) {
    TypeInfo info = typeInfo(type);
    if (info.length == 0) {
        setError(error, "unknown symbol type");
        return std::nullopt;
    }
    if (!allDigits(digits)) {
        setError(error,
                 std::string(info.label) + ": digits must be 0 to 9, got '" + std::string(digits) + "'");
        return std::nullopt;
    }
    // The length is settled before digits[0] is read below, which keeps an empty string from being
    // indexed.
    if (digits.size() != info.length && digits.size() != info.length - 1) {
        setError(error, std::string(info.label) + " takes " + std::to_string(info.length - 1) +
                            " digits, or " + std::to_string(info.length) + " with the check digit; got " +
                            std::to_string(digits.size()));
        return std::nullopt;
    }
    if (type == SymbolType::UPCE && digits[0] != '0' && digits[0] != '1') {
        setError(error, "UPC-E number system must be 0 or 1, got " + std::string(1, digits[0]));
        return std::nullopt;
    }

    // The check digit of UPC-E is that of the UPC-A number it stands for.
    std::string body(digits.substr(0, info.length - 1));
    // expandUpce insists on eight digits, so a placeholder 0 fills the check position and is cut
    // off again by keeping the first 11. The number system must have been checked by now, or the
    // expansion would be empty.
    int check =
        type == SymbolType::UPCE ? checkDigit(expandUpce(body + '0').substr(0, 11)) : checkDigit(body);
    if (digits.size() == info.length && digits.back() - '0' != check) {
        setError(error, std::string(info.label) + " check digit of " + body + " is " + std::to_string(check) +
                            ", got " + std::string(1, digits.back()));
        return std::nullopt;
    }

    Symbol symbol;
    symbol.type = type;
    symbol.digits = body + char('0' + check);
    symbol.quietLeft = info.quietLeft;
    symbol.quietRight = info.quietRight;
    switch (type) {
    case SymbolType::EAN13:
        layoutEan13(symbol, symbol.digits);
        symbol.reading = symbol.digits[0] == '0' ? symbol.digits.substr(1) : symbol.digits;
        break;
    case SymbolType::UPCA:
        // The added 0 selects the all-L parity row, so the twelve digits are drawn as they stand.
        layoutEan13(symbol, "0" + symbol.digits);
        symbol.reading = symbol.digits;
        break;
    case SymbolType::EAN8:
        layoutEan8(symbol, symbol.digits);
        symbol.reading = symbol.digits;
        break;
    case SymbolType::UPCE:
        layoutUpce(symbol, symbol.digits);
        symbol.reading = symbol.digits;
        break;
    }
    return symbol;
}

const char* symbolTypeName(SymbolType type) {
    return typeInfo(type).name;
}

std::optional<SymbolType> parseSymbolType(std::string_view name) {
    std::string key;
    // Separators are dropped wherever they occur, and the cast is needed because tolower is
    // undefined for negative char values.
    for (char c : name)
        if (c != '-' && c != '_') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (SymbolType t : {SymbolType::EAN13, SymbolType::UPCA, SymbolType::EAN8, SymbolType::UPCE})
        if (key == typeInfo(t).name) return t;
    return std::nullopt;
}

} // namespace synth
