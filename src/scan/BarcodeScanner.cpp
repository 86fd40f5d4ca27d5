#include "scan/BarcodeScanner.h"

#include "api/DecodeWindow.h"
#include "api/VexoBarcodeDecoder.h"
#include "locate/BandCut.h"
#include "locate/BarRegionLocator.h"
#include "edge/UpcEanLineReader.h"
#include "scan/EdgeLineScan.h"
#include "scan/QuietZone.h"
#include "symbology/DecodeResult.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

namespace vexo {

namespace {

// A band runs past its region's ends by this share of the region's length
// and a little more, so that it takes in the quiet zones (a tenth of a
// symbol each) even where the locator fell short of the bars' ends.
constexpr float marginShare = 0.25f;
constexpr float marginCells = 1.5f;
// Once the bars' ends are measured, the band reaches this share of the
// symbol's length beyond each: the decoder resamples a band to a fixed
// width and expects the symbol over about five sixths of it.
constexpr float fittedMarginShare = 0.1f;
// Samples along a band: enough for a small symbol (the decoders want a few
// a module), few enough to keep a large one cheap.
constexpr float minBandSamples = 256.0f;
constexpr float maxBandSamples = 1024.0f;
// Rows of each band: the decoder averages the five about the centre row;
// the rows are as far apart as the samples along the band.
constexpr uint32_t bandRows = 9;
// Bands cross a region at its centre line and at these shares of its half
// height either way (glare, a crease, or the digits under a tilted symbol
// often leave only a part of the bars' height readable).
constexpr float bandSpread[] = {0.0f, -0.3f, 0.3f, -0.6f, 0.6f, -0.15f, 0.15f, -0.45f, 0.45f, -0.75f, 0.75f};
// Bands that must read a number: two, and three for the scan-line decoder
// trying every curvature, which takes the best of several warps at a lower
// threshold, so that over the many bands of a frame a wrong number is now
// and then likely enough (a photo's EAN-13 read with a wrong left half by
// two curved bands).
constexpr int lineSightings = 2;
constexpr int looseSightings = 3;
// Angles of the cylinders a curved pass unwraps its bands from: those the
// curved decoder tries.
constexpr float unwrapAngles[] = {55.0f, 72.0f, 90.0f};
// Unwrapped, only the first bands of a region's spread (its centre, and a
// third and two thirds of its half height either way): three decodes a band.
constexpr std::size_t unwrapSpreads = 5;
// The passes that try every curvature and the HMM decoder read the
// strongest regions only, the HMM pass on fewer bands.
constexpr std::size_t curvedRegions = 4;
constexpr std::size_t hmmRegions = 1;
constexpr float hmmBandSpread[] = {0.0f, -0.3f, 0.3f};
// Across the whole frame, where the locator found nothing that read, bands
// start at the centre row as the plain decode's does and spread out slowly:
// a symbol there may cover only a small part of the frame's height.
constexpr float frameBandSpread[] = {0.0f, -0.05f, 0.05f, -0.1f, 0.1f, -0.2f, 0.2f, -0.3f, 0.3f, -0.45f, 0.45f};
constexpr float frameHmmBandSpread[] = {0.0f, -0.05f, 0.05f};
// Levels of a band raised to these powers (after scaling to 0..1): blurred
// bars then print thinner and thicker by a good part of a module. Digits
// that a bar-width change turns into others must not decide a reading.
constexpr float barWidthGammas[] = {0.5f, 2.0f};

// The edge reader's lines through the whole frame: rows and columns this
// share of the frame's height (width) apart, from its centre out to this
// share of it either way.
constexpr float frameLineStep = 1.0f / 24.0f;
constexpr float frameLineReach = 0.42f;

constexpr bool isShort(int32_t bcType) { return bcType == BCT_EAN8 || bcType == BCT_UPCE; }

// The edge reader as a second opinion on a band a template decoder read: the
// band's own samples, quiet zones as short as the band keeps, and looser
// widths, as blur has already defeated the strict reader there.
edge::LineReaderOptions secondOpinionOptions()
{
    edge::LineReaderOptions o;
    o.minQuietZone = 2.0f;
    o.tolerance.pair = 0.45;
    o.readAddOns = false;
    return o;
}

// A region as the frame itself, read along its rows: the plain decode's band.
BarRegion wholeFrame(uint32_t width, uint32_t height)
{
    BarRegion r;
    r.cx = 0.5f * float(width);
    r.cy = 0.5f * float(height);
    r.halfLength = 0.5f * float(width);
    r.halfHeight = 0.5f * float(height);
    return r;
}

// The band across region `r`, read along `direction` (+1 or -1) times its
// axis, `margin` pixels beyond each end, its centre line `shift` pixels
// along the bars from the region's centre.
BandGeometry bandAcross(const BarRegion& r, float direction, float margin, float shift)
{
    BandGeometry g;
    g.ux = direction * r.ux;
    g.uy = direction * r.uy;
    const float length = 2.0f * (r.halfLength + margin);
    const float samples = std::clamp(std::round(length), minBandSamples, maxBandSamples);
    g.width = uint32_t(samples);
    g.step = length / samples;
    g.height = bandRows;
    g.rowStep = g.step;
    // Top-left corner: back from the centre line's middle by half the
    // length along u and half the height along v = (-uy, ux).
    const float height = float(bandRows) * g.rowStep;
    const float mx = r.cx - shift * r.uy, my = r.cy + shift * r.ux;
    g.ox = mx - 0.5f * length * g.ux + 0.5f * height * g.uy;
    g.oy = my - 0.5f * length * g.uy - 0.5f * height * g.ux;
    return g;
}

// The buffers of barsExtent, kept between frames.
struct ExtentScratch {
    std::vector<float> profile;
    std::vector<uint32_t> edges;
    std::vector<uint32_t> gaps;
};

// The bars' ends along a band cut wide about a region, in band columns:
// the strong edges of the band's mean profile that follow each other, from
// the one nearest the band's centre outwards, without a gap of more than
// six modules (the quiet zone beside a symbol is wider than any bar or
// space in it). False when the band holds too few edges.
bool barsExtent(const std::vector<unsigned char>& band, const BandGeometry& g, ExtentScratch& scratch, float& first,
                float& last)
{
    constexpr float edgeShare = 0.1f;
    constexpr float maxGapFactor = 6.0f;
    constexpr std::size_t minEdges = 12;
    const uint32_t w = g.width;
    std::vector<float>& profile = scratch.profile;
    std::vector<uint32_t>& edges = scratch.edges;
    profile.assign(w, 0.0f);
    for (uint32_t y = 0; y < g.height; ++y)
        for (uint32_t x = 0; x < w; ++x) profile[x] += float(band[std::size_t(y) * w + x]);
    float peak = 0.0f;
    for (uint32_t x = 1; x + 1 < w; ++x) peak = std::max(peak, std::fabs(profile[x + 1] - profile[x - 1]));
    edges.clear();
    if (!(peak > 0.0f)) return false;
    for (uint32_t x = 2; x + 2 < w; ++x) {
        const float d = std::fabs(profile[x + 1] - profile[x - 1]);
        if (d < edgeShare * peak) continue;
        if (d < std::fabs(profile[x] - profile[x - 2]) || d <= std::fabs(profile[x + 2] - profile[x])) continue;
        edges.push_back(x);
    }
    if (edges.size() < minEdges) return false;
    // About a module: the lower quartile of the gaps between neighbouring
    // edges (most bars and spaces are one or two modules wide). No bar or
    // space is wider than 4 modules; a quiet zone is at least 7.
    std::vector<uint32_t>& gaps = scratch.gaps;
    gaps.clear();
    for (std::size_t i = 1; i < edges.size(); ++i) gaps.push_back(edges[i] - edges[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 4, gaps.end());
    const float maxGap = maxGapFactor * float(gaps[gaps.size() / 4]);
    const float centre = 0.5f * float(w);
    std::size_t mid = 0;
    for (std::size_t i = 1; i < edges.size(); ++i)
        if (std::fabs(float(edges[i]) - centre) < std::fabs(float(edges[mid]) - centre)) mid = i;
    std::size_t lo = mid, hi = mid;
    while (lo > 0 && float(edges[lo] - edges[lo - 1]) <= maxGap) --lo;
    while (hi + 1 < edges.size() && float(edges[hi + 1] - edges[hi]) <= maxGap) ++hi;
    if (hi - lo + 1 < minEdges) return false;
    first = float(edges[lo]) + 0.5f;
    last = float(edges[hi]) + 0.5f;
    return true;
}

// The row the facade centres its band on.
constexpr int bandCentreRow = int(bandRows / 2);

unsigned char luminance(const KiroRGB& p)
{
    return static_cast<unsigned char>(std::lround(0.299f * p.r + 0.587f * p.g + 0.114f * p.b));
}

} // namespace

struct BarcodeScanner::State {
    State(DecodeAlgorithm algorithm, const char* templates, const char* blurModel, int profile)
        : facade(algorithm, templates, blurModel, profile), lineFacade(DECODE_SCANLINE, "", "", profile),
          blurAware(algorithm == DECODE_HYBRID || algorithm == DECODE_HMM)
    {
    }

