#pragma once
// What the readers did on one set of frames, frame by frame, and the tallies
// drawn from it.

#include <string>
#include <utility>
#include <vector>

namespace compare {

enum class Outcome { Nothing, Read, Misread };

// One reader on one frame.
struct Attempt {
    Outcome outcome = Outcome::Nothing;
    double micros = 0.0; // NaN when the reader failed on the frame
};

struct Tally {
    int frames = 0;
    int read = 0;
    int misread = 0;
    int failed = 0;      // frames the reader failed on: not read, and left out of the times
    double median = 0.0; // microseconds per frame
    double p90 = 0.0;

    double readRate() const { return frames ? 100.0 * read / frames : 0.0; }
};

class Section {
public:
    Section(std::string name, std::size_t readers) : name_(std::move(name)), readers_(readers) {}

    const std::string& name() const { return name_; }
    std::size_t readers() const { return readers_; }
    std::size_t frames() const { return attempts_.size() / (readers_ ? readers_ : 1); }

    // The attempts of every reader on one more frame, in reader order.
    void add(const std::vector<Attempt>& frame) {
        attempts_.insert(attempts_.end(), frame.begin(), frame.end());
    }
    // Appends the frames of another section of the same readers.
    void append(const Section& other) {
        attempts_.insert(attempts_.end(), other.attempts_.begin(), other.attempts_.end());
    }

    const Attempt& at(std::size_t frame, std::size_t reader) const {
        return attempts_[frame * readers_ + reader];
    }

    // The tally of a reader over all frames.
    Tally tally(std::size_t reader) const;

    // The frames that `reader` read and `other` did not.
    Section onlyReadBy(std::size_t reader, std::size_t other, std::string name) const;
    // The frames that `reader` did not read.
    Section notReadBy(std::size_t reader, std::string name) const;

private:
    template <typename Keep>
    Section filtered(std::string name, Keep keep) const;
    Tally tallyOf(std::size_t reader, const std::vector<std::size_t>& frames) const;

    std::string name_;
    std::size_t readers_;
    std::vector<Attempt> attempts_; // frame-major
};

// The nearest-rank percentile p (0 to 100) of `values`; 0 for none.
double percentile(std::vector<double> values, double p);

} // namespace compare
