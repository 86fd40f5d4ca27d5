// Damaged model files: every cut of a small valid file and random byte flips
// load or are refused, and never crash or read out of bounds.
#include "ModelFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

using fixtures::classifierModel;
using fixtures::regressionModel;
using Set = SymbolTemplateSet<float>;

// Uses whatever loaded the way the decoder would.
void exercise(Set& set) {
    set.build_symbol_index();
    set.set_fit_sigmas(0.25f, 1000.0f);
    std::vector<float> s(64);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = float((i * 37) % 256);
    KiroImageView<float> view(64, 1, 64, s.data());
    for (float blur : {0.0f, 1.0f, 2.0f, 1e30f}) {
        const int level = set.find_closest_blur_index(blur, false);
        // A set that loaded with no templates has no levels and gives -1; without this check the
        // cast would turn -1 into a huge index.
        if (level < 0) continue;
        set.select_blur_index(unsigned(level));
        for (unsigned code = 0; code < 34; ++code) {
            // Codes that no template carries at this level fall back to the set's first template,
            // so null here would mean an empty set, which the level check has already left out.
            SymbolTemplate<float>* t = set.get_symbol_template(code);
            ASSERT_NE(t, nullptr);
            SymbolTemplate<float>::FitResult fit;
            t->fit_signal(view, 3.0f, 40.0f, fit, true);
            t->evaluate_likelihood(view, 3.0f, 40.0f, fit);
        }
    }
}

// Results are ignored: it is enough that the calls return. The limits 30 and 170 lie inside the
// 200 samples, whose values run from 20 to 249, so only the model is unusual.
void exercise(const BlurDetector& d) {
    std::vector<float> s(200);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = 20.0f + float((i * 53) % 230);
    std::vector<float> features;
    d.compute_features(s, 30.0f, 170.0f, features);
    for (BCDTypes type : {EAN13, EAN8, UPCE, BCD_NONE}) d.detect_blur(features, type);
    d.detect_encoding(features);
}

TEST(HostileTemplateFile, EveryCutIsRefused) {
    const std::string bytes = fixtures::smallTemplateFile();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        std::istringstream in(bytes.substr(0, length));
        Set symbols, guards;
        std::string error;
        EXPECT_FALSE(fixtures::loadTemplateFile(in, symbols, guards, &error)) << length;
        EXPECT_FALSE(error.empty()) << length;
        // A cut in the guard set comes after the symbol set was read whole; the loader then
        // empties both, so the sum is 0 at each length.
        EXPECT_EQ(symbols.get_n_templates() + guards.get_n_templates(), 0u) << length;
    }
    // The uncut file must load, or a reader that refused everything would pass the loop above.
    std::istringstream in(bytes);
    Set symbols, guards;
    EXPECT_TRUE(fixtures::loadTemplateFile(in, symbols, guards));
}

TEST(HostileTemplateFile, FlippedBytes) {
    const std::string bytes = fixtures::smallTemplateFile();
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255), flips(1, 6);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = bytes;
        // Draws may hit one position twice or write the value already there, so a round can change
        // fewer bytes than it draws, even none; hence no claim about whether the file loads.
        for (int f = flips(rng); f > 0; --f) damaged[position(rng)] = char(value(rng));
        std::istringstream in(damaged);
        Set symbols, guards;
        if (!fixtures::loadTemplateFile(in, symbols, guards)) continue;
        exercise(symbols);
        exercise(guards);
    }
}

// One model of each type, 0 and 1, so that cuts and flips reach both record layouts.
std::string smallBlurFile() {
    return fixtures::saveModels(
        {regressionModel("ALL_ALL", 0.2f), classifierModel("ALL_ENC", {"EAN13", "UPCE"}, 3)});
}

TEST(HostileBlurFile, EveryCut) {
    const std::string bytes = smallBlurFile();
    // Cuts at the end of a record, or inside a name, keep the whole records
    // before them; any other cut refuses the file.
    // Records come in name order: ALL_ALL first, then ALL_ENC.
    const std::size_t firstEnd = fixtures::saveModels({regressionModel("ALL_ALL", 0.2f)}).size();
    // This upper bound takes in a name whose letters are all there with nothing after it, which
    // still counts as a cut inside the name and keeps the one record before it.
    const std::size_t secondName = firstEnd + std::string("ALL_ENC").size();
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        BlurDetector d;
        std::istringstream in(bytes.substr(0, length));
        const bool ok = d.load(in);
        const bool wholeRecords = length == 0 || length == firstEnd || length == bytes.size();
        const bool insideName =
            length <= std::string("ALL_ALL").size() || (length > firstEnd && length <= secondName);
        EXPECT_EQ(ok, wholeRecords || insideName) << length;
        if (ok) {
            EXPECT_EQ(d.get_models().size(), length < firstEnd ? 0u : length < bytes.size() ? 1u : 2u);
        }
        // Runs after a refused load as well, since the detector must stay usable whatever the
        // failed load left in it.
        exercise(d);
    }
}

TEST(HostileBlurFile, FlippedBytes) {
    const std::string bytes = smallBlurFile();
    std::mt19937 rng(77);
    std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255), flips(1, 6);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = bytes;
        for (int f = flips(rng); f > 0; --f) damaged[position(rng)] = char(value(rng));
        BlurDetector d(1);
        std::istringstream in(damaged);
        if (d.load(in)) exercise(d);
    }
}

} // namespace
