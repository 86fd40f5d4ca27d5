#include "scan/BarcodeScanner.h"

#include "api/DecodeWindow.h"
#include "api/VexoBarcodeDecoder.h"
#include "locate/BandCut.h"
#include "locate/BarRegionLocator.h"
#include "scan/BandLayout.h"
#include "scan/BandSightings.h"
#include "scan/EdgeLineScan.h"
#include "scan/Luminance.h"
#include "scan/QuietZone.h"
#include "scan/ReadingBox.h"
#include "scan/ReadingChecks.h"
#include "scan/SecondBand.h"
#include "scan/UprightFrame.h"
#include "scan/WholeSymbolCheck.h"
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
// The edge reader's lines through the whole frame: rows and columns this
// share of the frame's height (width) apart, from its centre out to this
// share of it either way.
constexpr float frameLineStep = 1.0f / 24.0f;
constexpr float frameLineReach = 0.42f;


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
    // readPlain of the frame as it stands upright (settings.rotation).
    bool readPlainUpright(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings,
                          float curvature);
    // The facade's band along the frame's rows about its centre row.
    static BandGeometry plainBand(const KiroImageViewConst<unsigned char>& frame);
    // The plain decode of the band `rowOffset` rows from the centre row; true
    // when it gave a barcode: an HMM reading that the band beside reads too,
    // or one of the HMM decoder's candidates (or a number near them) that
    // fits its rows and those of the band beside. `barsSeen` tells whether
    // the HMM decoder found a symbol's bars to read there.
    bool readPlainAt(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings, float curvature,
                     int rowOffset, bool& barsSeen);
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
    void record(const DecodeResult& reading, const BandGeometry& g, const BarRegion& r, bool whole,
                const CylinderWarp* warp = nullptr);

    VexoBarcodeDecoder facade;     // of the scanner's algorithm
    VexoBarcodeDecoder lineFacade; // the scan-line decoder alone, for the many bands of the flat and curved passes
    bool blurAware;                // the algorithm runs the HMM decoder on blurred bands
    // The stages and their state: the locator, the edge reader's lines,
    // the bands' sightings and the checks of a confirmed band.
    BarRegionLocator locator;
    EdgeLineScan lines;
    BandSightings sightings;
    ReadingChecks checks;
    WholeSymbolCheck wholeSymbol;
    WholeSymbolCheck sharpSymbol{sharpBandOptions()};
    WholeSymbolCheck candidates{candidateOptions()};

    std::vector<unsigned char> gray; // a colour frame's luminance
    std::vector<unsigned char> band; // the band being read
    std::vector<unsigned char> uprightPixels; // the frame turned upright
    std::vector<BarRegion> uprightLocated;    // the located regions in it
    ExtentScratch extent;
    std::vector<BarRegion> located; // the locator's regions...
    std::vector<BarRegion> regions; // ...and the whole frame after them
    std::vector<Fit> fits;          // one per region
    std::vector<ScanBand> bands;
    std::vector<ScannedBarcode> found;
    DecodeResult result;
    DecodeResult check;
    bool distrusted = false; // the region's confirmed reading was refused
    unsigned warpIndex = 0;  // of the unwrapping angle of the band being read
};

