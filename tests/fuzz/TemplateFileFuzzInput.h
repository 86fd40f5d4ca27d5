#pragma once

// Arbitrary bytes as a symbol template file, read as the decoder reads it (a
// distribution, the symbol set, the guard set), and whatever loads is used:
// index, blur lookup, fits and likelihoods on a fixed signal, and a save.
// Shared by the libFuzzer target fuzz_templates and the test that replays
// its corpus and the inputs that once failed (tests/models/ModelFuzzReplayTest.cpp).
#include "models/NPDistribution.h"
#include "models/SymbolTemplateSet.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace fuzzinput {

namespace templatedetail {

inline void exercise(SymbolTemplateSet<float>& set, KiroImageView<float>& signal) {
    set.build_symbol_index();
    set.set_fit_sigmas(0.25f, 1000.0f);
    for (float blur : {-1.0f, 0.0f, 1.2f, 3.0f}) {
        const int level = set.find_closest_blur_index(blur, blur > 1.0f);
        if (level < 0) continue;
        set.select_blur_index(unsigned(level));
        for (unsigned code = 0; code < 36; ++code) {
            SymbolTemplate<float>* t = set.get_symbol_template(code);
            if (!t) return;
            SymbolTemplate<float>::FitResult fit;
            t->fit_signal(signal, 2.5f, 70.0f, fit, code % 2 == 0);
            t->evaluate_likelihood(signal, 2.5f, 70.0f, fit);
        }
    }
}

} // namespace templatedetail

// Whether the bytes loaded as a whole file.
inline bool runTemplateFile(const uint8_t* data, std::size_t size) {
    using templatedetail::exercise;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    NPDistribution<float, float> skipped;
    SymbolTemplateSet<float> symbols, guards;
    if (!skipped.load(in) || !symbols.load(in) || !guards.load(in)) return false;

    std::vector<float> s(80);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = float((i * 41) % 256);
    KiroImageView<float> signal(uint32_t(s.size()), 1, uint32_t(s.size()), s.data());
    exercise(symbols, signal);
    exercise(guards, signal);

    std::ostringstream out;
    symbols.save(out);
    return true;
}

} // namespace fuzzinput
