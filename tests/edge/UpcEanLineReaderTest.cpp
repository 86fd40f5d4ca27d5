#include "edge/UpcEanLineReader.h"

#include "EdgeSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace edgetest;
using synth::SymbolType;
using vexo::edge::formatBit;
using vexo::edge::LineReaderOptions;
using vexo::edge::LineReading;
using vexo::edge::readLine;
using vexo::edge::UpcEanLineReader;

// One number of each type and each leading digit or parity pattern: every
// EAN-13 first digit (0 is UPC-A), UPC-E in both number systems with every
// check digit, EAN-8.
std::vector<synth::Symbol> allPatterns() {
    std::vector<synth::Symbol> symbols;
    const char* ean13[] = {"012345678905", "123456789012", "234567890123", "345678901234", "456789012345",
                           "567890123456", "678901234567", "789012345678", "890123456789", "901234567890"};
    for (const char* d : ean13) symbols.push_back(symbolOf(SymbolType::EAN13, d));
    // Number system 0 and 1, six digits chosen so that the check digits run
    // through 0..9 (the check is computed).
    for (int ns = 0; ns < 2; ++ns) {
        std::vector<bool> seen(10);
        for (int n = 100000; n < 999999 && std::count(seen.begin(), seen.end(), true) < 10; n += 7919) {
            const std::string digits = std::to_string(ns) + std::to_string(n);
            const auto symbol = synth::makeSymbol(SymbolType::UPCE, digits);
            const int check = symbol->digits.back() - '0';
            if (seen[check]) continue;
            seen[check] = true;
            symbols.push_back(*symbol);
        }
    }
    symbols.push_back(symbolOf(SymbolType::EAN8, "9638507"));
    symbols.push_back(symbolOf(SymbolType::EAN8, "0123456"));
    symbols.push_back(symbolOf(SymbolType::UPCA, "03600029145"));
    return symbols;
}

TEST(UpcEanLineReader, ReadsEveryParityPatternBothWays) {
    for (const auto& symbol : allPatterns()) {
        for (bool reversed : {false, true}) {
            Look look;
            look.reversed = reversed;
            const auto profile = render(symbol, look);
            const auto readings = readLine(profile);
            ASSERT_EQ(readings.size(), 1u) << symbol.digits << (reversed ? " reversed" : "");
            const LineReading& r = readings[0];
            EXPECT_EQ(r.text, symbol.reading);
            EXPECT_EQ(r.type, bcType(symbol)) << symbol.digits;
            EXPECT_EQ(r.reversed, reversed);
            EXPECT_TRUE(r.addOn.empty());
            // The outer edges, in the profile's samples.
            const double first = look.quietLeft * look.pixelsPerModule;
            const double last = first + double(symbol.modules.size()) * look.pixelsPerModule;
            const double n = double(profile.size());
            EXPECT_NEAR(r.start, reversed ? n - first : first, 0.3) << symbol.digits;
            EXPECT_NEAR(r.end, reversed ? n - last : last, 0.3) << symbol.digits;
            EXPECT_NEAR(r.moduleWidth, look.pixelsPerModule, 0.05);
            EXPECT_NEAR(r.quietBefore, reversed ? look.quietRight : look.quietLeft, 0.5);
        }
    }
}

// Camera-like looks: sampling from 1.2 to 8 pixels a module, blur, ink
// spread both ways, noise, contrast down to 20 grey levels, glare (a light
// dark level) and both directions. Each case reads a batch of random
// numbers of all types; nearly all must read at the easy settings, some at
// the hard ones (1.2 pixels a module, blur of half a module), and none may
// read wrong.
struct LookCase {
    double pixelsPerModule, blur, spread, dark, light, noise;
    int minRead; // of 24
};