    // What one pass over the regions decodes with: its facade and
    // curvature, where its bands cross a region and the whole frame, and
    // how many of the strongest regions it reads.
    struct Pass {
        VexoBarcodeDecoder* reader = nullptr;
        float curvature = 0.0f;
        const float* spreads = nullptr;
        std::size_t spreadCount = 0;
        const float* frameSpreads = nullptr;
        std::size_t frameSpreadCount = 0;
        std::size_t regions = 0;
    };

    // A number read on a band, and how many bands of the frame read it.
    struct Sighting {
        std::string number;
        BCTypes type = BCT_NONE;
        int count = 0;
        unsigned warps = 0; // the unwrapping angles (bits of unwrapAngles) that read it
    };

    void scanGray(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings);
    // The edge reader on the frame's rows and columns, centre first; true
    // once it read what the scan looks for.
    bool readFrameLines(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings);
    // The edge reader on lines across each located region at its angle.
    bool readRegionLines(const ScanSettings& settings);
    // Takes the edge reader's confirmed numbers as found barcodes (without
    // `all`, the first); true when there is one.
    bool recordLines(const ScanSettings& settings);
    // The plain decode of the frame's centre row with the scanner's
    // algorithm; true when the HMM decoder read it, which is then taken as
    // the facade would give it (its readings carry the checks of the hybrid
    // pipeline). A scan-line reading there is left to the bands, which cross
    // the same row.
    bool readPlain(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings, float curvature);
    // Reads the regions a pass takes, the frame's rows last; true once one
    // gave a barcode (with `all`, never: every region is read).
    bool readPass(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings, const Pass& pass);
    // Reads region `index` (the whole frame when `whole`) until its bands
    // confirm a reading; true when it gave a barcode.
    bool readBands(const KiroImageViewConst<unsigned char>& frame, std::size_t index, float margin,
                   const ScanSettings& settings, const Pass& pass, bool whole);
    // A region with the bars' ends measured, and the margin its bands take
    // beyond them: measured once a frame, on the first pass that reads it.
    struct Fit {
        BarRegion region;
        float margin = 0.0f;
        bool ready = false;
    };
    const Fit& fitOf(const KiroImageViewConst<unsigned char>& frame, std::size_t index, float margin);
    // Decodes the band in `band`, cut with `g` across region `r`; true once
    // its reading is confirmed.
    // With `warp`, the band was unwrapped from a cylinder, and counts as a
    // curved attempt.
    bool readBand(const BandGeometry& g, float curvature, const ScanSettings& settings, const BarRegion& r,
                  VexoBarcodeDecoder& reader, bool whole, const CylinderWarp* warp);
    // Whether a band of the frame read a short symbol other than `number`.
    bool rivalShortSighting(const std::string& number) const;
    // For a short symbol that the scan-line decoder alone read on a band
    // the edge reader could not read: whether the scanner's own facade
    // reads the band the same. The hybrid pipeline lets such a reading of a
    // blurred band stand only when the HMM decoder of its type agrees, as
    // blur makes the scan-line decoder read a short symbol in bars that hold
    // none, or take one short symbol for another.
    bool blurredShortHolds(const BandGeometry& g, float curvature, const ScanSettings& settings);
    // Whether the edge reader, with the quiet zones and tolerances of a
    // second opinion, reads the band's centre rows as the band's reading.
    bool edgesAgree(const BandGeometry& g);
    // Takes back the last band's sighting of `number`.
    void unconfirm(const std::string& number);
    // Counts a valid reading; true once `needed` bands read it.
    bool confirmed(const std::string& number, int needed, unsigned warp);
    // Whether the band's reading in `result` stays the same when its bars
    // print thicker or thinner: the band decoded again with its levels bent
    // either way, and with its dark bars grown and shrunk by half a sample,
    // gives no other valid number.
    bool holdsUnderBarWidthChange(const BandGeometry& g, float curvature, const ScanSettings& settings,
                                  VexoBarcodeDecoder& reader);
    void record(const DecodeResult& result, const BandGeometry& g, const BarRegion& r, bool whole,
                const CylinderWarp* warp = nullptr);

