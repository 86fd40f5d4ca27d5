#include "bp/BPPotential.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace BeliefPropagation {

namespace {

BPVariable* variable_of(BPVariable* v) {
    return v;
}
BPVariable* variable_of(const std::pair<BPVariable* const, int>& observed) {
    return observed.first;
}

// Calls found(k, item) for each listed item whose variable sits at scope
// position k, from the highest position down, with inner the number of
// entries of one row at k once the listed variables above k are gone (the
// product of the kept dimensions above k). Listed variables outside the
// scope are skipped.
template <typename Listed, typename Found>
void walk_down(const BPVariableSet& scope, const std::vector<int>& dimensions, const Listed& listed,
               Found found) {
    auto v = listed.rbegin();
    size_t inner = 1;
    unsigned k = static_cast<unsigned>(scope.size());
    for (auto s = scope.rbegin(); s != scope.rend(); ++s) {
        --k;
        while (v != listed.rend() && variable_of(*v)->id > (*s)->id) ++v;
        if (v != listed.rend() && variable_of(*v)->id == (*s)->id) {
            found(k, inner, *v);
            ++v;
        } else {
            inner *= static_cast<size_t>(dimensions[k]);
        }
    }
}

// Calls kept(k, variable) in ascending order for each scope variable that is
// not listed.
template <typename Listed, typename Kept>
void walk_kept(const BPVariableSet& scope, const Listed& listed, Kept kept) {
    auto v = listed.begin();
    unsigned k = 0;
    for (BPVariable* s : scope) {
        while (v != listed.end() && variable_of(*v)->id < s->id) ++v;
        if (v == listed.end() || variable_of(*v)->id != s->id) kept(k, s);
        ++k;
    }
}

// Row-major strides over the given dimensions: the last variable varies
// fastest. Returns the number of entries (1 without variables).
unsigned lay_out(const std::vector<int>& dimensions, std::vector<int>& strides) {
    strides.resize(dimensions.size());
    unsigned size = 1;
    for (size_t i = dimensions.size(); i-- > 0;) {
        strides[i] = static_cast<int>(size);
        size *= static_cast<unsigned>(dimensions[i]);
    }
    return size;
}

// The ids in ascending order, each followed by one space: "3 7 12 ".
std::string string_of(const BPVariableSet& variables) {
    std::string text;
    for (const BPVariable* v : variables) {
        text += std::to_string(v->id);
        text += ' ';
    }
    return text;
}

} // namespace

template <typename T>
BPPotential<T>::BPPotential(std::shared_ptr<const Layout> layout, unsigned n_variables, unsigned size,
                            IndexCache* cache)
    : layout(std::move(layout)), n_variables(n_variables), size(size), initialized(true), index_cache(cache) {
}

template <typename T>
const typename BPPotential<T>::Layout& BPPotential<T>::shape() const {
    static const Layout empty;
    return layout ? *layout : empty;
}

template <typename T>
void BPPotential<T>::set_layout(Layout next) {
    layout = next.variables.empty() ? nullptr : std::make_shared<const Layout>(std::move(next));
}

template <typename T>
void BPPotential<T>::add_variable(BPVariable* variable) {
    if (!variable || get_variables().count(variable)) return;
    Layout next = layout_copy();
    next.variables.insert(variable);
    set_layout(std::move(next));
}

template <typename T>
void BPPotential<T>::initialize(bool allocate_data) {
    initialized = true;
    n_variables = static_cast<unsigned>(get_variables().size());
    if (n_variables == 0) return;
    Layout next = layout_copy();
    next.dimensions.clear();
    for (const BPVariable* v : next.variables) next.dimensions.push_back(v->get_cardinality());
    size = lay_out(next.dimensions, next.strides);
    next.variables_string = string_of(next.variables);
    set_layout(std::move(next));
    if (allocate_data) allocate();
}

template <typename T>
void BPPotential<T>::allocate() {
    data.resize(size, BPValueOps<T>::unit());
    allocated = true;
}