TEST(UpcEanLineReader, ReadsCameraLikeProfilesAndNeverWrong) {
    const LookCase cases[] = {
        {1.2, 0.0, 0.0, 30, 220, 0.0, 8},   {1.5, 0.0, 0.0, 30, 220, 1.0, 22},
        {2.0, 0.0, 0.3, 30, 220, 2.0, 23},  {2.0, 0.0, -0.3, 30, 220, 2.0, 23},
        {2.0, 0.5, 0.3, 30, 220, 2.0, 16},  {2.5, 0.3, 0.0, 30, 220, 2.0, 23},
        {3.0, 0.3, 0.3, 30, 220, 3.0, 23},  {3.0, 0.3, -0.3, 30, 220, 3.0, 23},
        {4.0, 0.0, 0.0, 200, 220, 1.0, 23}, {5.0, 0.3, 0.0, 200, 220, 1.0, 23},
        {8.0, 0.0, 0.3, 30, 220, 3.0, 23},  {8.0, 0.3, -0.3, 60, 240, 4.0, 23},
        {8.0, 0.5, 0.0, 30, 220, 1.0, 5},   {3.0, 0.7, 0.0, 30, 220, 2.0, 0},
        {6.0, 0.0, 0.0, 225, 250, 1.0, 23},
    };
    const SymbolType types[] = {SymbolType::EAN13, SymbolType::UPCA, SymbolType::EAN8, SymbolType::UPCE};
    synth::Random random(11);
    UpcEanLineReader reader;
    std::vector<LineReading> readings;
    for (const LookCase& c : cases) {
        int read = 0;
        for (int t = 0; t < 24; ++t) {
            const SymbolType type = types[t % 4];
            const auto symbol = symbolOf(type, synth::randomDigits(type, random));
            Look look;
            look.pixelsPerModule = c.pixelsPerModule;
            look.blur = c.blur;
            look.inkSpread = c.spread;
            look.dark = c.dark;
            look.light = c.light;
            look.noise = c.noise;
            look.phase = random.uniform();
            look.reversed = t % 2 == 1;
            look.seed = uint64_t(t + 1);
            const auto profile = render(symbol, look);
            reader.read(profile.data(), profile.size(), readings);
            for (const LineReading& r : readings)
                ASSERT_EQ(r.text, symbol.reading)
                    << "at " << c.pixelsPerModule << " px a module, blur " << c.blur;
            read += readings.size() == 1 && readings[0].type == bcType(symbol);
        }
        EXPECT_GE(read, c.minRead) << "at " << c.pixelsPerModule << " px a module, blur " << c.blur
                                   << ", spread " << c.spread << ", contrast " << c.light - c.dark;
    }
}

TEST(UpcEanLineReader, QuietZoneMinimumIsAnOption) {
    const auto symbol = symbolOf(SymbolType::EAN13, "590123412345");
    Look look;
    look.quietLeft = 3.0;
    look.quietRight = 8.0;
    const auto profile = render(symbol, look);
    EXPECT_TRUE(readLine(profile).empty()) << "3 modules before the symbol are below the default minimum";
    LineReaderOptions options;
    options.minQuietZone = 2.5f;
    const auto readings = readLine(profile, options);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_NEAR(readings[0].quietBefore, 3.0, 0.3);
    EXPECT_NEAR(readings[0].quietAfter, 8.0, 0.3);
    // The profile's end bounds the light after the symbol.
    options.minQuietZone = 9.0f;
    EXPECT_TRUE(readLine(profile, options).empty());
}

TEST(UpcEanLineReader, DarkMarkNearTheSymbolEndsItsQuietZone) {
    // A bar 4 modules before the start guard: the light before the symbol is
    // 4 modules however far the profile goes on, and a faint smudge is not
    // an edge of real contrast.
    auto symbol = symbolOf(SymbolType::EAN8, "9638507");
    std::vector<uint8_t> mark = {1, 1, 0, 0, 0, 0};
    symbol.modules.insert(symbol.modules.begin(), mark.begin(), mark.end());
    Look look;
    auto profile = render(symbol, look);
    LineReaderOptions options;
    options.minQuietZone = 3.0f;
    auto readings = readLine(profile, options);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_NEAR(readings[0].quietBefore, 4.0, 0.3);
    options.minQuietZone = 5.0f;
    EXPECT_TRUE(readLine(profile, options).empty());

    // The same mark at 8 grey levels of a 190 level symbol does not count.
    const int from = int(look.quietLeft * look.pixelsPerModule);
    for (int i = from; i < from + int(2 * look.pixelsPerModule); ++i) profile[i] = 212.0f;
    readings = readLine(profile, options);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_GT(readings[0].quietBefore, 10.0f);
}