    VexoBarcodeDecoder facade;     // of the scanner's algorithm
    VexoBarcodeDecoder lineFacade; // the scan-line decoder alone, for the many bands of the flat and curved passes
    bool blurAware;                // the algorithm runs the HMM decoder on blurred bands
    BarRegionLocator locator;
    EdgeLineScan lines;
    edge::UpcEanLineReader secondOpinion{secondOpinionOptions()};
    std::vector<edge::LineReading> secondReadings;
    std::vector<float> profile;
    std::vector<unsigned char> gray;
    std::vector<unsigned char> band;
    ExtentScratch extent;
    std::vector<BarRegion> regions;
    std::vector<Fit> fits; // one per region
    std::vector<ScanBand> bands;
    std::vector<Sighting> sightings;
    std::vector<ScannedBarcode> found;
    DecodeResult result;
    DecodeResult check;
    bool distrusted = false; // the region's confirmed reading was refused
    unsigned warpIndex = 0;  // of the unwrapping angle of the band being read
    std::vector<unsigned char> bent;
};

void BarcodeScanner::State::scanGray(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings)
{
    found.clear();
    bands.clear();
    sightings.clear();
    regions.clear();
    if (!frameFits(frame.data, frame.width, frame.height, 0, 1) || frame.stride < frame.width) return;

    // The edge reader first: lines through the frame, then across the
    // regions the locator finds. The heavier decoders read only a frame
    // whose lines read nothing (a blurred, curved or damaged symbol).
    lines.reset(edge::GreyView(frame));
    if (readFrameLines(frame, settings) || recordLines(settings)) return;
    const std::vector<BarRegion>& located = locator.locate(frame);
    regions.assign(located.begin(), located.end());
    if (readRegionLines(settings) || recordLines(settings)) return;
    regions.push_back(wholeFrame(frame.width, frame.height));
    fits.assign(regions.size(), Fit{});
    const float flat = settings.curvature > 0.0f ? settings.curvature : 0.0f;
    // The scan-line decoder on every region, flat; then the plain decode
    // with the scanner's algorithm (on a blurred frame its HMM decoder reads
    // the centre row); then every curvature on the strongest regions; then,
    // for a blurred frame, the HMM decoder on the strongest ones, as it
    // costs some milliseconds a band. Each pass ends with the frame's own
    // rows, as the plain decode reads them.
    const Pass flatLines{&lineFacade, flat, bandSpread, std::size(bandSpread), frameBandSpread,
                         std::size(frameBandSpread), BarRegionLocator::maxRegions};
    const Pass curvedLines{&lineFacade, -1.0f, bandSpread, std::size(bandSpread), frameBandSpread,
                           std::size(frameBandSpread), curvedRegions};
    const Pass blurred{&facade, flat, hmmBandSpread, std::size(hmmBandSpread), frameHmmBandSpread,
                       std::size(frameHmmBandSpread), hmmRegions};
    if (readPass(frame, settings, flatLines) || !found.empty()) return;
    if (readPlain(frame, settings, flat)) return;
    if (settings.curvature < 0.0f && (readPass(frame, settings, curvedLines) || !found.empty())) return;
    if (!blurAware) return;
    // The HMM pass confirms its readings among themselves: the hybrid
    // pipeline's scan-line attempt and the first passes' decoder see a band
    // differently, and two weak readings of the two agreed on a wrong number
    // on a photo.
    sightings.clear();
    readPass(frame, settings, blurred);
}

bool BarcodeScanner::State::readFrameLines(const KiroImageViewConst<unsigned char>& frame,
                                           const ScanSettings& settings)
{
    const int w = int(frame.width), h = int(frame.height);
    const int rowStep = std::max(2, int(std::lround(frameLineStep * float(h))));
    const int columnStep = std::max(2, int(std::lround(frameLineStep * float(w))));
    const int rowReach = int(frameLineReach * float(h)), columnReach = int(frameLineReach * float(w));
    for (int k = 0;; ++k) {
        const int rowOffset = (k + 1) / 2 * rowStep * (k % 2 ? 1 : -1);
        const int columnOffset = (k + 1) / 2 * columnStep * (k % 2 ? 1 : -1);
        const bool rows = std::abs(rowOffset) <= rowReach, columns = std::abs(columnOffset) <= columnReach;
        if (!rows && !columns) return false;
        if (rows) lines.readRow(h / 2 + rowOffset);
        if (columns) lines.readColumn(w / 2 + columnOffset);
        // Done once a number is confirmed; for every barcode of the frame,
        // once no number waits for a second line.
        if (k == 0 || lines.confirmed().empty()) continue;
        if (!settings.all || !lines.pending()) return recordLines(settings);
    }
}

bool BarcodeScanner::State::readRegionLines(const ScanSettings& settings)
{
    const float cellMargin = marginCells * locator.cellSize();
    for (const BarRegion& r : regions) {
        if (lines.covers(r.cx, r.cy)) continue;
        // Past the region's ends by as much as its bands reach, so that the
        // lines take in the quiet zones.
        const float reach = r.halfLength + marginShare * 2.0f * r.halfLength + cellMargin;
        for (float spread : bandSpread) {
            const float shift = spread * r.halfHeight;
            const float mx = r.cx - shift * r.uy, my = r.cy + shift * r.ux;
            lines.readSegment({mx - reach * r.ux, my - reach * r.uy}, {mx + reach * r.ux, my + reach * r.uy});
        }
        if (!settings.all && !lines.confirmed().empty()) return recordLines(settings);
    }
    return false;
}

bool BarcodeScanner::State::recordLines(const ScanSettings& settings)
{
    for (EdgeLineScan::Reading r : lines.confirmed()) {
        if (!settings.all && !found.empty()) break;
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const ScannedBarcode& b) { return b.number == r.number; });
        if (known) continue;
        lines.fitHeight(r);
        ScannedBarcode b;
        b.type = r.type;
        b.number = r.number;
        b.confidence = 1.0f;
        b.corners = r.corners;
        found.push_back(b);
        ScanBand tried;
        tried.from = {0.5f * (r.corners[0].x + r.corners[1].x), 0.5f * (r.corners[0].y + r.corners[1].y)};
        tried.to = {0.5f * (r.corners[2].x + r.corners[3].x), 0.5f * (r.corners[2].y + r.corners[3].y)};
        tried.read = true;
        bands.push_back(tried);
    }
    return !found.empty();
}

