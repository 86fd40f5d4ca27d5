/*
 * Stores one row of attempts per frame in a flat array, with the frame's group at the same index
 * in a parallel one, and draws tallies and sub-sections from them. Every lookup relies on frame f
 * starting at element f * readers_, so both arrays must grow together. The public tallies and
 * filters differ just in the test they hand to tallyOf or filtered, which walk the frames in
 * order.
 */
#include "compare/Section.h"

#include <algorithm>

namespace compare {

// Takes a copy because nth_element reorders it. Four values with q = 0.5 give k = 2, the third
// smallest; q = 1 gives 4, cut to 3. The empty case must go first, as size() - 1 would wrap round.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    const std::size_t k = std::min(values.size() - 1, std::size_t(q * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
    return values[k];
}

// `frame` must hold exactly readers_ attempts, or the lookups of all later frames shift.
void Section::add(const std::string& group, const std::vector<Attempt>& frame) {
    groupOf_.push_back(group);
    attempts_.insert(attempts_.end(), frame.begin(), frame.end());
}

void Section::append(const Section& other) {
    groupOf_.insert(groupOf_.end(), other.groupOf_.begin(), other.groupOf_.end());
    attempts_.insert(attempts_.end(), other.attempts_.begin(), other.attempts_.end());
}

std::vector<std::string> Section::groups() const {
    std::vector<std::string> g;
    for (const std::string& group : groupOf_)
        if (std::find(g.begin(), g.end(), group) == g.end()) g.push_back(group);
    return g;
}

template <typename Keep>
Tally Section::tallyOf(std::size_t reader, Keep keep) const {
    Tally t;
    std::vector<double> micros;
    for (std::size_t f = 0; f < frames(); ++f) {
        if (!keep(f)) continue;
        const Attempt& a = at(f, reader);
        ++t.frames;
        t.read += a.outcome == Outcome::Read;
        t.misread += a.outcome == Outcome::Misread;
        // The time counts whether or not the frame was read, so the quantiles cover failed
        // attempts too.
        micros.push_back(a.micros);
    }
    t.median = quantile(micros, 0.5);
    t.p90 = quantile(micros, 0.9);
    t.max = quantile(micros, 1.0);
    return t;
}

Tally Section::tally(std::size_t reader) const {
    return tallyOf(reader, [](std::size_t) { return true; });
}

Tally Section::tally(std::size_t reader, const std::string& group) const {
    return tallyOf(reader, [&](std::size_t f) { return groupOf_[f] == group; });
}

template <typename Keep>
Section Section::filtered(std::string name, Keep keep) const {
    Section s(std::move(name), readers_);
    for (std::size_t f = 0; f < frames(); ++f) {
        if (!keep(f)) continue;
        s.groupOf_.push_back(groupOf_[f]);
        // Copies the frame's whole row: with 3 readers, frame 2 is elements 6 to 8.
        s.attempts_.insert(s.attempts_.end(), attempts_.begin() + std::ptrdiff_t(f * readers_),
                           attempts_.begin() + std::ptrdiff_t((f + 1) * readers_));
    }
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
