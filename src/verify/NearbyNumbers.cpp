#include "verify/NearbyNumbers.h"

#include "verify/SymbolPattern.h"

namespace vexo::verify {

namespace {

// The digits position `i` of a number of `type` may hold: a UPC-E number's
// system is 0 or 1.
char lastDigitAt(BCTypes type, std::size_t i) {
    return type == BCT_UPCE && i == 0 ? '1' : '9';
}

} // namespace

std::vector<std::string> nearbyNumbers(BCTypes type, const std::string& number) {
    std::vector<std::string> out;
    nearbyNumbers(type, number, out);
    return out;
}

void nearbyNumbers(BCTypes type, const std::string& number, std::vector<std::string>& out) {
    out.clear();
    if (number.size() != numberLength(type)) return;
    for (char c : number)
        if (c < '0' || c > '9') return;
    // Numbers are short enough to live inside their strings: refilling a
    // vector that held as many allocates nothing.
    std::string probe = number;
    const auto keep = [&] {
        if (isValidNumber(type, probe)) out.push_back(probe);
    };
    const std::size_t n = number.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (char a = '0'; a <= lastDigitAt(type, i); ++a) {
            if (a == number[i]) continue;
            probe[i] = a;
            keep();
            for (std::size_t j = i + 1; j < n; ++j) {
                for (char b = '0'; b <= lastDigitAt(type, j); ++b) {
                    if (b == number[j]) continue;
                    probe[j] = b;
                    keep();
                }
                probe[j] = number[j];
            }
        }
        probe[i] = number[i];
    }
}

} // namespace vexo::verify