bool BarcodeScanner::State::readPass(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings,
                                     const Pass& pass)
{
    const float cellMargin = marginCells * locator.cellSize();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const bool whole = i + 1 == regions.size();
        if (!whole && i >= pass.regions) continue;
        const float margin = whole ? 0.0f : marginShare * 2.0f * regions[i].halfLength + cellMargin;
        if (readBands(frame, i, margin, settings, pass, whole) && !settings.all) return true;
    }
    return false;
}

bool BarcodeScanner::State::readPlain(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings,
                                      float curvature)
{
    if (!blurAware) return false;
    // The facade takes a mutable view but writes no pixel of the frame.
    KiroImageView<unsigned char> view(frame.width, frame.height, frame.stride, const_cast<unsigned char*>(frame.data));
    facade.decode(&view, 0, result, settings.expected, 0, curvature, false);
    // The band as a geometry along the frame's rows about its centre row.
    BandGeometry g;
    g.width = frame.width;
    g.height = bandRows;
    g.oy = 0.5f * float(frame.height) - 0.5f * float(bandRows);
    ScanBand tried;
    tried.from = {0.0f, 0.5f * float(frame.height)};
    tried.to = {float(frame.width), 0.5f * float(frame.height)};
    tried.read = result.valid && result.usedWholeImageWidth;
    bands.push_back(tried);
    if (!tried.read) return false;
    // A reading of the HMM decoder alone read numbers in pages of text and
    // in printed bars without a symbol (2 in 300 of each kind of frame): the
    // band a sixteenth of the frame's height above or below must give it too.
    const short apart = short(std::max(1u, frame.height / 16));
    bool again = false;
    for (short offset : {apart, short(-apart)}) {
        facade.decode(&view, 0, check, settings.expected, offset, curvature, false);
        again = again || (check.valid && check.usedWholeImageWidth && check.barcode == result.barcode);
    }
    if (!again) return false;
    record(result, g, wholeFrame(frame.width, frame.height), true);
    return true;
}

