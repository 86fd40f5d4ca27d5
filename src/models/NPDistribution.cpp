/*
 * Sets up, loads and saves a histogram whose bins are logarithms in memory but plain probabilities
 * in the file. Loading checks the header before it touches the members, then converts the bins;
 * saving reverses the conversion. The stream overload of load() wraps the reader one and adds a
 * prefix to its message.
 */
#include "models/NPDistribution.h"

#include "models/ModelFileReader.h"
#include "models/ModelFileWriter.h"

#include <cmath>
#include <limits>

template <typename D, typename V>
void NPDistribution<D, V>::set_domain(D lo, D hi, unsigned count) {
    min = lo;
    max = hi;
    n_bins = count;
    // These zeros are logarithms, so each fresh bin stands for probability 1.
    bins.assign(count, V(0));
    if (count == 0) {
        bin_width = 0;
        inv_bin_width = 0;
        return;
    }
    bin_width = (hi - lo) / D(count);
    // The inverse turns the lookup's division into a product: 51 bins over 0 to 255 give width 5
    // and inverse 0.2, so 12 maps to 2.4, bin 2.
    inv_bin_width = D(count) / (hi - lo);
}

template <typename D, typename V>
bool NPDistribution<D, V>::load(std::istream& in, std::string* error) {
    ModelFileReader reader(in);
    const bool ok = load(reader);
    if (!ok && error) *error = "distribution: " + reader.error();
    return ok;
}

template <typename D, typename V>
bool NPDistribution<D, V>::load(ModelFileReader& reader) {
    // The two value sizes in front are always 4 and say nothing we need.
    int32_t domainSize = 0, valueSize = 0;
    uint32_t count = 0;
    float lo = 0, hi = 0, width = 0;
    if (!reader.read_i32(domainSize) || !reader.read_i32(valueSize) || !reader.read_u32(count) ||
        !reader.read_f32(lo) || !reader.read_f32(hi) || !reader.read_f32(width))
        return false;
    if (!reader.fits(uint64_t(count) * 4))
        return reader.fail("distribution of " + std::to_string(count) +
                           " bins ends past the end of the file");
    // A distribution without bins is never indexed, so its domain does not matter.
    if (count > 0 && (!std::isfinite(lo) || !std::isfinite(hi)))
        return reader.fail("distribution with a non-finite domain");
    // Written as a negation so that a NaN width is refused too.
    if (count > 0 && !(width > 0)) return reader.fail("distribution with a bin width of 0 or less");

    min = lo;
    max = hi;
    bin_width = width;
    inv_bin_width = 1.0f / width;
    n_bins = count;
    bins.resize(count, V(0));
    if (!reader.read_floats(bins, count)) return false;
    // A probability of 0 becomes minus infinity here, and exp() in save() turns it back into 0.
    for (V& b : bins) b = std::log(b);
    return true;
}

template <typename D, typename V>
bool NPDistribution<D, V>::save(std::ostream& out) const {
    ModelFileWriter writer(out);
    writer.write_i32(4);
    writer.write_i32(4);
    writer.write_u32(uint32_t(bins.size()));
    writer.write_f32(min);
    writer.write_f32(max);
    writer.write_f32(bin_width);
    for (const V& b : bins) writer.write_f32(std::exp(b));
    return writer.good();
}

// The member templates are defined in this source file, so a further type needs its own
// instantiation here.
template class NPDistribution<float, float>;
