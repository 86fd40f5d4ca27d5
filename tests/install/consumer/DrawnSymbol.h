#pragma once
// An EAN-13 symbol drawn into a grey frame, as a consumer without an image
// library would make a test frame.

#include <string>
#include <vector>

namespace consumer {

// The seven modules of each digit in the L set, 1 = dark. The G set is the
// R set reversed, and the R set is the L set inverted.
const char* const lCodes[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the six left digits use the G set, by the first digit.
const char* const parities[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                  "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

inline std::string ean13Modules(const std::string& digits) {
    auto code = [](int digit, char set) {
        std::string m = lCodes[digit];
        if (set == 'L') return m;
        for (char& c : m) c = c == '1' ? '0' : '1';
        return set == 'R' ? m : std::string(m.rbegin(), m.rend());
    };
    std::string modules = "101";
    for (int i = 1; i <= 6; ++i) modules += code(digits[i] - '0', parities[digits[0] - '0'][i - 1]);
    modules += "01010";
    for (int i = 7; i <= 12; ++i) modules += code(digits[i] - '0', 'R');
    return modules + "101";
}

// Draws the symbol of `digits` across the middle half of a light frame.
inline void drawEan13(std::vector<unsigned char>& frame, unsigned width, unsigned height, const std::string& digits,
                      unsigned moduleWidth) {
    const std::string modules = ean13Modules(digits);
    const unsigned left = (width - unsigned(modules.size()) * moduleWidth) / 2;
    for (unsigned y = height / 4; y < 3 * height / 4; ++y)
        for (unsigned m = 0; m < modules.size(); ++m)
            if (modules[m] == '1')
                for (unsigned x = 0; x < moduleWidth; ++x) frame[y * width + left + m * moduleWidth + x] = 20;
}

} // namespace consumer