const BarcodeScanner::State::Fit& BarcodeScanner::State::fitOf(const KiroImageViewConst<unsigned char>& frame,
                                                               std::size_t index, float margin)
{
    Fit& fit = fits[index];
    if (fit.ready) return fit;
    // The region's extent is a cell or so off the bars' ends; a first band
    // finds them, so that the bands decoded hold the symbol and its quiet
    // zones at the share of their width the decoder expects.
    const BarRegion& r = regions[index];
    fit.region = r;
    fit.margin = margin;
    fit.ready = true;
    const BandGeometry wide = bandAcross(r, 1.0f, margin, 0.0f);
    cutBand(frame, wide, band);
    float first = 0.0f, last = 0.0f;
    if (barsExtent(band, wide, extent, first, last)) {
        const float shift = 0.5f * (first + last) * wide.step - (r.halfLength + margin);
        fit.region.cx += shift * r.ux;
        fit.region.cy += shift * r.uy;
        fit.region.halfLength = 0.5f * (last - first) * wide.step;
        fit.margin = fittedMarginShare * 2.0f * fit.region.halfLength;
    }
    return fit;
}

bool BarcodeScanner::State::readBands(const KiroImageViewConst<unsigned char>& frame, std::size_t index,
                                      float margin, const ScanSettings& settings, const Pass& pass, bool whole)
{
    const BarRegion& r = regions[index];
    const float curvature = pass.curvature;
    distrusted = false;
    const float* spreads = whole ? pass.frameSpreads : pass.spreads;
    const std::size_t spreadCount = whole ? pass.frameSpreadCount : pass.spreadCount;
    const Fit& fit = fitOf(frame, index, margin);
    const BarRegion& fitted = fit.region;
    margin = fit.margin;
    for (float direction : {1.0f, -1.0f}) {
        for (std::size_t k = 0; k < spreadCount; ++k) {
            const BandGeometry g = bandAcross(fitted, direction, margin, spreads[k] * r.halfHeight);
            cutBand(frame, g, band);
            if (readBand(g, curvature, settings, fitted, *pass.reader, whole, nullptr)) return true;
            if (distrusted) return false;
            if (curvature >= 0.0f || whole || k >= unwrapSpreads) continue;
            // The curved decoder takes EAN-13 and UPC-A only: the band is
            // also unwrapped from cylinders of the same angles and decoded
            // flat, which reads every type.
            for (std::size_t a = 0; a < std::size(unwrapAngles); ++a) {
                const CylinderWarp warp = cylinderWarp(g.width, fitted.halfLength / g.step, unwrapAngles[a]);
                warpIndex = unsigned(a);
                cutBand(frame, g, warp, band);
                if (readBand(g, 0.0f, settings, fitted, *pass.reader, whole, &warp)) return true;
                if (distrusted) return false;
            }
        }
    }
    return false;
}

