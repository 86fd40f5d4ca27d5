#pragma once

#include "bp/BPAggregators.h"
#include "bp/BPValueOps.h"
#include "bp/BPVariable.h"
#include "bp/ProbabilityLogStored32.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BeliefPropagation {

// Orders index cache keys (a pair of scope strings). It is transparent, so a
// lookup can pass references to the operands' own strings and build no key.
struct BPIdxCacheKeyLess {
    using is_transparent = void;

    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        int c = std::string_view(a.first).compare(std::string_view(b.first));
        return c < 0 || (c == 0 && std::string_view(a.second) < std::string_view(b.second));
    }
};

// A dense table over discrete variables, holding plain probabilities (float)
// or log probabilities (ProbabilityLogStored32).
//
// Layout is row-major over the scope in ascending variable id: the variable
// with the highest id varies fastest. A table without variables is a scalar
// with one entry.
//
// Use: add_variable for each variable, initialize(true), fill the entries
// through get_data() or operator(), then combine. A product, elimination,
// reduction or normalisation expects initialised, allocated operands.
//
// Products can share an index cache, which maps a pair of scope strings to
// the operand index of every product entry, so that the mapping is worked out
// once per pair of scopes; a product found in the cache allocates nothing but
// its own table, and nothing at all when multiply_into writes it into a table
// that has held one as large. Every potential that shares a cache must give
// each variable id the same cardinality. The cache belongs to the caller; a potential only
// points to it, and copies of a potential share it.
//
// The scope and layout (variables, their string, dimensions and strides) are
// immutable once built and shared between copies, so that copying a
// potential or taking a cached product copies no layout; an operation that
// changes them builds a new layout, and copies never see each other's
// changes. An elimination remembers the layout it built, so that the same
// elimination from the same layout (a message or marginal refilled each
// frame) builds none. The references that get_variables, get_dimensions,
// get_strides and get_variables_string return stay valid until the next
// operation that changes this potential's scope (add_variable, initialize, elimination,
// reduce, normalize, assignment).
template <typename T>
class BPPotential {
public:
    struct IdxCacheEntry;
    using IdxCacheKey = std::pair<std::string, std::string>;
    using IndexCache = std::map<IdxCacheKey, IdxCacheEntry, BPIdxCacheKeyLess>;

    BPPotential() : data(1, BPValueOps<T>::unit()) {}

    // Inserts a variable into the scope; null or an id already present is
    // ignored. Takes effect at the next initialize.
    void add_variable(BPVariable* variable);

    // Computes the layout from the scope; with allocate_data also sizes the
    // table (existing entries keep their values, new ones are the unit). A
    // table without variables keeps its single entry and its flags.
    void initialize(bool allocate_data);
    void allocate();

    bool is_initialized() const { return initialized; }
    bool is_allocated() const { return allocated; }

    const BPVariableSet& get_variables() const { return shape().variables; }
    const std::vector<int>& get_dimensions() const { return shape().dimensions; }
    const std::vector<int>& get_strides() const { return shape().strides; }
    const std::string& get_variables_string() const { return shape().variables_string; }
    std::vector<T>& get_data() { return data; }
    const std::vector<T>& get_data() const { return data; }
    unsigned get_n_variables() const { return n_variables; }
    unsigned get_size() const { return size; }
    IndexCache* get_index_cache() const { return index_cache; }

    // index holds one state per variable in scope order (at least
    // get_n_variables() entries, each below its dimension; not checked).
    unsigned compute_linear_index(const std::vector<int>& index) const;
    T& operator()(const std::vector<int>& index) { return data[compute_linear_index(index)]; }
    const T& operator()(const std::vector<int>& index) const { return data[compute_linear_index(index)]; }

    // Product over the union of both scopes; uses and fills this (left)
    // operand's index cache.
    BPPotential operator*(const BPPotential& right) const;

