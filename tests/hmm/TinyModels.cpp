/*
 * Draws barcode templates from module patterns instead of training them. A pattern becomes an edge
 * profile, its blurred coverage becomes one grey mean per sample, and each mean gets a weight on
 * the precision diagonal and a binned log distribution. Symbols and guards take the same path and
 * differ in padding and in which samples count as known. The sets are returned without a symbol
 * index or fit sigmas, which users such as PreparedSets add afterwards.
 */
#include "TinyModels.h"

#include "models/NPDistribution.h"
#include "synth/EdgeProfile.h"
#include "synth/Symbol.h"

#include <cmath>
#include <fstream>

namespace tiny {

namespace {

constexpr float lightLevel = 255.0f;
constexpr float darkLevel = 0.0f;

// The template value at module position x of a pattern with light around it
// and `unknown` modules (value 2) that stand for any content.
float valueAt(const std::vector<uint8_t>& modules, double x) {
    // Only modules equal to 1 add darkness; other values, and positions beyond the pattern, are
    // drawn as light.
    synth::EdgeProfile profile;
    for (size_t m = 0; m < modules.size(); ++m)
        if (modules[m] == 1) profile.addDark(double(m), double(m + 1));
    const double dark = profile.coverage(x - 0.005, 0.01, blurModules);
    return float(lightLevel - (lightLevel - darkLevel) * dark);
}

// A histogram over [0, 255] of a normal density around the mean, with a floor.
NPDistribution<float, float> around(float mean, float sigma) {
    NPDistribution<float, float> d;
    d.set_domain(0.0f, 255.0f, 32);
    double total = 0;
    std::vector<double> p(32);
    for (unsigned b = 0; b < 32; ++b) {
        const double centre = (b + 0.5) * 255.0 / 32.0;
        const double z = (centre - mean) / sigma;
        // The floor keeps the logarithm finite and bounds the penalty of an unlikely grey: with
        // mean 0 and sigma 35 the farthest bin gets about -10.9, where the bare density would give
        // far less.
        p[b] = std::exp(-0.5 * z * z) + 1e-4;
        total += p[b];
    }
    for (unsigned b = 0; b < 32; ++b) d.bins[b] = float(std::log(p[b] / total));
    return d;
}

// modules: the pattern sampled; known[i] = false marks samples of no fixed
// content (weight 0, flat distribution).
SymbolTemplate<float> makeTemplate(int id, char symbol, int encoding, const std::vector<uint8_t>& modules,
                                   unsigned n, int leftPadding, int rightPadding,
                                   const std::vector<bool>& known) {
    SymbolTemplate<float> t(id, symbol, encoding, blurLevel, n, leftPadding, rightPadding);
    const double width = double(modules.size());
    for (unsigned i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the first and last samples on the outer edges, so n must be at
        // least 2. Seven modules with 29 samples give a step of 0.25.
        const double x = width * i / double(n - 1);
        const float mean = known[i] ? valueAt(modules, x) : 128.0f;
        t.get_mean()[i] = mean;
        t.get_precision()[i * n + i] = known[i] ? 1.0f / (20.0f * 20.0f) : 0.0f;
        // A sigma of 1e6 makes the 32 bins practically equal, each about log(1/32) = -3.47, so an
        // unknown sample favours no grey.
        t.get_distributions()[i] = known[i] ? around(mean, 35.0f) : around(128.0f, 1e6f);
    }
    return t;
}

} // namespace

std::vector<uint8_t> codeModules(int code) {
    if (code == 10 || code == 32) return {1, 0, 1};
    if (code == 21) return {0, 1, 0, 1, 0};
    if (code == 33) return {0, 1, 0, 1, 0, 1};
    // The guards must have returned by now: code 10 would otherwise pass as G with digit -1. Code
    // 19 is G digit 8 (19 - 11), code 25 is R digit 3 (25 - 22).
    const synth::CharSet set = code < 10   ? synth::CharSet::L
                               : code < 21 ? synth::CharSet::G
                                           : synth::CharSet::R;
    const int digit = code < 10 ? code : code < 21 ? code - 11 : code - 22;
    const auto m = synth::characterModules(digit, set);
    return std::vector<uint8_t>(m.begin(), m.end());
}

SymbolTemplateSet<float> makeSymbolSet() {
    SymbolTemplateSet<float> set;
    for (int code = 0; code <= 33; ++code) {
        const std::vector<uint8_t> modules = codeModules(code);
        const unsigned n = unsigned(4 * modules.size() + 1);
        const bool guard = code == 10 || code == 21 || code == 32 || code == 33;
        const char symbol = guard ? '|' : char('0' + (code < 10 ? code : code < 21 ? code - 11 : code - 22));
        const int encoding = guard ? 3 : code < 10 ? 0 : code < 21 ? 1 : 2;
        set.add_template(makeTemplate(code, symbol, encoding, modules, n, 0, 0, std::vector<bool>(n, true)));
    }
    return set;
}

SymbolTemplateSet<float> makeGuardSet() {
    SymbolTemplateSet<float> set;
    // Left: 3 light modules, the guard, 3 modules of the first digit.
    std::vector<uint8_t> left = {0, 0, 0, 1, 0, 1, 0, 0, 0};
    // Samples are 9 / 8 = 1.125 modules apart. Sample 6, at 6.75, lies in the digit's first module
    // but is still known, since L and G digits all start light; samples 7 and 8 depend on the
    // digit.
    std::vector<bool> leftKnown = {true, true, true, true, true, true, true, false, false};
    set.add_template(makeTemplate(0, '<', 3, left, 9, 3, 3, leftKnown));
    // Right: 3 modules of the last digit, the guard, 3 light modules.
    std::vector<uint8_t> right = {0, 0, 0, 1, 0, 1, 0, 0, 0};
    // Samples 0 to 2, at 0, 1.125 and 2.25, fall in the last digit; sample 3, at 3.375, is the
    // first inside the guard.
    std::vector<bool> rightKnown = {false, false, false, true, true, true, true, true, true};
    set.add_template(makeTemplate(1, '>', 3, right, 9, 3, 3, rightKnown));
    return set;
}

std::string writeModelFile(const std::string& name, const SymbolTemplateSet<float>& symbols,
                           const SymbolTemplateSet<float>& guards) {
    const std::string path = std::string(VEXO_BINARY_DIR) + "/" + name;
    // The stream closes when the function returns, so the caller can open the path at once. An
    // existing file of that name is overwritten.
    std::ofstream out(path, std::ios::binary);
    NPDistribution<float, float> unused;
    unused.set_domain(0.0f, 1.0f, 2);
    unused.save(out);
    symbols.save(out);
    guards.save(out);
    return path;
}

} // namespace tiny