bool BarcodeScanner::State::readBand(const BandGeometry& g, float curvature, const ScanSettings& settings,
                                     const BarRegion& r, VexoBarcodeDecoder& reader, bool whole,
                                     const CylinderWarp* warp)
{
    KiroImageView<unsigned char> view(g.width, g.height, g.width, band.data());
    reader.decode(&view, 0, result, settings.expected, 0, curvature, false);
    ScanBand tried;
    const float row = float(bandCentreRow) + 0.5f;
    g.toFrame(0.0f, row, tried.from.x, tried.from.y);
    g.toFrame(float(g.width), row, tried.to.x, tried.to.y);
    if (result.valid) {
        const float left = result.leftPos * float(g.width), right = result.rightPos * float(g.width);
        tried.read = !result.hasBounds ||
                     quietBeside(KiroImageViewConst<unsigned char>(view), left, right, bandCentreRow, result.bcType,
                                 result.curvatureAngle);
    }
    bands.push_back(tried);
    const bool loose = curvature < 0.0f || warp != nullptr;
    const unsigned warpBit = warp ? 1u << warpIndex : 0u;
    if (!tried.read || !confirmed(result.barcode, loose ? looseSightings : lineSightings, warpBit)) return false;
    // A short symbol's few digits are easily made up from a blurred or
    // glared band: one that another band of the frame read as another short
    // number is not trusted, and ends the region (its quiet zones are
    // checked above).
    if (isShort(result.bcType) && rivalShortSighting(result.barcode)) {
        distrusted = true;
        return false;
    }
    if (&reader == &lineFacade && !edgesAgree(g) && !blurredShortHolds(g, curvature, settings)) {
        distrusted = true;
        return false;
    }
    // The checks that cost decodes run once a number is confirmed. A band
    // whose reading fails the bar-width check does not count; a short
    // symbol the hybrid pipeline reads otherwise ends the region, whose
    // other bands would read the same.
    if (!result.usedWholeImageWidth && !holdsUnderBarWidthChange(g, curvature, settings, reader)) {
        unconfirm(result.barcode);
        bands.back().read = false;
        return false;
    }
    const bool known = std::any_of(found.begin(), found.end(),
                                   [&](const ScannedBarcode& b) { return b.number == result.barcode; });
    if (!known) record(result, g, r, whole, warp);
    return true;
}

