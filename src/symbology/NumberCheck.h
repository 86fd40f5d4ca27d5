#pragma once
// The check digit of an EAN/UPC number and the UPC-A number a UPC-E number
// stands for, on digit characters.

namespace vexo {

// Whether the last of `count` digits is the check digit of the others:
// weight 3 on the digit before it, alternating with 1 leftwards.
bool checkDigitHolds(const char* digits, int count);

// The UPC-A number (11 digits and the check digit) that a UPC-E number
// (number system, six digits, check digit) stands for; `upca` takes 12
// characters.
void expandUpce(const char* upce, char* upca);

} // namespace vexo
