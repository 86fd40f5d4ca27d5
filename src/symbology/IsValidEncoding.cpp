/*
 * Judges a decoded reading by its parity pattern and check digit. isValidEncoding() clears both
 * outputs, turns away unknown types and short vectors, then hands over to one checker per type;
 * the checkers index the vectors directly and rely on those tests. For EAN-13 and UPC-E the sets
 * of the first six positions select a table entry that supplies a digit, which then takes part in
 * the check; EAN-8 ignores the sets. An output may stay filled although the reading is rejected.
 */
#include "symbology/IsValidEncoding.h"

#include "symbology/BarcodeResult.h"
#include "symbology/SymbologyTables.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Index into the parity tables from the sets of the first six positions;
// -1 if one of them is neither L nor G (the index would leave the table).
int parityIndex(const std::vector<short>& encodingTypes) {
    int index = 0;
    for (int i = 0; i < 6; ++i) {
        const short set = encodingTypes[i];
        if (set != ENC_L && set != ENC_G) return -1;
        // LGLLGG gives 1626; the largest index, from six G, is 2730 and stays inside the 4096
        // entries.
        index = index * 4 + set;
    }
    return index;
}

bool digitsInRange(const std::vector<short>& digits, int count) {
    for (int i = 0; i < count; ++i)
        if (digits[i] < 0 || digits[i] > 9) return false;
    return true;
}

// The weighted sum is accumulated on 16-bit unsigned values and read as a
// signed 16-bit value, as the check digit rule is defined on that width.
short expectedCheckDigit(short sum) {
    // The outer remainder turns 10 into 0: a sum of 86 expects 4, a sum of 80 expects 0.
    return static_cast<short>((10 - sum % 10) % 10);
}

bool isValidEAN8(const BarcodeResult& result) {
    const std::vector<short>& digits = result.digits;
    if (!digitsInRange(digits, 8)) return false;
    uint16_t sum = 0;
    // The i + 1 skips the weight of the EAN-13 first digit, so the leading digit here weighs 3:
    // 96385074 sums to 86 and needs a final 4.
    for (int i = 0; i < 7; ++i)
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(digits[i]) * chkWeights[i + 1]);
    return digits[7] == expectedCheckDigit(static_cast<short>(sum));
}

bool isValidEAN13(const BarcodeResult& result, short& firstDigit, EAN13SumRule rule) {
    const int index = parityIndex(result.encodingTypes);
    if (index < 0) return false;
    const uint16_t entry = encTypeToFirstDigit_EAN13[index];
    // The 0xFFFF of an entry without a pattern turns into -1 as a short, so firstDigit still reads
    // as not applicable on the return below.
    firstDigit = static_cast<short>(entry);
    if (entry == noFirstDigit) return false;

    const std::vector<short>& digits = result.digits;
    if (!digitsInRange(digits, 12)) return false;
    uint16_t sum = static_cast<uint16_t>(static_cast<uint16_t>(firstDigit) * chkWeights[0]);
    for (int i = 0; i < 12; ++i)
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(digits[i]) * chkWeights[i + 1]);
    const short s = static_cast<short>(sum);
    if (digits[11] == expectedCheckDigit(s)) return true;
    // The weights add up to 24, so nines throughout give 216, the only sum above 215. Its computed
    // check digit is 4, yet under this rule any last digit passes.
    return rule == EAN13SumRule::AcceptSumAbove215 && s > 215;
}

bool isValidUPCE(const BarcodeResult& result, short& firstDigit, short& checkDigit) {
    const int index = parityIndex(result.encodingTypes);
    if (index < 0) return false;
    const uint16_t entry = encTypeToFirstDigit_UPC_E[index];
    checkDigit = static_cast<short>(entry);
    if (entry == noFirstDigit) return false;
    // parityIndex() has admitted only L and G.
    firstDigit = result.encodingTypes[0] == ENC_L ? 1 : 0;

    const std::vector<short>& digits = result.digits;
    if (!digitsInRange(digits, 6)) return false;

    // Expand to the equivalent UPC-A number.
    std::array<uint16_t, 12> e{};
    e[0] = static_cast<uint16_t>(firstDigit);
    e[1] = static_cast<uint16_t>(digits[0]);
    e[2] = static_cast<uint16_t>(digits[1]);
    e[11] = static_cast<uint16_t>(checkDigit);
    const short d6 = digits[5];
    // The sixth digit tells where the zeros go back in; places not written keep the 0 from e{}.
    // Number system 0 with digits 425261 becomes 0 42 1 0000 526, which sums to 46 and needs check
    // digit 4.
    if (d6 <= 2) {
        e[3] = static_cast<uint16_t>(d6);
        e[8] = static_cast<uint16_t>(digits[2]);
        e[9] = static_cast<uint16_t>(digits[3]);
        e[10] = static_cast<uint16_t>(digits[4]);
    } else if (d6 == 3) {
        e[3] = static_cast<uint16_t>(digits[2]);
        e[9] = static_cast<uint16_t>(digits[3]);
        e[10] = static_cast<uint16_t>(digits[4]);
    } else if (d6 == 4) {
        e[3] = static_cast<uint16_t>(digits[2]);
        e[4] = static_cast<uint16_t>(digits[3]);
        e[10] = static_cast<uint16_t>(digits[4]);
    } else {
        e[3] = static_cast<uint16_t>(digits[2]);
        e[4] = static_cast<uint16_t>(digits[3]);
        e[5] = static_cast<uint16_t>(digits[4]);
        e[10] = static_cast<uint16_t>(d6);
    }

    uint16_t sum = 0;
    // The last weight is 0, so the check digit in e[11] does not influence the sum it is compared
    // with.
    for (int i = 0; i < 12; ++i) sum = static_cast<uint16_t>(sum + e[i] * chkWeights[i + 1]);
    return checkDigit == expectedCheckDigit(static_cast<short>(sum));
}

} // namespace

bool isValidEncoding(BCDTypes type, const BarcodeResult& result, short& firstDigit, short& checkDigit,
                     EAN13SumRule rule) {
    firstDigit = -1;
    checkDigit = -1;
    if (!isBCDType(type)) return false;
    // A record built for a shorter type cannot be read as this one.
    const std::size_t n = numEncodedDigits[type];
    if (result.digits.size() < n || result.encodingTypes.size() < n) return false;

    switch (type) {
    case EAN8:
        return isValidEAN8(result);
    case EAN13:
        return isValidEAN13(result, firstDigit, rule);
    case UPCE:
        return isValidUPCE(result, firstDigit, checkDigit);
    }
    return false;
}
