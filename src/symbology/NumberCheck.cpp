/*
 * Checks and expands numbers held as plain characters, without testing that they are digits;
 * expandUpce() writes exactly 12 characters and no terminating null.
 */
#include "symbology/NumberCheck.h"

namespace vexo {

bool checkDigitHolds(const char* digits, int count) {
    int sum = 0;
    // Weighting from the right makes one loop fit every length; count must be at least 1.
    for (int j = 0; j + 1 < count; ++j) sum += (digits[count - 2 - j] - '0') * (j % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10 == digits[count - 1] - '0';
}

void expandUpce(const char* upce, char* upca) {
    const char* d = upce + 1;
    char* out = upca;
    *out++ = upce[0];
    const auto put = [&](const char* s, int n) {
        for (int i = 0; i < n; ++i) *out++ = s[i];
    };
    const auto zeros = [&](int n) {
        for (int i = 0; i < n; ++i) *out++ = '0';
    };
    switch (d[5]) {
    case '0':
    case '1':
    case '2':
        // For example, 04252614 becomes 042100005264.
        put(d, 2), put(d + 5, 1), zeros(4), put(d + 2, 3);
        break;
    case '3':
        put(d, 3), zeros(5), put(d + 3, 2);
        break;
    case '4':
        put(d, 4), zeros(5), put(d + 4, 1);
        break;
    default:
        put(d, 5), zeros(4), put(d + 5, 1);
        break;
    }
    *out = upce[7];
}

} // namespace vexo
