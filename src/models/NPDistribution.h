#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

class ModelFileReader;

// A histogram over the value range [min, max] holding the natural logarithm of
// each bin's probability.
//
// compute_index() always names a bin: values below min (and NaN) fall in the
// first bin, values at or above max in the last. A distribution without bins
// scores every value as probability 0 (minus infinity).
template <typename D, typename V>
class NPDistribution {
public:
    std::vector<V> bins;
    D min = 0;
    D max = 0;
    D bin_width = 0;
    D inv_bin_width = 0;
    uint32_t n_bins = 0;

    NPDistribution() = default;

    void set_domain(D min, D max, unsigned n_bins);

    // Inline: the template fit reads one bin per sample.
    unsigned compute_index(const D& x) const {
        const D position = (x - min) * inv_bin_width;
        // Truncation toward zero; a negative product, NaN and anything past the
        // last bin are kept inside the table.
        if (!(position > 0)) return 0;
        if (double(position) >= double(n_bins)) return n_bins > 0 ? n_bins - 1 : 0;
        return unsigned(position);
    }
    const V& operator()(const D& x) const {
        static constexpr V impossible = -std::numeric_limits<V>::infinity();
        if (bins.empty()) return impossible;
        return bins[compute_index(x)];
    }
    const V& operator[](unsigned i) const { return bins[i]; }
    V& operator[](unsigned i) { return bins[i]; }
    unsigned get_n_bins() const { return n_bins; }

    // One distribution record. A record that does not fit in the rest of the
    // stream, or one whose bins have a width of 0 or less or a non-finite
    // domain, fails the load (error, when given, says why).
    bool load(std::istream& in, std::string* error = nullptr);
    bool load(ModelFileReader& reader);
    bool save(std::ostream& out) const;
};