bool BarcodeScanner::State::blurredShortHolds(const BandGeometry& g, float curvature, const ScanSettings& settings)
{
    if (!blurAware || !isShort(result.bcType)) return true;
    KiroImageView<unsigned char> view(g.width, g.height, g.width, band.data());
    facade.decode(&view, 0, check, settings.expected, 0, curvature, false);
    return check.valid && check.barcode == result.barcode;
}

bool BarcodeScanner::State::edgesAgree(const BandGeometry& g)
{
    if (!isShort(result.bcType)) return true;
    // The five rows about the centre row, as the decoders average them.
    profile.assign(g.width, 0.0f);
    for (uint32_t y = bandCentreRow - 2; y <= uint32_t(bandCentreRow + 2); ++y)
        for (uint32_t x = 0; x < g.width; ++x) profile[x] += 0.2f * float(band[std::size_t(y) * g.width + x]);
    secondOpinion.read(profile.data(), profile.size(), secondReadings);
    return std::any_of(secondReadings.begin(), secondReadings.end(),
                       [&](const edge::LineReading& r) { return r.text == result.barcode; });
}

bool BarcodeScanner::State::rivalShortSighting(const std::string& number) const
{
    return std::any_of(sightings.begin(), sightings.end(),
                       [&](const Sighting& s) { return isShort(s.type) && s.number != number; });
}

void BarcodeScanner::State::unconfirm(const std::string& number)
{
    for (Sighting& s : sightings)
        if (s.number == number) --s.count;
}

bool BarcodeScanner::State::confirmed(const std::string& number, int needed, unsigned warp)
{
    for (Sighting& s : sightings) {
        if (s.number != number) continue;
        s.warps |= warp;
        // A reading of an unwrapped band needs two of the angles to have
        // read the number: a real cylinder's label reads under neighbouring
        // angles, a number that only one warp makes up does not.
        const bool warpsAgree = warp == 0 || (s.warps & (s.warps - 1)) != 0;
        return ++s.count >= needed && warpsAgree;
    }
    sightings.push_back(Sighting{number, BCTypes(result.bcType), 1, warp});
    return false;
}

bool BarcodeScanner::State::holdsUnderBarWidthChange(const BandGeometry& g, float curvature,
                                                     const ScanSettings& settings, VexoBarcodeDecoder& reader)
{
    const auto [lo, hi] = std::minmax_element(band.begin(), band.end());
    const float base = float(*lo), range = std::max(1.0f, float(*hi) - float(*lo));
    bent.resize(band.size());
    for (int variant = 0; variant < 4; ++variant) {
        if (variant < 2) {
            // Levels bent: blurred bars print thinner or thicker.
            const float gamma = barWidthGammas[variant];
            for (std::size_t i = 0; i < band.size(); ++i) {
                const float level = std::pow((float(band[i]) - base) / range, gamma);
                bent[i] = static_cast<unsigned char>(std::lround(base + level * range));
            }
        } else {
            // Sharp bars grown or shrunk by half a sample on each side.
            const bool grow = variant == 2;
            for (uint32_t y = 0; y < g.height; ++y) {
                const unsigned char* row = band.data() + std::size_t(y) * g.width;
                unsigned char* out = bent.data() + std::size_t(y) * g.width;
                for (uint32_t x = 0; x < g.width; ++x) {
                    const int left = (row[x] + row[x ? x - 1 : x] + 1) / 2;
                    const int right = (row[x] + row[x + 1 < g.width ? x + 1 : x] + 1) / 2;
                    out[x] = static_cast<unsigned char>(grow ? std::min({int(row[x]), left, right})
                                                             : std::max({int(row[x]), left, right}));
                }
            }
        }
        KiroImageView<unsigned char> view(g.width, g.height, g.width, bent.data());
        reader.decode(&view, 0, check, settings.expected, 0, curvature, false);
        if (check.valid && check.barcode != result.barcode) return false;
    }
    return true;
}

