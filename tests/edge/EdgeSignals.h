#pragma once
// Rendered grey profiles of whole symbols, for the edge reader's tests.

#include "symbology/BCTypes.h"
#include "synth/Random.h"
#include "synth/SignalRenderer.h"
#include "synth/Symbol.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace edgetest {

struct Look {
    double pixelsPerModule = 3.0;
    double blur = 0.0;      // Gaussian sigma, modules
    double inkSpread = 0.0; // bars wider by this many modules
    double dark = 30.0, light = 220.0;
    double noise = 0.0;                         // Gaussian sigma, grey levels
    double phase = 0.0;                         // of the first sample, in samples
    double quietLeft = 12.0, quietRight = 12.0; // light modules on each side
    std::string addOn;                          // 2 or 5 digits, after a gap of `addOnGap` modules
    int addOnGap = 9;
    bool reversed = false;
    uint64_t seed = 1;
};

// The profile of `symbol` (and its add-on) as a line of pixels would see it.
inline std::vector<float> render(const synth::Symbol& symbol, const Look& look) {
    std::vector<uint8_t> modules = symbol.modules;
    if (!look.addOn.empty()) {
        modules.insert(modules.end(), std::size_t(look.addOnGap), 0);
        const auto addOn = synth::addOnModules(look.addOn);
        if (addOn) modules.insert(modules.end(), addOn->begin(), addOn->end());
    }
    synth::SignalSettings settings;
    settings.spacing = 1.0 / look.pixelsPerModule;
    settings.blur = look.blur;
    settings.inkSpread = look.inkSpread;
    settings.phase = look.phase;
    settings.offset = look.dark;
    settings.gain = look.light - look.dark;
    const double total = look.quietLeft + double(modules.size()) + look.quietRight;
    const int count = int(std::ceil(total * look.pixelsPerModule));
    std::vector<float> profile = synth::renderSignal(modules, -look.quietLeft, count, settings);
    if (look.noise > 0.0) {
        synth::Random random(look.seed);
        for (float& v : profile) v = float(v + look.noise * random.gaussian());
    }
    if (look.reversed) std::reverse(profile.begin(), profile.end());
    return profile;
}

inline synth::Symbol symbolOf(synth::SymbolType type, const std::string& digits) {
    return *synth::makeSymbol(type, digits);
}

inline BCTypes bcType(const synth::Symbol& symbol) {
    switch (symbol.type) {
    case synth::SymbolType::EAN13:
        return symbol.digits[0] == '0' ? BCT_UPCA : BCT_EAN13;
    case synth::SymbolType::UPCA:
        return BCT_UPCA;
    case synth::SymbolType::EAN8:
        return BCT_EAN8;
    case synth::SymbolType::UPCE:
        return BCT_UPCE;
    }
    return BCT_NONE;
}

} // namespace edgetest
