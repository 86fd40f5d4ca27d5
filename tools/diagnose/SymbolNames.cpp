/*
 * Gives the reports their names for types and symbols; a value without a name becomes "none" or
 * its plain code number.
 */
#include "diagnose/SymbolNames.h"

#include "hmm/BarcodeFormatPositions.h"
#include "symbology/BCTypes.h"

namespace diagnose {

std::string hmmTypeName(BCDTypes type) {
    switch (type) {
    case EAN13: return "EAN-13";
    case EAN8: return "EAN-8";
    case UPCE: return "UPC-E";
    }
    // Reached for a value outside the three cases.
    return "none";
}

std::string readingTypeName(int32_t bcType) {
    switch (bcType) {
    case BCT_EAN13: return "EAN-13";
    case BCT_UPCA: return "UPC-A";
    case BCT_EAN8: return "EAN-8";
    case BCT_UPCE: return "UPC-E";
    default: return "none";
    }
}

// Digits 0-9 of set L are codes 0-9, of set G 11-20, of set R 22-31.
std::string symbolName(int32_t code) {
    switch (code) {
    case SymbolCodes::START_GUARD: return "start guard";
    case SymbolCodes::MIDDLE_GUARD: return "middle guard";
    case SymbolCodes::END_GUARD: return "end guard";
    case SymbolCodes::UPCE_END_GUARD: return "UPC-E end guard";
    default: break;
    }
    // Guards are already handled, so only digits are left: 14 gives "3G" and 29 gives "7R". Codes
    // 10 and 21 lie between the digit sets and never get a digit name.
    if (code >= 0 && code <= 9) return std::to_string(code) + "L";
    if (code >= 11 && code <= 20) return std::to_string(code - 11) + "G";
    if (code >= 22 && code <= 31) return std::to_string(code - 22) + "R";
    return "code " + std::to_string(code);
}

} // namespace diagnose
