#pragma once

#include "models/AffineFitSolver.h"
#include "models/SymbolTemplate.h"

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// All templates of one kind (symbols, or the two guards) as read from the
// template model file, with one fit solver per template length and an index
// that finds a template by symbol code at a blur level.
//
// The set owns the solvers its templates point to, so it moves but does not
// copy.
template <typename T>
class SymbolTemplateSet {
public:
    SymbolTemplateSet() = default;
    SymbolTemplateSet(SymbolTemplateSet&&) = default;
    SymbolTemplateSet& operator=(SymbolTemplateSet&&) = default;

    // One template set record. A set that cannot be read whole is not kept:
    // the set is left empty and false returned (error, when given, says why).
    bool load(std::istream& in, std::string* error = nullptr);
    bool save(std::ostream& out) const;
    // Back to the state of a new set.
    void clear();

    unsigned get_n_templates() const { return n_templates; }
    const std::vector<T>& get_blurs() const { return blurs; }
    const std::vector<SymbolTemplate<T>>& get_templates() const { return templates; }
    std::vector<SymbolTemplate<T>>& get_templates() { return templates; }

    void set_fit_sigmas(T a_sigma, T b_sigma);
    void select_blur_index(unsigned i) { selected_blur = i; }
    unsigned get_selected_blur_index() const { return selected_blur; }

    // The ascending list of distinct blur levels and, per level, the position
    // of the last template of each code. Templates with a NaN blur level
    // belong to no level.
    void build_symbol_index();
    // The level nearest to blur (a tie goes to the higher level); with exact,
    // only a level within 1e-5. -1 when there is none.
    int find_closest_blur_index(T blur, bool exact) const;
    // The template of a code at the selected (or the given) level; the set's
    // first template when the level has no such code, null for an empty set.
    SymbolTemplate<T>* get_symbol_template(unsigned symbol_id);
    SymbolTemplate<T>* get_symbol_template(unsigned symbol_id, unsigned blur_index);

    // Adds a template (a copy) and gives it the solver of its length.
    void add_template(const SymbolTemplate<T>& t);

private:
    AffineFitSolver* solver_for(unsigned n);

    std::vector<SymbolTemplate<T>> templates;
    uint32_t n_templates = 0;
    uint32_t selected_blur = 0;
    bool index_built = false;
    std::vector<T> blurs;
    std::vector<std::map<int32_t, unsigned>> symbol_index;
    std::map<unsigned, std::unique_ptr<AffineFitSolver>> solvers;
};
