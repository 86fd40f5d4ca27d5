#include "edge/UpcEanLineReader.h"

#include "edge/AddOnReader.h"
#include "edge/Parity.h"
#include "symbology/NumberCheck.h"

#include <algorithm>
#include <cmath>

namespace vexo::edge {

namespace {

// Edges from the start guard's first bar to the end guard's last bar; the
// characters after the start guard open with a space, those after the middle
// guard with a bar.
struct Layout {
    BCTypes type;
    int left, right;
    int edges;
};
constexpr Layout kLayouts[] = {{BCT_EAN13, 6, 6, 60}, {BCT_EAN8, 4, 4, 44}, {BCT_UPCE, 6, 0, 34}};
constexpr int kMaxCharacters = 12;
constexpr int kMinSymbolEdges = std::min({kLayouts[0].edges, kLayouts[1].edges, kLayouts[2].edges});

constexpr uint8_t kGuard[] = {1, 1, 1};
constexpr uint8_t kMiddle[] = {1, 1, 1, 1, 1};
constexpr uint8_t kUpceEnd[] = {1, 1, 1, 1, 1, 1};

// Largest ratio between the modules of neighbouring characters.
constexpr double kModuleRatio = 1.2;
// An edge counts as the end of a quiet zone when its step is at least this
// fraction of the mean step of the guard next to it.
constexpr float kRealStepFraction = 0.3f;
// The left half of an EAN-13 symbol with its middle guard and the first bar
// after it has the layout of a UPC-E symbol (and its sets may give a UPC-E
// check digit that holds), but at most 4 light modules after that bar: a
// UPC-E symbol needs more than any space inside a symbol, whatever the
// quiet zone asked for.
constexpr double kUpceLightAfter = 5.0;
// After an add-on the symbology asks 5 light modules.
constexpr double kAddOnQuiet = 5.0;

bool closeModules(double a, double b) {
    return a < b * kModuleRatio && b < a * kModuleRatio;
}

// The bars and spaces of the guards, all one module wide: an estimate of the
// ink spread, and a check of each against it.
struct SpreadSums {
    double bars = 0.0, spaces = 0.0;
    int barCount = 0, spaceCount = 0;
    void add(const double* e, int count, bool barFirst, double module) {
        for (int i = 0; i < count; ++i) {
            const double w = (e[i + 1] - e[i]) / module;
            if ((i % 2 == 0) == barFirst)
                bars += w, ++barCount;
            else
                spaces += w, ++spaceCount;
        }
    }
    // Half the difference of the mean bar and space: bars are 1 + spread
    // modules wide and spaces 1 - spread.
    double spread() const { return std::clamp(0.5 * (bars / barCount - spaces / spaceCount), -0.5, 0.5); }
    bool fits(const double* e, int count, bool barFirst, double module, double spread,
              double tolerance) const {
        for (int i = 0; i < count; ++i) {
            const double w = (e[i + 1] - e[i]) / module + ((i % 2 == 0) == barFirst ? -spread : spread);
            if (!(std::fabs(w - 1.0) <= tolerance)) return false;
        }
        return true;
    }
};

float meanStep(const EdgeList& edges, int first, int count) {
    float sum = 0.0f;
    for (int i = first; i < first + count; ++i) sum += edges.step[i];
    return sum / float(count);
}

// Where a layout's characters and guards lie among its edges, and the
// characters' modules; fitted() checks the guards and the modules.
struct Frame {
    const Layout& layout;
    const double* x; // the start guard's first edge
    int characters = 0;
    int at[kMaxCharacters] = {};
    int middle = 0, endGuard = 0, endElements = 0;
    double module[kMaxCharacters] = {};
    double middleModule = 0.0, lastModule = 0.0;

    Frame(const Layout& l, const double* edges) : layout(l), x(edges), characters(l.left + l.right) {
        int o = 3;
        for (int i = 0; i < layout.left; ++i, o += 4) at[i] = o;
        middle = o;
        if (layout.right > 0) o += 5;
        for (int i = layout.left; i < characters; ++i, o += 4) at[i] = o;
        endGuard = o;
        endElements = layout.right > 0 ? 3 : 6;
    }

