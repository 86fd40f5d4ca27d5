#pragma once
// Reads EAN-13, UPC-A, EAN-8 and UPC-E symbols, with their EAN-2 and EAN-5
// add-ons, from the edges along one grey profile (a scan line through a
// frame), in both directions.
//
// A reading is strict: every character fits its seven modules, the guards
// have their bars and spaces, neighbouring characters have the same module
// width, the check digit holds and the symbol has its quiet zones. A line
// that gives no reading is far better than one that gives a wrong number.

#include "edge/DigitDecoder.h"
#include "edge/EdgeFinder.h"
#include "symbology/BCTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo::edge {

constexpr uint32_t formatBit(BCTypes type) {
    return 1u << uint32_t(type);
}
constexpr uint32_t kAllFormats =
    formatBit(BCT_EAN13) | formatBit(BCT_UPCA) | formatBit(BCT_EAN8) | formatBit(BCT_UPCE);

struct LineReaderOptions {
    // formatBit()s of the types to read. An EAN-13 symbol whose first digit
    // is 0 is a UPC-A symbol and is read when BCT_UPCA is asked for.
    uint32_t formats = kAllFormats;
    // Light modules needed before the first bar and after the last, up to the
    // next edge of real contrast or the profile's end. The symbology asks 11
    // and 7 for EAN-13, 9 for UPC-A, 7 for EAN-8, 9 and 7 for UPC-E; printed
    // labels and tight crops often keep less. A UPC-E symbol needs 5 after
    // it in any case, so that the left half of an EAN-13 symbol cannot pass
    // for one.
    float minQuietZone = 5.0f;
    // Whether to look for an EAN-2 or EAN-5 add-on after each symbol.
    bool readAddOns = true;
    // Whether to read the profile from its far end too.
    bool bothDirections = true;
    EdgeFinderOptions edges;
    DigitTolerance tolerance;
};

struct LineReading {
    BCTypes type = BCT_NONE;
    // The digits with the check digit: 13 for EAN-13, 12 for UPC-A (the
    // EAN-13 symbol without its leading 0), 8 for EAN-8, 8 for UPC-E (number
    // system, six digits, check digit).
    std::string text;
    // The add-on's 2 or 5 digits, empty when there is none.
    std::string addOn;
    // In profile samples: the outer edge of the start guard's first bar and
    // of the end guard's last bar (so start > end when `reversed`), and of
    // the add-on's last bar (0 without an add-on).
    float start = 0.0f, end = 0.0f, addOnEnd = 0.0f;
    // Mean module width in samples.
    float moduleWidth = 0.0f;
    // Light modules before the start guard and after the end guard (to the
    // add-on when there is one).
    float quietBefore = 0.0f, quietAfter = 0.0f;
    // The symbol reads from the profile's end towards its start.
    bool reversed = false;
};

// Holds its edge buffers, so that reading a line allocates nothing once the
// buffers have grown to the lines' length. Not for use by several threads at
// once; one reader per thread.
class UpcEanLineReader {
public:
    explicit UpcEanLineReader(const LineReaderOptions& options = {});

    // Readings of the profile (larger = lighter, grey levels 0 to 255 for the
    // default thresholds), in the order found: forward ones first. `out` is
    // cleared first. Any input is safe: none for a null or short profile,
    // non-finite samples count as 0.
    void read(const float* profile, std::size_t count, std::vector<LineReading>& out);
    std::vector<LineReading> read(const float* profile, std::size_t count);
    std::vector<LineReading> read(const std::vector<float>& profile) {
        return read(profile.data(), profile.size());
    }

    // The edges of the last profile read, in profile order.
    const EdgeList& edges() const { return forward_; }
    const LineReaderOptions& options() const { return options_; }

private:
    void readDirection(const EdgeList& edges, bool reversed, std::vector<LineReading>& out) const;
    bool readSymbolAt(const EdgeList& edges, int first, int layout, LineReading& reading) const;

    LineReaderOptions options_;
    EdgeFinder finder_;
    EdgeList forward_, backward_;
};

// One-off read with a reader of its own.
std::vector<LineReading> readLine(const float* profile, std::size_t count,
                                  const LineReaderOptions& options = {});
inline std::vector<LineReading> readLine(const std::vector<float>& profile,
                                         const LineReaderOptions& options = {}) {
    return readLine(profile.data(), profile.size(), options);
}

} // namespace vexo::edge
