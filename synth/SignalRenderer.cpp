/*
 * Turns a module sequence into blurred samples: runs of dark modules become bars in an
 * EdgeProfile, which is sampled for dark coverage, and that is mapped linearly to levels.
 * makeWindow joins a character with its neighbours and records where it starts, from which a
 * caller can derive the origin.
 */
#include "synth/SignalRenderer.h"

#include "synth/EdgeProfile.h"

#include <cmath>

namespace synth {

std::vector<float> renderSignal(const std::vector<uint8_t>& modules, double origin, int count,
                                const SignalSettings& s) {
    // The range tests are negated as a whole so that a NaN, which fails every comparison, is
    // rejected too.
    if (count < 1 || !std::isfinite(origin) || !std::isfinite(s.phase) || !std::isfinite(s.gain) ||
        !std::isfinite(s.offset) || !(s.spacing > 0.0 && std::isfinite(s.spacing)) ||
        !(s.blur >= 0.0 && std::isfinite(s.blur)) || !(s.defocus >= 0.0 && std::isfinite(s.defocus)) ||
        !(s.inkSpread > -1.0 && s.inkSpread < 1.0))
        return {};

    EdgeProfile bars;
    for (size_t i = 0; i < modules.size();) {
        if (!modules[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < modules.size() && modules[j]) ++j;
        // Neighbouring dark modules must form one bar because the spread moves its outer edges
        // alone: modules 3 and 4 with a spread of 0.2 cover 2.9 to 5.1.
        bars.addDark(static_cast<double>(i) - 0.5 * s.inkSpread, static_cast<double>(j) + 0.5 * s.inkSpread);
        i = j;
    }
    std::vector<double> dark(static_cast<size_t>(count));
    if (s.defocus > 0.0)
        bars.sample(origin + s.phase * s.spacing, s.spacing, s.spacing,
                    LineSpread::defocus(s.defocus, s.blur), dark);
    else
        bars.sample(origin + s.phase * s.spacing, s.spacing, s.spacing, s.blur, dark);

    std::vector<float> out(dark.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(s.offset + s.gain * (1.0 - dark[i]));
    return out;
}

ModuleWindow makeWindow(const std::vector<uint8_t>& left, const std::vector<uint8_t>& character,
                        const std::vector<uint8_t>& right) {
    ModuleWindow w;
    w.modules = left;
    w.characterStart = static_cast<int>(left.size());
    w.modules.insert(w.modules.end(), character.begin(), character.end());
    w.modules.insert(w.modules.end(), right.begin(), right.end());
    return w;
}

} // namespace synth
