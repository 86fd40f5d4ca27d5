/*
 * Reduces what readers report and what labels say to comparable digit strings. digitsOf strips the
 * text, gtin13 normalises it to one form, gtinForms lists the possible forms, and matches looks
 * for any of them among the expected ones.
 */
#include "compare/Gtin.h"

#include <algorithm>
#include <cctype>

namespace compare {

std::string digitsOf(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (std::isdigit((unsigned char)c)) digits += c;
    return digits;
}

std::string upcaOfUpce(std::string_view upce) {
    // Any other length gives an empty string. As an example, 01234565 has the six digits 123456;
    // the last is 6, so the body is 12345, 0000, 6 and the result is 012345000065.
    if (upce.size() != 8) return {};
    const std::string_view d = upce.substr(1, 6);
    const char last = d[5];
    std::string body;
    if (last <= '2')
        body = std::string(d.substr(0, 2)) + last + "0000" + std::string(d.substr(2, 3));
    else if (last == '3')
        body = std::string(d.substr(0, 3)) + "00000" + std::string(d.substr(3, 2));
    else if (last == '4')
        body = std::string(d.substr(0, 4)) + "00000" + d[4];
    else
        body = std::string(d.substr(0, 5)) + "0000" + last;
    return upce[0] + body + upce[7];
}

std::string gtin13(std::string_view text, bool upce) {
    std::string digits = digitsOf(text);
    if (upce && digits.size() == 8) digits = upcaOfUpce(digits);
    // Lengths other than 12 pass unchanged, including 0.
    return digits.size() == 12 ? "0" + digits : digits;
}

std::vector<std::string> gtinForms(std::string_view text) {
    if (digitsOf(text).size() == 8) return {gtin13(text, false), gtin13(text, true)};
    return {gtin13(text, false)};
}

// `expected` is compared as it stands, so it must already hold GTIN-13 forms.
bool matches(const std::vector<std::string>& readings, const std::vector<std::string>& expected) {
    for (const std::string& reading : readings)
        for (const std::string& form : gtinForms(reading))
            if (std::find(expected.begin(), expected.end(), form) != expected.end()) return true;
    return false;
}

} // namespace compare
