#include "compare/Section.h"

#include <algorithm>
#include <cmath>

namespace compare {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    const std::size_t rank = std::size_t(std::ceil(p / 100.0 * double(values.size())));
    const std::size_t k = std::min(values.size() - 1, rank > 0 ? rank - 1 : 0);
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
    return values[k];
}

Tally Section::tally(std::size_t reader) const {
    std::vector<std::size_t> all(frames());
    for (std::size_t f = 0; f < all.size(); ++f) all[f] = f;
    return tallyOf(reader, all);
}

Tally Section::tallyOf(std::size_t reader, const std::vector<std::size_t>& frames) const {
    Tally t;
    std::vector<double> micros;
    micros.reserve(frames.size());
    for (std::size_t f : frames) {
        const Attempt& a = at(f, reader);
        ++t.frames;
        t.read += a.outcome == Outcome::Read;
        t.misread += a.outcome == Outcome::Misread;
        if (std::isnan(a.micros))
            ++t.failed;
        else
            micros.push_back(a.micros);
    }
    t.median = percentile(micros, 50);
    t.p90 = percentile(micros, 90);
    return t;
}

template <typename Keep>
Section Section::filtered(std::string name, Keep keep) const {
    Section s(std::move(name), readers_);
    for (std::size_t f = 0; f < frames(); ++f)
        if (keep(f))
            s.attempts_.insert(s.attempts_.end(), attempts_.begin() + std::ptrdiff_t(f * readers_),
                               attempts_.begin() + std::ptrdiff_t((f + 1) * readers_));
    return s;
}

Section Section::onlyReadBy(std::size_t reader, std::size_t other, std::string name) const {
    return filtered(std::move(name), [&](std::size_t f) {
        return at(f, reader).outcome == Outcome::Read && at(f, other).outcome != Outcome::Read;
    });
}

Section Section::notReadBy(std::size_t reader, std::string name) const {
    return filtered(std::move(name), [&](std::size_t f) { return at(f, reader).outcome != Outcome::Read; });
}

} // namespace compare
