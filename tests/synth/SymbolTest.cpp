#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using synth::SymbolType;

std::string moduleString(const synth::Symbol& s) {
    std::string out;
    for (uint8_t m : s.modules) out += m ? '1' : '0';
    return out;
}

// Character patterns as printed in the symbology standard, typed out here
// rather than derived, so that the layout is checked against them.
const char* const l[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                            "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const g[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                            "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const r[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                            "1001110", "1010000", "1000100", "1001000", "1110100"};

TEST(SymbolTest, CharacterSetsMatchThePublishedPatterns) {
    for (int d = 0; d < 10; ++d) {
        for (auto [set, table] : {std::pair{synth::CharSet::L, l}, std::pair{synth::CharSet::G, g},
                                  std::pair{synth::CharSet::R, r}}) {
            std::string got;
            for (uint8_t m : synth::characterModules(d, set)) got += m ? '1' : '0';
            EXPECT_EQ(got, table[d]) << "digit " << d;
        }
    }
}

struct LayoutCase {
    SymbolType type;
    const char* input;
    const char* digits;
    const char* reading;
    std::string modules;
    int quietLeft, quietRight;
};

TEST(SymbolTest, KnownSymbolsHaveTheirPublishedModuleSequences) {
    const std::string start = "101", centre = "01010", upceEnd = "010101";
    const LayoutCase cases[] = {
        // 4 006381 333931: first digit 4 sets the parities LGLLGG.
        {SymbolType::EAN13, "4006381333931", "4006381333931", "4006381333931",
         start + l[0] + g[0] + l[6] + l[3] + g[8] + g[1] + centre + r[3] + r[3] + r[3] + r[9] +
             r[3] + r[1] + start,
         11, 7},
        // The check digit is computed when left out.
        {SymbolType::EAN13, "400638133393", "4006381333931", "4006381333931", "", 11, 7},
        // An EAN-13 starting with 0 is a UPC-A symbol and reads as 12 digits.
        {SymbolType::EAN13, "0036000291452", "0036000291452", "036000291452", "", 11, 7},
        {SymbolType::UPCA, "036000291452", "036000291452", "036000291452",
         start + l[0] + l[3] + l[6] + l[0] + l[0] + l[0] + centre + r[2] + r[9] + r[1] + r[4] +
             r[5] + r[2] + start,
         9, 9},
        {SymbolType::UPCA, "03600029145", "036000291452", "036000291452", "", 9, 9},
        {SymbolType::EAN8, "96385074", "96385074", "96385074",
         start + l[9] + l[6] + l[3] + l[8] + centre + r[5] + r[0] + r[7] + r[4] + start, 7, 7},
        {SymbolType::EAN8, "9638507", "96385074", "96385074", "", 7, 7},
        // UPC-E 0 123456 5: number system 0 and check digit 5 set GLLGGL.
        {SymbolType::UPCE, "01234565", "01234565", "01234565",
         start + g[1] + l[2] + l[3] + g[4] + g[5] + l[6] + upceEnd, 9, 7},
        {SymbolType::UPCE, "0123456", "01234565", "01234565", "", 9, 7},
        // Number system 1 inverts the parities: LLGGLG for check digit 2.
        {SymbolType::UPCE, "11234562", "11234562", "11234562",
         start + l[1] + l[2] + g[3] + g[4] + l[5] + g[6] + upceEnd, 9, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string error;
        auto s = synth::makeSymbol(c.type, c.input, &error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(s->digits, c.digits);
        EXPECT_EQ(s->reading, c.reading);
        EXPECT_EQ(s->quietLeft, c.quietLeft);
        EXPECT_EQ(s->quietRight, c.quietRight);
        if (!c.modules.empty()) {
            EXPECT_EQ(moduleString(*s), c.modules);
        }
        // Every character starts where its seven modules are.
        const int count = c.type == SymbolType::EAN8 ? 8 : c.type == SymbolType::UPCE ? 6 : 12;
        ASSERT_EQ(static_cast<int>(s->characterStarts.size()), count);
        for (int i = 0; i < count; ++i) {
            int expected = 3 + 7 * i + (i >= count / 2 && c.type != SymbolType::UPCE ? 5 : 0);
            EXPECT_EQ(s->characterStarts[i], expected);
        }
    }
}

TEST(SymbolTest, UpceExpandsToItsUpcaNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"01234565", "012345000065"}, // last digit 5 to 9: manufacturer 12345, item 0000d
        {"04252614", "042100005264"}, // 0 to 2: manufacturer 42d00, item 00xyz
        {"01234531", "012300000451"}, // 3: manufacturer 12300, item 000yz
        {"01234543", "012340000053"}, // 4: manufacturer 12340, item 0000z
        {"11234562", "112345000062"},
        {"21234565", ""}, // number system 2 does not exist
        {"0123456", ""},
        {"0123456x", ""},
    };
    for (auto [upce, upca] : cases) EXPECT_EQ(synth::expandUpce(upce), upca) << upce;
    // The check digit of a UPC-E symbol is that of its UPC-A number.
    for (const char* upce : {"0425261", "0123453", "0123454"}) {
        auto s = synth::makeSymbol(SymbolType::UPCE, upce);
        ASSERT_TRUE(s);
        std::string upca = synth::expandUpce(s->digits);
        EXPECT_EQ(upca.back() - '0', synth::checkDigit(upca.substr(0, 11))) << upce;
    }
}

TEST(SymbolTest, BadDigitsAreRefusedWithAMessage) {
    const std::pair<SymbolType, const char*> cases[] = {
        {SymbolType::EAN13, "4006381333932"},  // wrong check digit
        {SymbolType::EAN13, "40063813339"},    // too short
        {SymbolType::EAN13, "40063813339310"}, // too long
        {SymbolType::UPCA, "0360002914520"},   {SymbolType::EAN8, "96385075"},
        {SymbolType::EAN8, "9638 507"},        {SymbolType::UPCE, "21234565"}, // number system 2
        {SymbolType::UPCE, "01234566"},        {SymbolType::EAN13, ""},
    };
    for (auto [type, digits] : cases) {
        std::string error;
        EXPECT_FALSE(synth::makeSymbol(type, digits, &error)) << digits;
        EXPECT_FALSE(error.empty()) << digits;
    }
}

TEST(SymbolTest, TypeNamesParseInTheirCommonSpellings) {
    EXPECT_EQ(synth::parseSymbolType("EAN-13"), SymbolType::EAN13);
    EXPECT_EQ(synth::parseSymbolType("upc_a"), SymbolType::UPCA);
    EXPECT_EQ(synth::parseSymbolType("ean8"), SymbolType::EAN8);
    EXPECT_EQ(synth::parseSymbolType("UPCE"), SymbolType::UPCE);
    EXPECT_FALSE(synth::parseSymbolType("code128"));
    EXPECT_FALSE(synth::parseSymbolType(""));
    for (SymbolType t : {SymbolType::EAN13, SymbolType::UPCA, SymbolType::EAN8, SymbolType::UPCE})
        EXPECT_EQ(synth::parseSymbolType(synth::symbolTypeName(t)), t);
}

} // namespace