    // The start guard against the first character, neighbouring characters
    // against each other, the middle and end guards against the characters
    // beside them: the cheap checks that reject most edges.
    bool fitted(double tolerance) {
        for (int i = 0; i < characters; ++i) {
            module[i] = (x[at[i] + 4] - x[at[i]]) / 7.0;
            if (i == 0 && !patternFits(x, kGuard, 3, module[0], tolerance)) return false;
            if (i > 0 && !closeModules(module[i], module[i - 1])) return false;
        }
        lastModule = module[characters - 1];
        if (layout.right > 0) {
            middleModule = 0.5 * (module[layout.left - 1] + module[layout.left]);
            if (!patternFits(x + middle, kMiddle, 5, middleModule, tolerance)) return false;
        }
        return patternFits(x + endGuard, layout.right > 0 ? kGuard : kUpceEnd, endElements, lastModule,
                           tolerance);
    }

    // The guards' bars and spaces, each one module.
    SpreadSums guards() const {
        SpreadSums sums;
        sums.add(x, 3, true, module[0]);
        if (layout.right > 0) sums.add(x + middle, 5, false, middleModule);
        sums.add(x + endGuard, endElements, layout.right > 0, lastModule);
        return sums;
    }
    bool guardsFit(const SpreadSums& sums, double spread, double tolerance) const {
        return sums.fits(x, 3, true, module[0], spread, tolerance) &&
               (layout.right == 0 || sums.fits(x + middle, 5, false, middleModule, spread, tolerance)) &&
               sums.fits(x + endGuard, endElements, layout.right > 0, lastModule, spread, tolerance);
    }