void BarcodeScanner::State::record(const DecodeResult& reading, const BandGeometry& g, const BarRegion& r,
                                   bool whole, const CylinderWarp* warp)
{
    ScannedBarcode b;
    b.type = BCTypes(reading.bcType);
    b.number = reading.barcode;
    b.confidence = reading.probability;
    b.blurred = reading.usedWholeImageWidth;
    // Ends along the band where the decoder measured them (the HMM decoder
    // gives its limits without `hasBounds`), else the region's; the bars'
    // height is the region's.
    float left = reading.leftPos * float(g.width), right = reading.rightPos * float(g.width);
    if (!(right > left) || !std::isfinite(left) || !std::isfinite(right)) {
        const float margin = 0.5f * (float(g.width) * g.step - 2.0f * r.halfLength) / g.step;
        left = margin;
        right = float(g.width) - margin;
    }
    if (warp) {
        left = warp->at(left);
        right = warp->at(right);
    }
    // The ends on the band's centre line, moved onto the region's centre
    // line; the bars reach the region's half height either way of it.
    const float row = float(bandCentreRow) + 0.5f;
    float ends[2][2];
    g.toFrame(left, row, ends[0][0], ends[0][1]);
    g.toFrame(right, row, ends[1][0], ends[1][1]);
    const float vx = -g.uy, vy = g.ux; // points to the band's last row
    // Read across the whole frame, the bars' height is that of the located
    // region the reading lies in, if any, else the band's.
    BarRegion box = r;
    if (whole) {
        box.halfHeight = 0.5f * float(g.height) * g.rowStep;
        box.cx = 0.5f * (ends[0][0] + ends[1][0]);
        box.cy = 0.5f * (ends[0][1] + ends[1][1]);
        for (std::size_t i = 0; i + 1 < regions.size(); ++i) {
            const BarRegion& q = regions[i];
            const float dx = box.cx - q.cx, dy = box.cy - q.cy;
            if (std::fabs(dx * q.ux + dy * q.uy) > q.halfLength || std::fabs(-dx * q.uy + dy * q.ux) > q.halfHeight)
                continue;
            box.cx = q.cx;
            box.cy = q.cy;
            box.halfHeight = q.halfHeight;
            break;
        }
    }
    for (auto& e : ends) {
        const float off = (e[0] - box.cx) * vx + (e[1] - box.cy) * vy;
        e[0] -= off * vx;
        e[1] -= off * vy;
    }
    const float h = box.halfHeight;
    b.corners[0] = {ends[0][0] - h * vx, ends[0][1] - h * vy};
    b.corners[1] = {ends[0][0] + h * vx, ends[0][1] + h * vy};
    b.corners[2] = {ends[1][0] + h * vx, ends[1][1] + h * vy};
    b.corners[3] = {ends[1][0] - h * vx, ends[1][1] - h * vy};
    found.push_back(b);
}

BarcodeScanner::BarcodeScanner(DecodeAlgorithm algorithm, const char* templateModelPath, const char* blurModelPath,
                               int deviceProfile)
    : state(std::make_unique<State>(algorithm, templateModelPath, blurModelPath, deviceProfile))
{
}

BarcodeScanner::BarcodeScanner(BarcodeScanner&&) noexcept = default;
BarcodeScanner& BarcodeScanner::operator=(BarcodeScanner&&) noexcept = default;
BarcodeScanner::~BarcodeScanner() = default;

namespace {
// What a moved-from scanner reports.
const std::vector<ScannedBarcode> noBarcodes;
const std::vector<BarRegion> noRegions;
const std::vector<ScanBand> noBands;
} // namespace

const std::vector<ScannedBarcode>& BarcodeScanner::scan(const KiroImageViewConst<unsigned char>& frame,
                                                        const ScanSettings& settings)
{
    if (!state) return noBarcodes;
    try {
        state->scanGray(frame, settings);
    } catch (const std::exception&) {
        // Out of memory for this frame's buffers: nothing found.
        state->found.clear();
    }
    return state->found;
}

const std::vector<ScannedBarcode>& BarcodeScanner::scan(const KiroImageViewConst<KiroRGB>& frame,
                                                        const ScanSettings& settings)
{
    if (!state) return noBarcodes;
    try {
        state->found.clear();
        if (!frameFits(frame.data, frame.width, frame.height, 0, 3) || frame.stride < frame.width)
            return state->found;
        state->gray.resize(std::size_t(frame.width) * frame.height);
        for (uint32_t y = 0; y < frame.height; ++y) {
            const KiroRGB* row = frame.data + std::size_t(y) * frame.stride;
            unsigned char* out = state->gray.data() + std::size_t(y) * frame.width;
            for (uint32_t x = 0; x < frame.width; ++x) out[x] = luminance(row[x]);
        }
        state->scanGray(KiroImageViewConst<unsigned char>(frame.width, frame.height, frame.width, state->gray.data()),
                        settings);
    } catch (const std::exception&) {
        state->found.clear();
    }
    return state->found;
}

bool BarcodeScanner::modelsLoaded() const { return !state || state->facade.modelsLoaded(); }

const std::vector<BarRegion>& BarcodeScanner::regions() const { return state ? state->regions : noRegions; }
const std::vector<ScanBand>& BarcodeScanner::bands() const { return state ? state->bands : noBands; }

} // namespace vexo
