#pragma once
// Checks a reading of a blurred band against the band as a whole: the
// number's bars are rendered, blurred and fitted to the band's profile
// (verify/SymbolFit.h), and so is every number a misread digit or two would
// give. A reading stands when its fit is within what the band's noise
// explains and beats every such rival by a margin: a wrong number that
// scores like the right one digit by digit does not fit the whole signal as
// well.

#include "symbology/BCTypes.h"
#include "verify/SymbolFit.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vexo::verify {

// A line across a symbol: its mean grey level at each sample, and the
// noise of that mean.
struct Profile {
    std::vector<float> values;
    double noise = 0.0; // standard deviation of a value, grey levels
};

// The mean of `rows` rows of `width` grey pixels, `stride` apart from
// `first`, and its noise from how the rows differ about their mean. False
// (and `out` empty) for fewer than two rows or no pixels.
bool profileOfRows(const unsigned char* first, std::size_t stride, std::size_t width, int rows, Profile& out);

struct VerifierOptions {
    // The fit's residual (root mean square) at most this share of the
    // symbol's contrast. Rows of a photo are often smoother than its noise
    // (the camera's own filtering), so the residual is judged by the
    // contrast: a fit that misses the bars' shape leaves several times
    // this.
    double maxRmsShare = 0.06;
    // ...and at most this many times the band's noise (at least minNoise):
    // a number that fits only a part of the bars, the best of many tried,
    // leaves several times what the right one does.
    double maxRmsOverNoise = 6.0;
    // Every rival's squared residual above the reading's by at least this
    // many times the larger of the noise's variance and the fit's mean
    // squared residual.
    double minGap = 10.0;
    // Modules of quiet zone the fit covers beyond each end of the symbol.
    double quietModules = 6.0;
    int fitIterations = 12;
    // The closest rivals fitted again from the reading's fit.
    int refits = 2;
    // Times a nearby number that fits better replaces the reading: the
    // number a blurred band holds may be a few digits from every candidate.
    int climbs = 0;
    // The blur fitted (the Gaussian's and the disk's together, as a sigma in
    // modules) at most this, where the hybrid pipeline's HMM window ends:
    // beyond it neighbouring digits blur into each other, and a longer
    // symbol's bars squeezed onto a shorter one's fit it.
    double maxBlur = 1.65;
    // Whether the fitted light and dark levels must lie within the grey
    // range of the sensor and of the band (a blurred band's do; a sharp
    // band's light may be a highlight clipped at 255).
    bool levelsInRange = true;
    // The band's noise is taken as at least this many grey levels (a
    // sensor's steps, a file's rounding).
    double minNoise = 1.0;
};

struct Verdict {
    bool accepted = false;
    std::string number; // the candidate that fits best
    SymbolFit fit;
    int modules = 0; // of the symbol fitted
    Window window;   // the profile's samples the fit covers
    std::size_t samples = 0;
    double noise = 0.0;
    double rms = 0.0;       // the fit's residual, root mean square
    double contrast = 0.0;  // light less dark at the window's centre
    bool plausible = false; // levels and blur as a symbol's can be
    double gap = 0.0;       // (closest rival's sse - fit's sse) / the variance compared with
    std::string rival;      // the closest rival
    std::size_t rivals = 0; // rivals compared
};

// The fitted model of `v` (a verdict with a number of `type`) at each of
// the first `count` samples of its profile: what the fit says a sample holds.
// Empty when the verdict has no fit.
std::vector<float> fittedProfile(const Verdict& v, BCTypes type, std::size_t count);

class ReadingVerifier {
public:
    explicit ReadingVerifier(const VerifierOptions& options = {}) : options_(options) {}

    // Verifies `candidates` (numbers of `type`; invalid ones are left out)
    // on `profile`, the symbol's outer edges first taken at samples `left`
    // and `right`. Each is fitted; the best is judged against its nearby
    // numbers and the other candidates, and with `climbs`, a nearby number
    // that fits better takes its place first.
    Verdict verify(const Profile& profile, BCTypes type, const std::vector<std::string>& candidates,
                   double left, double right);

private:
    // The squared residual of `rival` at the reading's geometry, with its
    // levels solved again when `exact`, else with the reading's: only the
    // samples its bars change are rendered.
    double rivalSse(const Profile& profile, const SymbolPattern& rival, const SymbolFit& fit, bool exact);
    void keepSums(const Profile& profile, const SymbolFit& fit);
    // Whether a fit's levels are those of a symbol in the band, and its blur
    // one a symbol is read through.
    bool plausibleLevels(const Profile& profile, const SymbolFit& fit) const;
    bool readableBlur(const SymbolFit& fit) const;
    // The nearby numbers of `number` and the other candidates, by their
    // squared residual at `fit`'s geometry, closest first.
    // (Kept in ranked_, which the returned reference names.)
    const std::vector<std::pair<double, std::string>>& rankRivals(const Profile& profile, BCTypes type,
                                                                  const std::string& number,
                                                                  const std::vector<std::string>& candidates,
                                                                  const SymbolFit& fit);

    VerifierOptions options_;
    SymbolFitter fitter_;
    // Every buffer is kept from one verdict to the next, so that checking
    // bands of one kind allocates nothing after the first.
    SymbolPattern pattern_, rivalPattern_, characterPattern_;
    std::vector<std::string> rivals_;
    std::vector<std::pair<double, std::string>> ranked_;
    Window window_;
    // The reading's fit as sums over the window: of the level basis'
    // products, of basis times value, of values squared; and its darkness.
    double sums_[4][4] = {}, sumsY_[4] = {}, sumYY_ = 0.0;
    std::vector<double> darkness_, modulesAt_;
    // The darkness each character's bars give the samples near it, by
    // character and its seven modules, for the reading's geometry.
    const std::vector<double>& characterDarkness(std::size_t c, unsigned bits, const Geometry& g);
    std::vector<int> characterStarts_;
    std::vector<std::size_t> characterFirst_, characterLast_;
    std::vector<std::vector<double>> characterCache_;
    struct Change {
        std::size_t character;
        unsigned was, now;
    };
    std::vector<Change> changed_;
};

} // namespace vexo::verify