    // The same product written into out, whose table is reused: once the
    // pair of scopes is in the cache and out has held a table this large, it
    // allocates nothing. out may be an operand (it is then built aside).
    void multiply_into(const BPPotential& right, BPPotential& out) const;

    // In place: eliminate the listed variables (those not in the scope are
    // skipped) by summing or maximising over their states.
    void sum_out(const BPVariableSet& vars) { aggregate(vars, BPSumAggr<T>()); }
    void max_out(const BPVariableSet& vars) { aggregate(vars, BPMaxAggr<T>()); }

    // The elimination behind sum_out and max_out; Aggr is BPSumAggr<T> or
    // BPMaxAggr<T>.
    template <typename Aggr>
    void aggregate(const BPVariableSet& vars, Aggr);

    // In place: keeps the slice where each observed variable has its observed
    // state and removes those variables; observed variables outside the scope
    // are ignored. A state outside the variable's range selects nothing, so
    // its slice holds the zero value.
    void reduce(const BPVariableStates& observed);

    // In place: every slice over the listed variables sums to the unit value.
    // A slice that sums to zero becomes not-a-number. Over one variable of the
    // scope it allocates nothing.
    void normalize(const BPVariableSet& vars);

    // In place: every entry becomes its inverse (1/x, or -x for logs).
    void invert();

    void update_variables_string();
    void set_index_cache(IndexCache* cache) { index_cache = cache; }

private:
    struct Layout {
        BPVariableSet variables;      // the scope, ascending id
        std::string variables_string; // the ids in order, each followed by a space
        std::vector<int> dimensions;  // cardinality of each variable, scope order
        std::vector<int> strides;     // linear-index stride of each variable, scope order
    };

    // The layout that the last elimination from `from` produced, so that a
    // table that is refilled and reduced the same way each frame builds its
    // smaller layout once. It is a cache, not part of the value: a copy
    // starts without one and an assignment keeps the target's.
    struct EliminationMemo {
        std::shared_ptr<const Layout> from, to;
        EliminationMemo() = default;
        EliminationMemo(const EliminationMemo&) {}
        EliminationMemo& operator=(const EliminationMemo&) { return *this; }
    };

    BPPotential(std::shared_ptr<const Layout> layout, unsigned n_variables, unsigned size, IndexCache* cache);

    const Layout& shape() const;
    Layout layout_copy() const { return layout ? *layout : Layout(); }
    void set_layout(Layout next);

    BPPotential compute_product(const BPPotential& right, IdxCacheEntry* entry) const;
    void cached_product(const BPPotential& right, const IdxCacheEntry& entry, BPPotential& out) const;
    template <typename Listed, typename CombineFor>
    void eliminate(const Listed& listed, CombineFor combine_for);
    template <typename Listed>
    std::shared_ptr<const Layout> layout_without(const std::shared_ptr<const Layout>& from,
                                                 const Listed& listed);

    std::shared_ptr<const Layout> layout; // null for a table without variables
    std::vector<T> data;                  // the entries
    unsigned n_variables = 0;             // counted by the last initialize, less each elimination
    unsigned size = 1;                    // number of entries
    bool initialized = false;
    bool allocated = false;
    IndexCache* index_cache = nullptr; // shared, never owned
    EliminationMemo memo;
};

// What the cache keeps for one pair of operand scopes.
template <typename T>
struct BPPotential<T>::IdxCacheEntry {
    std::vector<int> left_indices;  // for each product entry, the entry of the left operand
    std::vector<int> right_indices; // the same for the right operand
    BPPotential<T> result_shape;    // the product's scope and layout; its entries are unused
    // Table sizes of the operands the mapping was built for. A pair with the
    // same scope strings but other sizes (cardinalities that differ from the
    // cached ones) has its mapping rebuilt instead of reading out of range.
    unsigned left_size = 0;
    unsigned right_size = 0;
};

extern template class BPPotential<float>;
extern template class BPPotential<ProbabilityLogStored32>;

} // namespace BeliefPropagation