    // The characters' digits and the sets of the first half (a bit each, the
    // first character highest, 1 for G): by their similar-edge distances,
    // then the ink spread from the bars of those without a twin (or from the
    // guards when all have one), then the twins and every element's width.
    bool readDigits(const DigitTolerance& tolerance, char* digits, unsigned& sets, double& spread) const {
        DigitCandidate candidates[kMaxCharacters];
        double excess = 0.0;
        int sure = 0;
        for (int i = 0; i < characters; ++i) {
            candidates[i] = classifyDigit(x + at[i], i >= layout.left, tolerance.pair);
            if (candidates[i].digit < 0) return false;
            if (candidates[i].twin < 0) excess += candidates[i].barExcess, ++sure;
        }
        const SpreadSums sums = guards();
        spread = sure > 0 ? std::clamp(0.5 * excess / sure, -0.5, 0.5) : sums.spread();
        if (!guardsFit(sums, spread, tolerance.element)) return false;
        sets = 0;
        for (int i = 0; i < characters; ++i) {
            const DigitRead read = finishDigit(x + at[i], i >= layout.left, candidates[i], spread, tolerance);
            if (read.digit < 0) return false;
            digits[i] = char('0' + read.digit);
            if (i < layout.left) sets = (sets << 1) | (read.set == CharSet::G ? 1u : 0u);
        }
        return true;
    }
};

// The number for a layout's digits and sets, with the digits the sets carry;
// false when the sets are none of the layout's or the check digit fails.
bool numberOf(const Layout& layout, const char* digits, unsigned sets, std::string& text, BCTypes& type) {
    char number[13];
    if (layout.type == BCT_EAN13) {
        const int lead = firstDigitFor(sets);
        if (lead < 0) return false;
        number[0] = char('0' + lead);
        std::copy(digits, digits + 12, number + 1);
        if (!checkDigitHolds(number, 13)) return false;
        type = lead == 0 ? BCT_UPCA : BCT_EAN13;
        text.assign(lead == 0 ? number + 1 : number, lead == 0 ? 12 : 13);
        return true;
    }
    if (layout.type == BCT_EAN8) {
        if (sets != 0 || !checkDigitHolds(digits, 8)) return false;
        type = BCT_EAN8;
        text.assign(digits, 8);
        return true;
    }
    int numberSystem = 0, check = 0;
    if (!upceFor(sets, numberSystem, check)) return false;
    number[0] = char('0' + numberSystem);
    std::copy(digits, digits + 6, number + 1);
    number[7] = char('0' + check);
    char upca[12];
    expandUpce(number, upca);
    if (!checkDigitHolds(upca, 12)) return false;
    type = BCT_UPCE;
    text.assign(number, 8);
    return true;
}

} // namespace

UpcEanLineReader::UpcEanLineReader(const LineReaderOptions& options)
    : options_(options), finder_(options.edges) {}

bool UpcEanLineReader::readSymbolAt(const EdgeList& edges, int first, int layoutIndex,
                                    LineReading& reading) const {
    const Layout& layout = kLayouts[layoutIndex];
    if (first + layout.edges > edges.size()) return false;
    Frame frame(layout, edges.pos.data() + first);
    const DigitTolerance& tolerance = options_.tolerance;
    if (!frame.fitted(tolerance.pair)) return false;
    char digits[kMaxCharacters];
    unsigned sets = 0;
    double spread = 0.0;
    if (!frame.readDigits(tolerance, digits, sets, spread)) return false;
    BCTypes type = BCT_NONE;
    if (!numberOf(layout, digits, sets, reading.text, type) || !(options_.formats & formatBit(type)))
        return false;

    // Quiet zones, and the add-on in the light after the symbol.
    const int last = first + layout.edges - 1;
    const double minQuiet =
        std::isfinite(options_.minQuietZone) ? std::max(0.0, double(options_.minQuietZone)) : 5.0;
    const float realBefore = kRealStepFraction * meanStep(edges, first, 4);
    const float realAfter = kRealStepFraction * meanStep(edges, last - 3, 4);
    const double quietBefore = edges.lightBefore(first, realBefore) / frame.module[0];
    const double quietAfter = edges.lightAfter(last, realAfter) / frame.lastModule;
    if (!(quietBefore >= minQuiet)) return false;
    AddOnRead addOn;
    if (options_.readAddOns)
        addOn = readAddOn(edges, last + 1, frame.lastModule, spread, std::min(minQuiet, kAddOnQuiet),
                          realAfter, tolerance);
    if (addOn.digits.empty() && !(quietAfter >= minQuiet)) return false;
    if (layout.type == BCT_UPCE && addOn.digits.empty() && !(quietAfter >= kUpceLightAfter)) return false;

    double moduleSum = 0.0;
    for (int i = 0; i < frame.characters; ++i) moduleSum += frame.module[i];
    reading.type = type;
    reading.addOn = addOn.digits;
    reading.start = float(frame.x[0]);
    reading.end = float(edges.pos[last]);
    reading.addOnEnd = addOn.digits.empty() ? 0.0f : float(addOn.end);
    reading.moduleWidth = float(moduleSum / frame.characters);
    reading.quietBefore = float(quietBefore);
    reading.quietAfter = float(quietAfter);
    return true;
}

void UpcEanLineReader::readDirection(const EdgeList& edges, bool reversed,
                                     std::vector<LineReading>& out) const {
    const bool ean13 = options_.formats & (formatBit(BCT_EAN13) | formatBit(BCT_UPCA));
    const bool wanted[] = {ean13, bool(options_.formats & formatBit(BCT_EAN8)),
                           bool(options_.formats & formatBit(BCT_UPCE))};
    LineReading reading;
    const int n = edges.size();
    for (int k = 0; k < n; ++k) {
        if (!edges.falling(k)) continue;
        for (int l = 0; l < 3; ++l) {
            if (!wanted[l] || !readSymbolAt(edges, k, l, reading)) continue;
            if (reversed) {
                const float length = float(edges.length);
                reading.start = length - reading.start;
                reading.end = length - reading.end;
                if (!reading.addOn.empty()) reading.addOnEnd = length - reading.addOnEnd;
            }
            reading.reversed = reversed;
            out.push_back(reading);
            k += kLayouts[l].edges - 1;
            break;
        }
    }
}

void UpcEanLineReader::read(const float* profile, std::size_t count, std::vector<LineReading>& out) {
    out.clear();
    finder_.find(profile, count, forward_);
    // Fewer edges than the shortest symbol has (UPC-E's guards and
    // characters) hold no symbol either way.
    if (forward_.size() < kMinSymbolEdges) return;
    readDirection(forward_, false, out);
    if (!options_.bothDirections) return;
    forward_.reverseInto(backward_);
    readDirection(backward_, true, out);
}

std::vector<LineReading> UpcEanLineReader::read(const float* profile, std::size_t count) {
    std::vector<LineReading> out;
    read(profile, count, out);
    return out;
}

std::vector<LineReading> readLine(const float* profile, std::size_t count, const LineReaderOptions& options) {
    UpcEanLineReader reader(options);
    return reader.read(profile, count);
}

} // namespace vexo::edge