// The left half of this EAN-13 symbol, its middle guard and the first bar
// after it read as the UPC-E number 10078174 (sets, check digit and all),
// with 3 light modules after: a reader without a quiet zone must still not
// take it for one, whole or with its right half broken.
TEST(UpcEanLineReader, LeftHalfOfAnEan13IsNoUpce) {
    const auto symbol = symbolOf(SymbolType::EAN13, "4007817327098");
    LineReaderOptions options;
    options.minQuietZone = 0.0f;
    auto readings = readLine(render(symbol, Look{}), options);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].text, "4007817327098");
    auto broken = symbol;
    broken.modules[size_t(symbol.characterStarts[9]) + 2] ^= 1u;
    EXPECT_TRUE(readLine(render(broken, Look{}), options).empty());
}

TEST(UpcEanLineReader, FormatsOption) {
    const auto ean13 = render(symbolOf(SymbolType::EAN13, "590123412345"), Look{});
    const auto upca = render(symbolOf(SymbolType::UPCA, "03600029145"), Look{});
    const auto upce = render(symbolOf(SymbolType::UPCE, "0123456"), Look{});
    LineReaderOptions options;
    options.formats = formatBit(BCT_UPCA) | formatBit(BCT_UPCE);
    EXPECT_TRUE(readLine(ean13, options).empty());
    ASSERT_EQ(readLine(upca, options).size(), 1u);
    EXPECT_EQ(readLine(upca, options)[0].text, "036000291452");
    EXPECT_EQ(readLine(upce, options).size(), 1u);
    options.formats = formatBit(BCT_EAN13);
    EXPECT_EQ(readLine(ean13, options).size(), 1u);
    EXPECT_TRUE(readLine(upca, options).empty()) << "a leading 0 makes it UPC-A";
    EXPECT_TRUE(readLine(upce, options).empty());
}

// Add-ons: EAN-2 for each value modulo 4 and EAN-5 for several check
// digits, after gaps of 7 to 12 modules, both ways.
TEST(UpcEanLineReader, ReadsAddOnsBesideTheNumber) {
    struct AddOnCase {
        SymbolType type;
        const char* digits;
        const char* addOn;
        int gap;
    };
    const AddOnCase cases[] = {
        {SymbolType::EAN13, "978020137962", "12", 7},    {SymbolType::EAN13, "978020137962", "05", 9},
        {SymbolType::UPCA, "03600029145", "22", 12},     {SymbolType::UPCE, "0123456", "99", 8},
        {SymbolType::EAN13, "978020137962", "52495", 9}, {SymbolType::UPCA, "03600029145", "00000", 7},
        {SymbolType::EAN8, "9638507", "90000", 12},      {SymbolType::EAN13, "590123412345", "13579", 10},
        {SymbolType::EAN13, "590123412345", "24680", 8},
    };
    for (const AddOnCase& c : cases) {
        const auto symbol = symbolOf(c.type, c.digits);
        for (bool reversed : {false, true}) {
            Look look;
            look.addOn = c.addOn;
            look.addOnGap = c.gap;
            look.reversed = reversed;
            look.pixelsPerModule = 2.5;
            const auto profile = render(symbol, look);
            auto readings = readLine(profile);
            ASSERT_EQ(readings.size(), 1u) << c.digits << " + " << c.addOn;
            EXPECT_EQ(readings[0].text, symbol.reading);
            EXPECT_EQ(readings[0].addOn, c.addOn);
            EXPECT_NEAR(readings[0].quietAfter, c.gap, 0.5);
            const double addOnModules = std::string(c.addOn).size() == 2 ? 20 : 47;
            const double end = (look.quietLeft + double(symbol.modules.size()) + c.gap + addOnModules) * 2.5;
            EXPECT_NEAR(readings[0].addOnEnd, reversed ? double(profile.size()) - end : end, 0.5);

            LineReaderOptions options;
            options.readAddOns = false;
            readings = readLine(profile, options);
            ASSERT_EQ(readings.size(), 1u);
            EXPECT_TRUE(readings[0].addOn.empty());
        }
    }
}

