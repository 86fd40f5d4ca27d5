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

// Walks the scope and the listed variables together from the highest id down
// and calls found(k, item) for each listed variable that sits at scope
// position k, then removes it from the scope. Positions below k stay valid
// while the walk goes on, since it only ever removes at or above them.
template <typename Listed, typename Found>
void walk_down(BPVariableSet& scope, const Listed& listed, Found found) {
    auto s = scope.rbegin();
    unsigned k = static_cast<unsigned>(scope.size());
    for (auto v = listed.rbegin(); v != listed.rend() && s != scope.rend();) {
        const int listed_id = variable_of(*v)->id;
        const int scope_id = (*s)->id;
        if (listed_id > scope_id) {
            ++v;
        } else if (scope_id > listed_id) {
            ++s;
            --k;
        } else {
            found(k - 1, *v);
            s = std::make_reverse_iterator(scope.erase(std::prev(s.base())));
            --k;
            ++v;
        }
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
    assert(data.size() == size && right.data.size() == right.size);
    if (!index_cache) return compute_product(right, nullptr);
    const std::pair<std::string_view, std::string_view> key(get_variables_string(),
                                                            right.get_variables_string());
    auto found = index_cache->find(key);
    if (found == index_cache->end())
        found = index_cache->emplace(IdxCacheKey(key.first, key.second), IdxCacheEntry()).first;
    IdxCacheEntry& entry = found->second;
    if (!entry.left_indices.empty() && entry.left_size == size && entry.right_size == right.size)
        return cached_product(right, entry);
    return compute_product(right, &entry);
}

template <typename T>
BPPotential<T> BPPotential<T>::cached_product(const BPPotential& right, const IdxCacheEntry& entry) const {
    const BPPotential& shape = entry.result_shape;
    BPPotential result(shape.layout, shape.n_variables, shape.size, shape.index_cache);
    result.data.assign(result.size, BPValueOps<T>::unit());
    result.allocated = true;
    const T* a = data.data();
    const T* b = right.data.data();
    const int* left = entry.left_indices.data();
    const int* right_index = entry.right_indices.data();
    T* out = result.data.data();
    for (unsigned i = 0; i < result.size; ++i) out[i] = BPValueOps<T>::product(a[left[i]], b[right_index[i]]);
    return result;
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

// Removes the variable at scope position k from the table. The table is
// outer blocks of d rows of s entries (row t holds the variable's state t);
// combine_rows(src, dst, d, s) turns block o, at o * d * s, into the single
// row at o * s. The rows are written in place in order: block 0 onto itself,
// every later one wholly below its own start, so no row is overwritten
// before it is read.
template <typename T>
template <typename CombineRows>
void BPPotential<T>::eliminate(Layout& next, unsigned k, CombineRows combine_rows) {
    const int d = next.dimensions[k];
    const int s = next.strides[k];
    size_t outer = 1;
    for (unsigned i = 0; i < k; ++i) outer *= next.dimensions[i];
    const size_t reduced = outer * s;
    if (d == 0) {
        // A variable without states leaves nothing to pick from.
        data.assign(reduced, BPValueOps<T>::zero());
    } else {
        T* values = data.data();
        const size_t step = size_t(d) * s;
        for (size_t o = 0; o < outer; ++o) combine_rows(values + o * step, values + o * s, d, s);
        data.resize(reduced);
    }
    next.dimensions.erase(next.dimensions.begin() + k);
    size = lay_out(next.dimensions, next.strides);
    --n_variables;
}

template <typename T>
template <typename Aggr>
void BPPotential<T>::aggregate(const BPVariableSet& vars, Aggr) {
    assert(data.size() == size && get_dimensions().size() == get_variables().size());
    Layout next = layout_copy();
    walk_down(next.variables, vars, [&](unsigned k, BPVariable*) {
        // A single state: every value stays where it is.
        eliminate(next, k, [](const T* src, T* dst, int d, int s) {
            if (d > 1) Aggr::combine_rows(src, dst, d, s);
        });
    });
    next.variables_string = string_of(next.variables);
    set_layout(std::move(next));
}

template <typename T>
void BPPotential<T>::reduce(const BPVariableStates& observed) {
    assert(data.size() == size && get_dimensions().size() == get_variables().size());
    Layout next = layout_copy();
    walk_down(next.variables, observed, [&](unsigned k, const std::pair<BPVariable* const, int>& o) {
        const int state = o.second;
        eliminate(next, k, [state](const T* src, T* dst, int d, int s) {
            if (state < 0 || state >= d)
                std::fill(dst, dst + s, BPValueOps<T>::zero());
            else if (const T* row = src + size_t(state) * s; row != dst)
                std::copy(row, row + s, dst);
        });
    });
    next.variables_string = string_of(next.variables);
    set_layout(std::move(next));
}

template <typename T>
void BPPotential<T>::normalize(const BPVariableSet& vars) {
    BPPotential z(*this);
    z.sum_out(vars);
    z.invert();
    *this = z * *this;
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
