/*
 * Renders one-dimensional signals of a symbol, with or without an add-on beside it, and checks
 * where rightLimitBeforeAddOn puts the right limit. signalOf builds the samples and limitOf wraps
 * them in a one-row view for the call. With an add-on the limit must move back to the end of the
 * main symbol; without one, or with unusable limits, it must come back unchanged.
 */
#include "hmm/AddOnLimit.h"

#include "synth/SignalRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A blurred signal of a symbol (its left edge at sample 40), then `gap` light
// modules and an add-on, 2 samples a module, light 200 and dark 50.
std::vector<float> signalOf(synth::SymbolType type, const char* digits, const std::string& addOn, int gap,
                            double blur) {
    std::vector<uint8_t> modules = synth::makeSymbol(type, digits)->modules;
    if (!addOn.empty()) {
        modules.insert(modules.end(), size_t(gap), 0);
        const std::vector<uint8_t> extra = *synth::addOnModules(addOn);
        modules.insert(modules.end(), extra.begin(), extra.end());
    }
    synth::SignalSettings s;
    s.spacing = 0.5;
    s.blur = blur;
    s.gain = 150.0;
    s.offset = 50.0;
    // Rendering starts 20 modules before the symbol, which at 2 samples a module is 40 samples.
    // The extra 80 samples therefore leave 40 light ones on each side.
    return synth::renderSignal(modules, -20.0, int(2 * modules.size()) + 80, s);
}

float limitOf(const std::vector<float>& v, float left, float right) {
    return rightLimitBeforeAddOn(KiroImageView<float>(uint32_t(v.size()), 1, uint32_t(v.size()),
                                                      const_cast<float*>(v.data())),
                                 left, right);
}

TEST(AddOnLimit, TheSymbolEndsBeforeItsAddOn) {
    const struct {
        synth::SymbolType type;
        const char* digits;
        int modules;
        const char* addOn;
        int gap;
        double blur;
    } cases[] = {
        {synth::SymbolType::EAN13, "978044101498", 95, "52495", 9, 0.5},
        {synth::SymbolType::EAN13, "978044101498", 95, "12", 8, 1.3},
        {synth::SymbolType::UPCA, "07183100799", 95, "52495", 12, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.digits) + "+" + c.addOn);
        const std::vector<float> v = signalOf(c.type, c.digits, c.addOn, c.gap, c.blur);
        const int addOnModules = std::string(c.addOn).size() == 2 ? 20 : 47;
        // The right limit passed in includes the add-on. In the first case it is 40 + 2 * (95 + 9
        // + 47) = 342, and the expected answer is 40 + 2 * 95 = 230.
        const float right = 40.0f + 2.0f * float(c.modules + c.gap + addOnModules);
        const float end = limitOf(v, 40.0f, right);
        // Where the main symbol ends, within two modules (the blurred edge).
        EXPECT_NEAR(end, 40.0f + 2.0f * float(c.modules), 4.0f);
    }
}

TEST(AddOnLimit, ASymbolWithoutAnAddOnKeepsItsLimit) {
    for (double blur : {0.3, 1.0, 1.6}) {
        const std::vector<float> v = signalOf(synth::SymbolType::EAN13, "400638133393", "", 0, blur);
        EXPECT_EQ(limitOf(v, 40.0f, 230.0f), 230.0f) << blur;
    }
    const std::vector<float> v = signalOf(synth::SymbolType::EAN13, "400638133393", "", 0, 1.0);
    // Reversed limits, and a right limit far beyond the 270 samples, must be returned as given.
    EXPECT_EQ(limitOf(v, 100.0f, 90.0f), 90.0f);
    EXPECT_EQ(limitOf(v, 40.0f, 1.0e9f), 1.0e9f);
}

} // namespace