template <typename T>
unsigned BPPotential<T>::compute_linear_index(const std::vector<int>& index) const {
    const std::vector<int>& st = get_strides();
    unsigned linear = 0;
    for (unsigned i = 0; i < n_variables; ++i) linear += index[i] * st[i];
    return linear;
}

template <typename T>
BPPotential<T> BPPotential<T>::operator*(const BPPotential& right) const {
    BPPotential result;
    multiply_into(right, result);
    return result;
}

template <typename T>
void BPPotential<T>::multiply_into(const BPPotential& right, BPPotential& out) const {
    assert(data.size() == size && right.data.size() == right.size);
    if (&out == this || &out == &right) {
        BPPotential aside;
        multiply_into(right, aside);
        out = std::move(aside);
        return;
    }
    if (!index_cache) {
        out = compute_product(right, nullptr);
        return;
    }
    const std::pair<std::string_view, std::string_view> key(get_variables_string(),
                                                            right.get_variables_string());
    auto found = index_cache->find(key);
    if (found == index_cache->end())
        found = index_cache->emplace(IdxCacheKey(key.first, key.second), IdxCacheEntry()).first;
    IdxCacheEntry& entry = found->second;
    if (!entry.left_indices.empty() && entry.left_size == size && entry.right_size == right.size)
        cached_product(right, entry, out);
    else
        out = compute_product(right, &entry);
}

// Every field but the memo is set, and the table keeps its storage.
template <typename T>
void BPPotential<T>::cached_product(const BPPotential& right, const IdxCacheEntry& entry,
                                    BPPotential& out) const {
    const BPPotential& shape = entry.result_shape;
    out.data.resize(shape.size); // first: a failed allocation leaves out as it was
    out.layout = shape.layout;
    out.n_variables = shape.n_variables;
    out.size = shape.size;
    out.index_cache = shape.index_cache;
    out.initialized = true;
    out.allocated = true;
    const T* a = data.data();
    const T* b = right.data.data();
    const int* left = entry.left_indices.data();
    const int* right_index = entry.right_indices.data();
    T* result = out.data.data();
    for (unsigned i = 0; i < out.size; ++i) result[i] = BPValueOps<T>::product(a[left[i]], b[right_index[i]]);
}

// Merges both scopes in ascending id (a variable in both once, the left
// operand's pointer) and walks the result's entries with an odometer over
// its multi-index, moving the two operand indices along with it.
template <typename T>
BPPotential<T> BPPotential<T>::compute_product(const BPPotential& right, IdxCacheEntry* entry) const {
    const Layout& la = shape();
    const Layout& lb = right.shape();
    Layout merged;
    std::vector<unsigned> step_a, step_b; // stride of each result variable in each operand, 0 if absent
    auto ia = la.variables.begin();
    auto ib = lb.variables.begin();
    size_t pa = 0, pb = 0;
    while (ia != la.variables.end() || ib != lb.variables.end()) {
        const bool take_a = ib == lb.variables.end() || (ia != la.variables.end() && (*ia)->id <= (*ib)->id);
        const bool take_b = ia == la.variables.end() || (ib != lb.variables.end() && (*ib)->id <= (*ia)->id);
        merged.variables.insert(merged.variables.end(), take_a ? *ia : *ib);
        step_a.push_back(take_a ? la.strides[pa++] : 0);
        step_b.push_back(take_b ? lb.strides[pb++] : 0);
        if (take_a) ++ia;
        if (take_b) ++ib;
    }

    const unsigned n = static_cast<unsigned>(merged.variables.size());
    for (const BPVariable* v : merged.variables) merged.dimensions.push_back(v->get_cardinality());
    const unsigned result_size = lay_out(merged.dimensions, merged.strides);
    merged.variables_string = string_of(merged.variables);
    BPPotential result(nullptr, n, result_size, index_cache);
    result.set_layout(std::move(merged));
    result.data.assign(result.size, BPValueOps<T>::unit());
    result.allocated = true;
    // The cache entry is written only once its tables are complete: an
    // allocation that fails on the way leaves it as it was (empty, and so
    // not used), never with sizes that promise tables it does not hold.
    std::vector<int> left_indices, right_indices;
    if (entry) {
        left_indices.assign(result.size, 0);
        right_indices.assign(result.size, 0);
    }

    const std::vector<int>& dims = result.get_dimensions();
    std::vector<int> counter(n, 0);
    unsigned a = 0, b = 0;
    for (unsigned i = 0; i < result.size; ++i) {
        if (entry) {
            left_indices[i] = static_cast<int>(a);
            right_indices[i] = static_cast<int>(b);
        }
        result.data[i] = BPValueOps<T>::product(data[a], right.data[b]);
        for (unsigned k = n; k-- > 0;) {
            a += step_a[k];
            b += step_b[k];
            if (++counter[k] < dims[k]) break;
            a -= step_a[k] * dims[k];
            b -= step_b[k] * dims[k];
            counter[k] = 0;
        }
    }
    if (entry) {
        entry->left_indices.clear();
        entry->result_shape = BPPotential(result.layout, n, result.size, index_cache);
        entry->right_indices = std::move(right_indices);
        entry->left_size = size;
        entry->right_size = right.size;
        entry->left_indices = std::move(left_indices);
    }
    return result;
}

