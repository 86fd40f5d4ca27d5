#pragma once
// What the readers did on one set of frames, frame by frame, and the tallies
// drawn from it. A frame counts in a group of the set (a folder of photos, a
// level of blur), so that reads can be told apart by group.

#include <string>
#include <utility>
#include <vector>

namespace compare {

enum class Outcome { Nothing, Read, Misread };

// One reader on one frame.
struct Attempt {
    Outcome outcome = Outcome::Nothing;
    double micros = 0.0; // mean time per call
};

struct Tally {
    int frames = 0;
    int read = 0;
    int misread = 0;
    double median = 0.0; // microseconds per frame
    double p90 = 0.0;
    double max = 0.0;

    double readRate() const { return frames ? 100.0 * read / frames : 0.0; }
};

class Section {
public:
    Section(std::string name, std::size_t readers) : name_(std::move(name)), readers_(readers) {}

    const std::string& name() const { return name_; }
    std::size_t readers() const { return readers_; }
    std::size_t frames() const { return groupOf_.size(); }

    // The attempts of every reader on one more frame, in reader order.
    void add(const std::string& group, const std::vector<Attempt>& frame);
    // Appends the frames of another section of the same readers.
    void append(const Section& other);

    const Attempt& at(std::size_t frame, std::size_t reader) const {
        return attempts_[frame * readers_ + reader];
    }

    // The groups in the order their first frames came.
    std::vector<std::string> groups() const;
    // The tally of a reader over all frames, or over the frames of one group.
    Tally tally(std::size_t reader) const;
    Tally tally(std::size_t reader, const std::string& group) const;

    // The frames that `reader` read and `other` did not.
    Section onlyReadBy(std::size_t reader, std::size_t other, std::string name) const;
    // The frames that `reader` did not read.
    Section notReadBy(std::size_t reader, std::string name) const;

private:
    template <typename Keep>
    Section filtered(std::string name, Keep keep) const;
    template <typename Keep>
    Tally tallyOf(std::size_t reader, Keep keep) const;

    std::string name_;
    std::size_t readers_;
    std::vector<std::string> groupOf_; // per frame
    std::vector<Attempt> attempts_;    // frame-major
};

// The value of rank floor(q n) of the sorted `values` (the last one for
// q = 1), q from 0 to 1; 0 for none.
double quantile(std::vector<double> values, double q);

} // namespace compare
