#pragma once
// Readers report one symbol in different forms: zbar gives a UPC-A symbol as
// the EAN-13 number with a leading 0 (or as 12 digits when UPC-A is enabled
// on its own), zxing-cpp and this library as 12 digits; a UPC-E symbol comes
// as its 8 digits or expanded to the UPC-A number it stands for. Readings are
// therefore compared as full numbers: EAN-13, UPC-A and UPC-E as the 13 digits
// of the EAN-13 number (UPC-E expanded), EAN-8 as its 8 digits.

#include <string>
#include <string_view>

namespace compare {

enum class Symbology { EAN13, UPCA, EAN8, UPCE, Other };

// The full number of a reading `text` reported as `symbology`; empty when
// the text is not a number of that symbology.
std::string fullNumber(Symbology symbology, std::string_view text);

// "ean13", "upca", "ean8", "upce" (as in synth's type names); Other for
// anything else.
Symbology symbologyNamed(std::string_view name);

} // namespace compare