// Removes each listed variable of the scope from the table, from the highest
// position down. At position k the table is outer blocks of d rows of s
// entries (row t holds the variable's state t); the combine that
// combine_for(item) returns turns block o, at o * d * s, into the single row
// at o * s. The rows are written in place in order: block 0 onto itself,
// every later one wholly below its own start, so no row is overwritten
// before it is read.
template <typename T>
template <typename Listed, typename CombineFor>
void BPPotential<T>::eliminate(const Listed& listed, CombineFor combine_for) {
    assert(data.size() == size && get_dimensions().size() == get_variables().size());
    const std::shared_ptr<const Layout> from = layout;
    if (!from) return;
    unsigned kept = 0;
    walk_kept(from->variables, listed, [&](unsigned, BPVariable*) { ++kept; });
    const unsigned removed = static_cast<unsigned>(from->variables.size()) - kept;
    if (removed == 0) return;
    // Built first: a failed allocation leaves the table as it was.
    const std::shared_ptr<const Layout> to = layout_without(from, listed);
    walk_down(from->variables, from->dimensions, listed, [&](unsigned k, size_t s, const auto& item) {
        const int d = from->dimensions[k];
        size_t outer = 1;
        for (unsigned i = 0; i < k; ++i) outer *= static_cast<size_t>(from->dimensions[i]);
        if (d == 0) {
            // A variable without states leaves nothing to pick from.
            data.assign(outer * s, BPValueOps<T>::zero());
        } else {
            auto combine_rows = combine_for(item);
            T* values = data.data();
            const size_t step = static_cast<size_t>(d) * s;
            for (size_t o = 0; o < outer; ++o)
                combine_rows(values + o * step, values + o * s, d, static_cast<int>(s));
            data.resize(outer * s);
        }
    });
    layout = to;
    size = static_cast<unsigned>(data.size());
    n_variables -= removed;
}

// The layout of from without the listed variables (null when none is left):
// the one the memo holds when it was made from the same layout for the same
// variables, else a new one that the memo then keeps.
template <typename T>
template <typename Listed>
std::shared_ptr<const typename BPPotential<T>::Layout>
BPPotential<T>::layout_without(const std::shared_ptr<const Layout>& from, const Listed& listed) {
    if (memo.from == from && memo.to) {
        bool same = true;
        auto expected = memo.to->variables.begin();
        walk_kept(from->variables, listed, [&](unsigned, BPVariable* v) {
            same = same && expected != memo.to->variables.end() && *expected == v;
            if (expected != memo.to->variables.end()) ++expected;
        });
        if (same && expected == memo.to->variables.end()) return memo.to;
    }
    Layout next;
    walk_kept(from->variables, listed, [&](unsigned k, BPVariable* v) {
        next.variables.insert(next.variables.end(), v);
        next.dimensions.push_back(from->dimensions[k]);
    });
    if (next.variables.empty()) return nullptr;
    lay_out(next.dimensions, next.strides);
    next.variables_string = string_of(next.variables);
    std::shared_ptr<const Layout> built = std::make_shared<const Layout>(std::move(next));
    memo.from = from;
    memo.to = built;
    return built;
}