TEST(UpcEanLineReader, AddOnWithBrokenCheckOrGapIsLeftOut) {
    const auto symbol = symbolOf(SymbolType::EAN13, "978020137962");
    auto addOn = *synth::addOnModules("52495");
    // The second character (a 2) in its other set: the sets no longer give
    // the check.
    const int second = 4 + 7 + 2;
    const auto l2 = synth::characterModules(2, synth::CharSet::L),
               g2 = synth::characterModules(2, synth::CharSet::G);
    const bool isL = std::equal(l2.begin(), l2.end(), addOn.begin() + second);
    const auto& other = isL ? g2 : l2;
    std::copy(other.begin(), other.end(), addOn.begin() + second);
    auto broken = symbol;
    broken.modules.insert(broken.modules.end(), 9, 0);
    broken.modules.insert(broken.modules.end(), addOn.begin(), addOn.end());
    auto readings = readLine(render(broken, Look{}));
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].text, symbol.reading);
    EXPECT_TRUE(readings[0].addOn.empty());

    // An add-on 20 modules away is another symbol's business.
    Look far;
    far.addOn = "12";
    far.addOnGap = 20;
    readings = readLine(render(symbol, far));
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_TRUE(readings[0].addOn.empty());
}

// Broken symbols give nothing: a wrong check digit, a character whose
// modules no longer fit, a symbol cut short by the profile's end.
TEST(UpcEanLineReader, BrokenSymbolsGiveNothing) {
    const auto good = symbolOf(SymbolType::EAN13, "590123412345");
    auto wrongCheck = good;
    // The last character (R set) of 5 replaced by that of 6.
    const int last = wrongCheck.characterStarts.back();
    const auto six = synth::characterModules(6, synth::CharSet::R);
    std::copy(six.begin(), six.end(), wrongCheck.modules.begin() + last);
    EXPECT_TRUE(readLine(render(wrongCheck, Look{})).empty());

    auto misfit = good;
    misfit.modules[size_t(good.characterStarts[3]) + 3] ^= 1u; // a module flipped
    EXPECT_TRUE(readLine(render(misfit, Look{})).empty());

    const auto profile = render(good, Look{});
    const std::vector<float> cut(profile.begin(), profile.begin() + long(profile.size()) * 2 / 3);
    EXPECT_TRUE(readLine(cut).empty());
}

TEST(UpcEanLineReader, HostileProfilesGiveNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    UpcEanLineReader reader;
    EXPECT_TRUE(reader.read(nullptr, 100).empty());
    const float one = 5.0f;
    EXPECT_TRUE(reader.read(&one, 1).empty());
    EXPECT_TRUE(reader.read(&one, 0).empty());
    EXPECT_TRUE(reader.read(std::vector<float>(5000, 128.0f)).empty());
    std::vector<float> hostile(4000);
    synth::Random random(3);
    for (auto& v : hostile) {
        const int pick = random.below(6);
        v = pick == 0   ? nan
            : pick == 1 ? inf
            : pick == 2 ? -inf
            : pick == 3 ? 3e38f
                        : float(random.uniform(0, 255));
    }
    EXPECT_TRUE(reader.read(hostile).empty());
    for (auto& v : hostile) v = float(random.uniform(0, 255));
    EXPECT_TRUE(reader.read(hostile).empty());
    // A symbol at the end of a long profile reads, at its place; one longer
    // than the reader takes gives nothing.
    std::vector<float> longProfile(3000000, 220.0f);
    const auto tail = render(symbolOf(SymbolType::UPCE, "1987654"), Look{});
    longProfile.insert(longProfile.end(), tail.begin(), tail.end());
    auto readings = reader.read(longProfile);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_NEAR(readings[0].start, 3000000.0 + 12 * 3, 1.0);
    longProfile.resize(vexo::edge::kMaxProfileSamples + 1, 220.0f);
    EXPECT_TRUE(reader.read(longProfile).empty());
    // NaN samples inside a symbol's quiet zone do not stop it from reading.
    auto profile = render(symbolOf(SymbolType::EAN8, "9638507"), Look{});
    profile[2] = nan;
    profile[3] = inf;
    EXPECT_EQ(reader.read(profile).size(), 1u);
}

TEST(UpcEanLineReader, ReadsSeveralSymbolsOnOneLine) {
    const auto a = symbolOf(SymbolType::EAN8, "9638507");
    const auto b = symbolOf(SymbolType::UPCE, "0123456");
    synth::Symbol both = a;
    both.modules.insert(both.modules.end(), 15, 0);
    // The second one mirrored: it reads from the far end.
    both.modules.insert(both.modules.end(), b.modules.rbegin(), b.modules.rend());
    const auto readings = readLine(render(both, Look{}));
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].text, a.reading);
    EXPECT_FALSE(readings[0].reversed);
    EXPECT_EQ(readings[1].text, b.reading);
    EXPECT_TRUE(readings[1].reversed);
}

} // namespace
