/*
 * Loads, saves and looks up a list of symbol templates, handing each the fit solver of its length.
 * Loading or adding templates marks the index out of date, and the next lookup by symbol code
 * rebuilds it. The index holds positions in the template list, so it has to be rebuilt when that
 * list changes. The nearest-blur search reads the same level list but does not build it, so after
 * a load or an add build_symbol_index must run first.
 */
#include "models/SymbolTemplateSet.h"

#include "models/ModelFileReader.h"
#include "models/ModelFileWriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t maxCount = 65535;
// The smallest template record: a template of no samples.
constexpr uint64_t minTemplateBytes = 25;

} // namespace

template <typename T>
void SymbolTemplateSet<T>::clear() {
    templates.clear();
    n_templates = 0;
    selected_blur = 0;
    index_built = false;
    blurs.clear();
    symbol_index.clear();
    solvers.clear();
}

// Makes the solver on the first request for a length. The map owns it through a pointer, so its
// address holds while more lengths are added and templates can keep the raw pointer.
template <typename T>
AffineFitSolver* SymbolTemplateSet<T>::solver_for(unsigned n) {
    std::unique_ptr<AffineFitSolver>& solver = solvers[n];
    if (!solver) solver = std::make_unique<AffineFitSolver>(n);
    return solver.get();
}

template <typename T>
bool SymbolTemplateSet<T>::load(std::istream& in, std::string* error) {
    ModelFileReader reader(in);
    index_built = false;
    uint32_t count = 0;
    bool ok = reader.read_u32(count);
    if (ok) {
        // A larger count is cut to 65535, so the size check below asks for at most 65535 × 25 =
        // 1638375 bytes.
        count = std::min(count, maxCount);
        n_templates = count;
        if (!reader.fits(count * minTemplateBytes))
            ok = reader.fail("set of " + std::to_string(count) + " templates ends past the end of the file");
    }
    std::string where;
    if (ok) {
        if (templates.size() > count) templates.resize(count);
        // Sized at once only when the stream's size is known; otherwise the list grows one record
        // at a time, so a false count does not allocate templates the stream does not hold.
        if (reader.size_known()) templates.resize(count);
        for (unsigned i = 0; ok && i < count; ++i) {
            if (i == templates.size()) templates.emplace_back();
            SymbolTemplate<T>& t = templates[i];
            ok = t.load(reader);
            if (ok)
                t.set_solver(solver_for(t.get_n_samples()));
            else
                where = "template " + std::to_string(i) + " of " + std::to_string(count) + ": ";
        }
    }
    if (ok) return true;
    if (error) *error = "template set: " + where + reader.error();
    clear();
    return false;
}

template <typename T>
bool SymbolTemplateSet<T>::save(std::ostream& out) const {
    ModelFileWriter writer(out);
    writer.write_u32(uint32_t(templates.size()));
    for (const SymbolTemplate<T>& t : templates)
        if (!t.save(out)) return false;
    return writer.good();
}

template <typename T>
void SymbolTemplateSet<T>::add_template(const SymbolTemplate<T>& t) {
    templates.push_back(t);
    templates.back().set_solver(solver_for(t.get_n_samples()));
    n_templates = uint32_t(templates.size());
    index_built = false;
}

template <typename T>
void SymbolTemplateSet<T>::set_fit_sigmas(T a_sigma, T b_sigma) {
    for (SymbolTemplate<T>& t : templates) {
        t.set_a_fit_sigma(a_sigma);
        t.set_b_fit_sigma(b_sigma);
    }
}

template <typename T>
void SymbolTemplateSet<T>::build_symbol_index() {
    blurs.clear();
    for (const SymbolTemplate<T>& t : templates)
        if (!std::isnan(t.get_blur())) blurs.push_back(t.get_blur());
    // Stable, so that of two levels that compare equal (0 and -0) the first one
    // read is kept.
    std::stable_sort(blurs.begin(), blurs.end());
    blurs.erase(std::unique(blurs.begin(), blurs.end()), blurs.end());

    // Rebuilt from nothing, so no entry can outlive the templates it named.
    symbol_index.assign(blurs.size(), {});
    // Ascending positions let a later template overwrite an earlier one of the same code and
    // level.
    for (unsigned t = 0; t < templates.size(); ++t) {
        const T blur = templates[t].get_blur();
        if (std::isnan(blur)) continue;
        const std::size_t level =
            std::size_t(std::lower_bound(blurs.begin(), blurs.end(), blur) - blurs.begin());
        symbol_index[level][templates[t].get_symbol_id()] = t;
    }
    index_built = true;
}

template <typename T>
int SymbolTemplateSet<T>::find_closest_blur_index(T blur, bool exact) const {
    static const T eps = T(1e-5);
    const std::size_t n = blurs.size();
    if (n == 0) return -1;
    std::size_t candidate = 0;
    T distance = 0;
    if (blurs[0] >= blur) {
        distance = blurs[0] - blur;
    } else {
        // Walks to the first level not below blur. With levels 0, 1, 2 and blur 1.5 it stops at i
        // = 2, both distances are 0.5, and the strict comparison picks level 2.
        std::size_t i = 1;
        while (i < n && !(blurs[i] >= blur)) ++i;
        if (i == n) {
            candidate = n - 1;
            distance = blur - blurs[n - 1];
        } else {
            const T below = blur - blurs[i - 1];
            const T above = blurs[i] - blur;
            candidate = below < above ? i - 1 : i;
            distance = below < above ? below : above;
        }
    }
    // Written as a negation so that a NaN distance, from a NaN blur, also gives -1.
    if (exact && !(distance <= eps)) return -1;
    return int(candidate);
}

template <typename T>
SymbolTemplate<T>* SymbolTemplateSet<T>::get_symbol_template(unsigned symbol_id) {
    return get_symbol_template(symbol_id, selected_blur);
}

template <typename T>
SymbolTemplate<T>* SymbolTemplateSet<T>::get_symbol_template(unsigned symbol_id, unsigned blur_index) {
    if (!index_built) build_symbol_index();
    if (templates.empty()) return nullptr;
    // Also taken when every template has a NaN blur, as the index then has no levels.
    if (blur_index >= symbol_index.size()) return &templates[0];
    const std::map<int32_t, unsigned>& level = symbol_index[blur_index];
    const auto found = level.find(int32_t(symbol_id));
    return found == level.end() ? &templates[0] : &templates[found->second];
}

template class SymbolTemplateSet<float>;