template <typename T>
template <typename Aggr>
void BPPotential<T>::aggregate(const BPVariableSet& vars, Aggr) {
    eliminate(vars, [](BPVariable*) {
        // A single state: every value stays where it is.
        return [](const T* src, T* dst, int d, int s) {
            if (d > 1) Aggr::combine_rows(src, dst, d, s);
        };
    });
}

template <typename T>
void BPPotential<T>::reduce(const BPVariableStates& observed) {
    eliminate(observed, [](const std::pair<BPVariable* const, int>& o) {
        const int state = o.second;
        return [state](const T* src, T* dst, int d, int s) {
            if (state < 0 || state >= d)
                std::fill(dst, dst + s, BPValueOps<T>::zero());
            else if (const T* row = src + size_t(state) * s; row != dst)
                std::copy(row, row + s, dst);
        };
    });
}

// Over one variable of the scope each slice is a column of d entries s
// apart, and its sum is taken in place with the same arithmetic as sum_out;
// every entry then becomes the product of the inverted sum and itself, as
// the product of the summed copy and the table gives. Other sets take that
// longer way through a copy.
template <typename T>
void BPPotential<T>::normalize(const BPVariableSet& vars) {
    unsigned listed = 0, position = 0;
    size_t s = 1;
    if (layout)
        walk_down(layout->variables, layout->dimensions, vars, [&](unsigned k, size_t inner, BPVariable*) {
            ++listed;
            position = k;
            s = inner;
        });
    const int d = listed == 1 ? layout->dimensions[position] : 0;
    if (d == 0) {
        BPPotential z(*this);
        z.sum_out(vars);
        z.invert();
        *this = z * *this;
        return;
    }
    size_t outer = 1;
    for (unsigned i = 0; i < position; ++i) outer *= static_cast<size_t>(layout->dimensions[i]);
    for (size_t o = 0; o < outer; ++o) {
        for (size_t j = 0; j < s; ++j) {
            T* column = data.data() + o * d * s + j;
            const T sum = d > 1 ? BPSumAggr<T>::combine(column, d, static_cast<int>(s)) : column[0];
            const T inverse = BPValueOps<T>::inverse(sum);
            for (int t = 0; t < d; ++t) column[t * s] = BPValueOps<T>::product(inverse, column[t * s]);
        }
    }
}

template <typename T>
void BPPotential<T>::invert() {
    for (T& x : data) x = BPValueOps<T>::inverse(x);
}

template <typename T>
void BPPotential<T>::update_variables_string() {
    std::string text = string_of(get_variables());
    if (text == get_variables_string()) return;
    Layout next = layout_copy();
    next.variables_string = std::move(text);
    set_layout(std::move(next));
}

template class BPPotential<float>;
template class BPPotential<ProbabilityLogStored32>;
template void BPPotential<float>::aggregate(const BPVariableSet&, BPSumAggr<float>);
template void BPPotential<float>::aggregate(const BPVariableSet&, BPMaxAggr<float>);
template void BPPotential<ProbabilityLogStored32>::aggregate(const BPVariableSet&,
                                                             BPSumAggr<ProbabilityLogStored32>);
template void BPPotential<ProbabilityLogStored32>::aggregate(const BPVariableSet&,
                                                             BPMaxAggr<ProbabilityLogStored32>);

} // namespace BeliefPropagation
