/*
 * Turns a reading and its reported symbology into one number for comparison, and maps type names
 * to symbologies.
 */
#include "compare/Readings.h"

#include "synth/Symbol.h"

#include <algorithm>
#include <cctype>

namespace compare {

namespace {

bool allDigits(std::string_view s) {
    // An empty text does not count as digits. The cast matters because isdigit is undefined for
    // negative char values.
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit((unsigned char)c); });
}

} // namespace

std::string fullNumber(Symbology symbology, std::string_view text) {
    if (!allDigits(text)) return {};
    const std::size_t n = text.size();
    switch (symbology) {
    case Symbology::EAN8:
        return n == 8 ? std::string(text) : std::string();
    case Symbology::UPCE:
        // A failed expansion stays empty instead of becoming a lone 0. Texts of 12 or 13 digits
        // count as already expanded and fall through.
        if (n == 8) {
            const std::string upca = synth::expandUpce(text);
            return upca.empty() ? upca : "0" + upca;
        }
        [[fallthrough]];
    case Symbology::EAN13:
    case Symbology::UPCA:
        if (n == 12) return "0" + std::string(text);
        return n == 13 ? std::string(text) : std::string();
    case Symbology::Other:
        break;
    }
    return {};
}

Symbology symbologyNamed(std::string_view name) {
    if (name == "ean13") return Symbology::EAN13;
    if (name == "upca") return Symbology::UPCA;
    if (name == "ean8") return Symbology::EAN8;
    if (name == "upce") return Symbology::UPCE;
    return Symbology::Other;
}

} // namespace compare
