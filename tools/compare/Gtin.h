#pragma once
// Readers report one symbol in different forms: a UPC-A symbol as 12 digits
// or as the EAN-13 number with a leading 0, a UPC-E symbol as its 8 digits
// or expanded to the UPC-A number it stands for. Readings are therefore
// compared as GTIN-13 numbers: 12 digits gain a leading 0, and an 8-digit
// number is either an EAN-8 number (kept as it is) or a UPC-E number
// (expanded to UPC-A first). A reading matches when one of its forms is one
// of the expected forms.

#include <string>
#include <string_view>
#include <vector>

namespace compare {

// The digits of `text`, everything else dropped.
std::string digitsOf(std::string_view text);

// The UPC-A number of the 8 digits of a UPC-E number (number system, six
// digits, check digit): the last of the six says where the zeros go.
std::string upcaOfUpce(std::string_view upce);

// The GTIN-13 form of the digits of `text`; `upce` reads 8 digits as UPC-E.
std::string gtin13(std::string_view text, bool upce);

// Every form of a reading: two for 8 digits (EAN-8 and UPC-E), else one.
std::vector<std::string> gtinForms(std::string_view text);

// Whether one of the readings has a form among `expected`.
bool matches(const std::vector<std::string>& readings, const std::vector<std::string>& expected);

} // namespace compare