void BarcodeScanner::State::scanGray(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings)
{
    found.clear();
    bands.clear();
    sightings.clear();
    located.clear();
    regions.clear();
    if (!frameFits(frame.data, frame.width, frame.height, 0, 1) || frame.stride < frame.width) return;

    // The edge reader first: lines through the frame, then across the
    // regions the locator finds. The heavier decoders read only a frame
    // whose lines read nothing (a blurred, curved or damaged symbol).
    lines.reset(edge::GreyView(frame));
    if (readFrameLines(frame, settings) || recordLines(settings)) return;
    const std::vector<BarRegion>& fromLocator = locator.locate(frame);
    located.assign(fromLocator.begin(), fromLocator.end());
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
    if (readPlainUpright(frame, settings, flat)) return;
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
        // A number one kind of line read waits for a second line of that
        // kind: the other kind crosses the symbol at a steep angle.
        const int pendingKind = lines.pendingKind();
        if (rows && pendingKind != EdgeLineScan::columnLines) lines.readRow(h / 2 + rowOffset);
        if (columns && pendingKind != EdgeLineScan::rowLines) lines.readColumn(w / 2 + columnOffset);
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
        b.addOn = r.addOn;
        b.fromEdges = true;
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

bool BarcodeScanner::State::readPlainUpright(const KiroImageViewConst<unsigned char>& frame,
                                             const ScanSettings& settings, float curvature)
{
    const int rotation = isQuarterTurn(settings.rotation) ? settings.rotation : 0;
    if (rotation == 0 || !blurAware) return readPlain(frame, settings, curvature);
    // The plain decode of the turned frame, with the located regions turned
    // too (a reading's box takes the height of the region it lies in); what
    // it finds is carried back into the frame.
    const KiroImageViewConst<unsigned char> upright = turnUpright(frame, rotation, uprightPixels);
    const std::size_t foundBefore = found.size(), bandsBefore = bands.size();
    uprightLocated.clear();
    for (const BarRegion& r : located) uprightLocated.push_back(toUpright(r, frame.width, frame.height, rotation));
    std::swap(located, uprightLocated);
    const bool read = readPlain(upright, settings, curvature);
    std::swap(located, uprightLocated);
    const auto back = [&](ScanPoint& p) { fromUpright(p.x, p.y, frame.width, frame.height, rotation, p.x, p.y); };
    for (std::size_t i = foundBefore; i < found.size(); ++i)
        for (ScanPoint& p : found[i].corners) back(p);
    for (std::size_t i = bandsBefore; i < bands.size(); ++i) back(bands[i].from), back(bands[i].to);
    return read;
}

bool BarcodeScanner::State::readPlain(const KiroImageViewConst<unsigned char>& frame, const ScanSettings& settings,
                                      float curvature)
{
    if (!blurAware) return false;
    bool barsSeen = false;
    if (readPlainAt(frame, settings, curvature, 0, barsSeen)) return true;
    // Where the HMM decoder saw a symbol's bars about the centre row but read
    // none, bands above and below it: glare, a crease or the digits often
    // spoil the middle of a blurred symbol.
    if (!barsSeen) return false;
    const int step = int(frame.height) / 8;
    for (int offset : {step, -step, 2 * step, -2 * step}) {
        bool unused = false;
        if (step > 0 && readPlainAt(frame, settings, curvature, offset, unused)) return true;
    }
    return false;
}

bool BarcodeScanner::State::readPlainAt(const KiroImageViewConst<unsigned char>& frame,
                                        const ScanSettings& settings, float curvature, int rowOffset,
                                        bool& barsSeen)
{
    // The facade takes a mutable view but writes no pixel of the frame.
    KiroImageView<unsigned char> view(frame.width, frame.height, frame.stride, const_cast<unsigned char*>(frame.data));
    const int h = int(frame.height), first = hmmFirstRow(h, rowOffset);
    if (first < 0 || first + hmmSignalRows > h) return false;
    facade.decode(&view, 0, result, settings.expected, short(rowOffset), curvature, false);
    barsSeen = !facade.hmmCandidates().empty();
    BandGeometry g = plainBand(frame);
    g.oy += float(rowOffset);
    ScanBand tried;
    tried.from = {0.0f, 0.5f * float(h) + float(rowOffset)};
    tried.to = {float(frame.width), tried.from.y};
    const unsigned char* rows = frame.data + std::size_t(first) * frame.stride;
    if (!result.valid) {
        // One of the HMM decoder's candidates, or a number near them, that
        // fits these rows and those of a band beside them.
        tried.read = candidates.readCandidates(facade.hmmCandidates(), rows, frame.stride, frame.width, result) &&
                     wholeSymbol.fitsBeside(frame.data, frame.stride, frame.width, h, rowOffset, result);
        bands.push_back(tried);
        if (tried.read) record(result, g, wholeFrame(frame.width, frame.height), true);
        return tried.read;
    }
    // The region passes read the scan-line decoder's numbers, but for a short
    // symbol that neither the edge reader nor the region band's hybrid
    // decode confirmed: here the band beside and the fit of the whole symbol
    // confirm it.
    const bool shortLine = !result.usedWholeImageWidth && result.hasBounds && isShort(BCTypes(result.bcType));
    tried.read = result.usedWholeImageWidth || shortLine;
    bands.push_back(tried);
    if (!tried.read) return false;
    // The band beside must read the number too, and it must fit these rows
    // as a whole.
    const auto decodeAt = [&](short offset, DecodeResult& into) {
        facade.decode(&view, 0, into, settings.expected, offset, curvature, false);
    };
    if (!secondBandAgrees(decodeAt, result, rowOffset, h, check)) return false;
    WholeSymbolCheck& symbol = shortLine ? sharpSymbol : wholeSymbol;
    if (!symbol.fits(rows, frame.stride, frame.width, result)) return false;
    record(result, g, wholeFrame(frame.width, frame.height), true);
    return true;
}

BandGeometry BarcodeScanner::State::plainBand(const KiroImageViewConst<unsigned char>& frame)
{
    BandGeometry g;
    g.width = frame.width;
    g.height = bandRows;
    g.oy = 0.5f * float(frame.height) - 0.5f * float(bandRows);
    return g;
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
    // Where the HMM decoder took none of the numbers its beliefs gave, one
    // of them (or a number a digit or two away) may fit the band as a whole.
    const unsigned char* hmmRows = band.data() + std::size_t(hmmFirstRow(int(g.height), 0)) * g.width;
    const bool fromCandidates = !result.valid && &reader == &facade &&
                                candidates.readCandidates(facade.hmmCandidates(), hmmRows, g.width, g.width, result);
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
    // An HMM reading counts only when the number fits the band as a whole.
    if (tried.read && result.usedWholeImageWidth && !fromCandidates)
        tried.read = wholeSymbol.fits(hmmRows, g.width, g.width, result);
    bands.push_back(tried);
    const bool loose = curvature < 0.0f || warp != nullptr;
    const unsigned warpBit = warp ? 1u << warpIndex : 0u;
    const BCTypes type = BCTypes(result.bcType);
    if (!tried.read || !sightings.confirm(result.barcode, type, loose ? looseSightings : lineSightings, warpBit))
        return false;
    // A short symbol's few digits are easily made up from a blurred or
    // glared band: one that another band of the frame read as another short
    // number is not trusted, and ends the region (its quiet zones are
    // checked above). One that only the scan-line decoder read needs a
    // second opinion: the edge reader's, or else the hybrid pipeline's.
    if (isShort(type) && sightings.rivalShort(result.barcode)) {
        distrusted = true;
        return false;
    }
    // A scan-line reading must also fit the band's centre rows as a whole,
    // better than every number a digit or two away: in printed bars without
    // a symbol short readings fit poorly, or a rival as well, and a blurred
    // symbol of large modules can read two digits wrong on two bands. A
    // short symbol's misfit ends the region, a long one's only the band.
    if (!result.usedWholeImageWidth && result.hasBounds && !sharpSymbol.fits(hmmRows, g.width, g.width, result)) {
        distrusted = isShort(type);
        return false;
    }
    if (isShort(type) && &reader == &lineFacade && !checks.edgesAgree(band, g, result.barcode) &&
        (!blurAware || !checks.facadeAgrees(band, g, curvature, settings.expected, facade, result.barcode))) {
        distrusted = true;
        return false;
    }
    // The checks that cost decodes run once a number is confirmed. A band
    // whose reading fails the bar-width check does not count.
    if (!result.usedWholeImageWidth &&
        !checks.holdsUnderBarWidthChange(band, g, curvature, settings.expected, reader, result.barcode)) {
        sightings.unconfirm(result.barcode);
        bands.back().read = false;
        return false;
    }
    const bool known = std::any_of(found.begin(), found.end(),
                                   [&](const ScannedBarcode& b) { return b.number == result.barcode; });
    if (!known) record(result, g, r, whole, warp);
    return true;
}

void BarcodeScanner::State::record(const DecodeResult& reading, const BandGeometry& g, const BarRegion& r,
                                   bool whole, const CylinderWarp* warp)
{
    found.push_back(readingBox(reading, g, r, whole, warp, located));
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
