#pragma once
// Small hand-made symbol and guard templates for the HMM decoder's tests,
// computed from the symbology and a Gaussian blur (no trained model files
// exist for the tests), and helpers that write them as a template model file.

#include "hmm/HMMBarcodeParameters.h"
#include "models/SymbolTemplateSet.h"

#include <string>
#include <vector>

namespace tiny {

// Blur, in modules, that the templates are drawn for; their blur level is
// blurLevel.
constexpr double blurModules = 0.5;
constexpr float blurLevel = 1.0f;

// Bars and spaces (1 = dark) of a symbol code: digits in L (0-9), G (11-20)
// and R (22-31), the guards 10, 21, 32 and the UPC-E end guard 33.
std::vector<uint8_t> codeModules(int code);

// Every code 0..33 at one blur level, no paddings, 4 samples per module plus
// one (both edges included).
SymbolTemplateSet<float> makeSymbolSet();
// The left (id 0) and right (id 1) guard with 3 modules of padding on each
// side: 9 samples over the 9 modules.
SymbolTemplateSet<float> makeGuardSet();

// A template model file holding an unused distribution, then `symbols` and
// `guards`; returns its path (under the build directory).
std::string writeModelFile(const std::string& name, const SymbolTemplateSet<float>& symbols,
                           const SymbolTemplateSet<float>& guards);

// The tiny sets indexed and given the fit sigmas, as the multi-decoder
// prepares the sets it reads, with the parameters of the HMM side.
struct PreparedSets {
    HMMBarcodeParameters params{1};
    SymbolTemplateSet<float> symbols = makeSymbolSet();
    SymbolTemplateSet<float> guards = makeGuardSet();

    PreparedSets() {
        symbols.build_symbol_index();
        symbols.set_fit_sigmas(params.template_gain_sigma, params.template_offset_sigma);
        guards.build_symbol_index();
        guards.set_fit_sigmas(1000.0f, 1000.0f);
    }
};

} // namespace tiny
