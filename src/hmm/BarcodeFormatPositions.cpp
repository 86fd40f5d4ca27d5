/*
 * Builds the chain of positions for one barcode type by appending guards and digits from left to
 * right into parallel vectors, which share one index per position. Once the chain is complete, a
 * last pass turns the widths into module ranges and counts the digits.
 */
#include "hmm/BarcodeFormatPositions.h"

namespace {

std::vector<uint8_t> codeRange(uint8_t first, uint8_t count) {
    std::vector<uint8_t> codes;
    for (uint8_t c = 0; c < count; ++c) codes.push_back(uint8_t(first + c));
    return codes;
}

} // namespace

void BarcodeFormatPositions::append(std::string name, uint32_t width, const std::vector<uint8_t>& allowed,
                                    bool digit) {
    names.push_back(std::move(name));
    widths.push_back(width);
    allowed_symbols.push_back(allowed);
    is_digit.push_back(digit);
}

BarcodeFormatPositions::BarcodeFormatPositions(BCDTypes type) {
    const std::vector<uint8_t> codesL = codeRange(0, 10);
    const std::vector<uint8_t> codesG = codeRange(11, 10);
    const std::vector<uint8_t> codesR = codeRange(22, 10);
    std::vector<uint8_t> codesLG = codesL;
    codesLG.insert(codesLG.end(), codesG.begin(), codesG.end());
    const std::vector<uint8_t> start = {SymbolCodes::START_GUARD};
    const std::vector<uint8_t> middle = {SymbolCodes::MIDDLE_GUARD};
    const std::vector<uint8_t> end = {type == UPCE ? SymbolCodes::UPCE_END_GUARD : SymbolCodes::END_GUARD};

    // Runs on across the calls of addDigits, so the first digit after an EAN-13 middle guard is
    // Digit_7.
    int digit = 0;
    auto addDigits = [&](int count, const std::vector<uint8_t>& allowed) {
        for (int k = 0; k < count; ++k) append("Digit_" + std::to_string(++digit), 7, allowed, true);
    };

    switch (type) {
    case EAN13:
        append("Start_Guard", 3, start, false);
        // The leading digit of an EAN-13 has no position: the L/G pattern of the left half encodes
        // it, and that pattern starts with L in every case.
        addDigits(1, codesL);
        addDigits(5, codesLG);
        append("Middle_Guard", 5, middle, false);
        addDigits(6, codesR);
        append("End_Guard", 3, end, false);
        break;
    case EAN8:
        append("Start_Guard", 3, start, false);
        addDigits(4, codesL);
        append("Middle_Guard", 5, middle, false);
        addDigits(4, codesR);
        append("End_Guard", 3, end, false);
        break;
    case UPCE:
        append("Start_Guard", 3, start, false);
        addDigits(6, codesLG);
        append("End_Guard", 6, end, false);
        break;
    default:
        // Leaves every vector empty and num_digits at 0.
        return;
    }

    module_ranges.resize(names.size());
    uint32_t c = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // Each range starts where the previous one ends: 0-3 for the start guard, then 3-10;
        // EAN-13 ends at 95, EAN-8 at 67, UPC-E at 51.
        module_ranges[i] = {c, c + widths[i]};
        c += widths[i];
        if (is_digit[i]) ++num_digits;
    }
}
