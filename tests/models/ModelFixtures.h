#pragma once

// Small model files built in memory for the tests of the template and blur
// model readers.

#include "models/BlurDetector.h"
#include "models/NPDistribution.h"
#include "models/SymbolTemplate.h"
#include "models/SymbolTemplateSet.h"

#include <cmath>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace fixtures {

// A template of n samples whose values all derive from its code, with
// distributions of `bins` bins over [0, 255].
inline SymbolTemplate<float> makeTemplate(int id, char symbol, int encoding, float blur, unsigned n,
                                          unsigned bins = 8) {
    SymbolTemplate<float> t(id, symbol, encoding, blur, n, 1, 2);
    for (unsigned i = 0; i < n; ++i) {
        t.get_mean()[i] = 40.0f + 10.0f * float(i) + float(id);
        for (unsigned j = 0; j < n; ++j) t.get_precision()[i * n + j] = i == j ? 2.0f : 0.25f;
        NPDistribution<float, float>& d = t.get_distributions()[i];
        d.set_domain(0.0f, 255.0f, bins);
        for (unsigned k = 0; k < bins; ++k) d[k] = std::log(float(k + 1 + i) / 64.0f);
    }
    return t;
}

inline std::string saveSet(const SymbolTemplateSet<float>& set) {
    std::ostringstream out;
    set.save(out);
    return out.str();
}

// A whole template model file: the discarded distribution, two symbol
// templates of 3 samples and one guard template of 2 samples.
inline std::string smallTemplateFile() {
    NPDistribution<float, float> first;
    first.set_domain(0.0f, 1.0f, 2);
    SymbolTemplateSet<float> symbols, guards;
    symbols.add_template(makeTemplate(3, '3', 0, 1.0f, 3, 4));
    symbols.add_template(makeTemplate(10, 'S', 3, 2.0f, 3, 4));
    guards.add_template(makeTemplate(0, 'L', 3, 1.0f, 2, 3));
    std::ostringstream out;
    first.save(out);
    symbols.save(out);
    guards.save(out);
    return out.str();
}

// Reads a template model file the way the decoder does: one distribution,
// then the symbol set and the guard set. Any failure empties both sets.
inline bool loadTemplateFile(std::istream& in, SymbolTemplateSet<float>& symbols,
                             SymbolTemplateSet<float>& guards, std::string* error = nullptr) {
    NPDistribution<float, float> skipped;
    const bool ok = skipped.load(in, error) && symbols.load(in, error) && guards.load(in, error);
    if (!ok) {
        symbols.clear();
        guards.clear();
    }
    return ok;
}

inline BlurDetector::BlurModel regressionModel(const std::string& name, float intercept, int n = 35) {
    BlurDetector::BlurModel m;
    m.name = name;
    m.model_type = 0;
    m.n_features = n;
    for (int i = 0; i < n; ++i) {
        m.feature_means.push_back(0.5f * float(i));
        m.weights.push_back(0.01f * float(i % 7) - 0.02f);
    }
    m.intercept = intercept;
    return m;
}

inline BlurDetector::BlurModel classifierModel(const std::string& name, std::vector<std::string> classes,
                                               int n = 35) {
    BlurDetector::BlurModel m;
    m.name = name;
    m.model_type = 1;
    m.n_features = n;
    m.n_classes = int(classes.size());
    m.class_names = std::move(classes);
    for (int i = 0; i < n; ++i) m.feature_means.push_back(float(i));
    for (int c = 0; c < m.n_classes; ++c) {
        std::vector<float> w;
        for (int i = 0; i <= n; ++i) w.push_back(0.1f * float(c + 1) * float((i % 3) - 1));
        m.class_weights.push_back(w);
    }
    return m;
}

inline std::string saveModels(const std::vector<BlurDetector::BlurModel>& models) {
    BlurDetector d;
    for (const BlurDetector::BlurModel& m : models) d.set_model(m);
    std::ostringstream out;
    d.save(out);
    return out.str();
}

// Serves bytes from memory and cannot seek, like a pipe.
class PipeBuffer : public std::streambuf {
public:
    explicit PipeBuffer(std::string bytes) : bytes_(std::move(bytes)) {
        char* p = &bytes_[0];
        setg(p, p, p + bytes_.size());
    }

private:
    std::string bytes_;
};

} // namespace fixtures
