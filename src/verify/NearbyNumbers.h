#pragma once
// The numbers a misread digit or two would give: every valid number of a
// type that differs from a given one in one or two digits.

#include "symbology/BCTypes.h"

#include <string>
#include <vector>

namespace vexo::verify {

// The valid numbers of `type` (as verify/SymbolPattern.h takes them) that
// differ from `number` in one or two of its digits, in a fixed order.
// `number` itself need not be valid; nothing for a malformed one.
std::vector<std::string> nearbyNumbers(BCTypes type, const std::string& number);
// The same into `out`, emptied first.
void nearbyNumbers(BCTypes type, const std::string& number, std::vector<std::string>& out);

} // namespace vexo::verify
