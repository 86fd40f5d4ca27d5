#include "vexo/Reader.h"

#include "api/VexoBarcodeDecoder.h"
#include "edge/LineProfile.h"
#include "scan/BarcodeScanner.h"
#include "scan/EdgeLineScan.h"
#include "scan/Luminance.h"
#include "scan/SecondBand.h"
#include "scan/UprightFrame.h"
#include "scan/WholeSymbolCheck.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vexo {

namespace {

constexpr const char* templatesName = "symbol_templates.bin";
constexpr const char* blurModelName = "blur_model.bin";
// Camera profiles that the decoders define.
constexpr int profileCount = 6;

DecodeAlgorithm algorithmOf(Algorithm algorithm) {
    switch (algorithm) {
    case Algorithm::ScanLine:
        return DECODE_SCANLINE;
    case Algorithm::HMM:
        return DECODE_HMM;
    case Algorithm::Hybrid:
        break;
    }
    return DECODE_HYBRID;
}

// Format and BCTypes count the four types in the same order.
BCTypes bcTypeOf(Format format) { return static_cast<BCTypes>(int(format)); }
Format formatOf(int32_t bcType) { return static_cast<Format>(bcType); }

bool isReadableFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0 || ec)
        return false;
    return std::ifstream(path, std::ios::binary).good();
}

void check(const ReaderOptions& o) {
    if (o.deviceProfile < 0 || o.deviceProfile >= profileCount)
        throw Error("vexo::Reader: device profile " + std::to_string(o.deviceProfile) + " (0 to " +
                    std::to_string(profileCount - 1) + ")");
    if (!std::isfinite(o.curvature) || o.curvature > 180.0f)
        throw Error("vexo::Reader: curvature " + std::to_string(o.curvature) + " (at most 180 degrees)");
    for (Format f : o.formats)
        if (int(f) < 0 || int(f) > int(Format::UPCE)) throw Error("vexo::Reader: an unknown format");
}

bool wanted(const ReaderOptions& o, int32_t bcType) {
    if (bcType < BCT_EAN13 || bcType > BCT_UPCE) return false;
    if (o.formats.empty()) return true;
    for (Format f : o.formats)
        if (bcTypeOf(f) == bcType) return true;
    return false;
}

Point midpoint(const ScanPoint& a, const ScanPoint& b) { return {0.5f * (a.x + b.x), 0.5f * (a.y + b.y)}; }

// The part of the line from `a` to `b` inside a width x height frame. The
// centre line of a symbol's box is moved along the bars by their slant, and
// where the frame cuts the bars it can reach past the frame's edge; the
// reading lies where the frame shows the bars. A line that misses the frame
// (which no reading gives) has its ends held to the frame.
void clipToFrame(Point& a, Point& b, float width, float height) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t0 = 0.0, t1 = 1.0;
    if (edge::clipSegment(a.x, a.y, dx, dy, width, height, t0, t1)) {
        const Point from = a;
        if (t0 > 0.0) a = {float(from.x + t0 * dx), float(from.y + t0 * dy)};
        if (t1 < 1.0) b = {float(from.x + t1 * dx), float(from.y + t1 * dy)};
    }
    // Rounding can leave an end a hair outside.
    for (Point* c : {&a, &b}) {
        c->x = std::min(std::max(c->x, 0.0f), width);
        c->y = std::min(std::max(c->y, 0.0f), height);
    }
}

// The type the decoders try first: the first one asked for.
BCTypes expectedType(const ReaderOptions& o) { return o.formats.empty() ? BCT_NONE : bcTypeOf(o.formats.front()); }

// A valid reading, without its position yet.
Barcode validBarcode(int32_t bcType, std::string text, float confidence, bool blurred) {
    Barcode b;
    b.format = formatOf(bcType);
    b.text = std::move(text);
    b.valid = true;
    b.confidence = confidence;
    b.blurred = blurred;
    return b;
}

} // namespace

std::string defaultModelsDir() {
    const std::string installed = VEXO_INSTALLED_MODELS_DIR;
    if (isReadableFile(installed + "/" + templatesName)) return installed;
    return VEXO_SOURCE_MODELS_DIR;
}

struct Reader::State {
    ReaderOptions options;
    std::unique_ptr<VexoBarcodeDecoder> facade; // plain mode
    std::unique_ptr<BarcodeScanner> scanner;    // scan mode
    EdgeLineScan lines;                         // plain mode, before the facade's band
    std::vector<KiroRGB> rgb;                   // a colour frame that is not packed RGB, converted
    std::vector<unsigned char> strip;           // the luminance of a colour frame's rows about its centre
    DecodeResult result;
    DecodeResult second; // the band beside the plain band, for an HMM reading
    WholeSymbolCheck wholeSymbol;
    WholeSymbolCheck sharpSymbol{sharpBandOptions()};
    WholeSymbolCheck candidates{candidateOptions()};
    std::vector<unsigned char> hmmRows; // a colour frame's rows the HMM decoder read, as grey
    // Plain mode: a turned frame as it stands upright.
    std::vector<unsigned char> uprightGrey;
    std::vector<KiroRGB> uprightColour;
    std::vector<Barcode> found;

    explicit State(const ReaderOptions& o) : options(o) {}
    void build();
    void readPlain(const KiroImageViewConst<unsigned char>* grey, const KiroImageViewConst<KiroRGB>* colour,
                   int width, int height);
    // The edge reader on the rows about the plain band's centre row (of a
    // colour frame, their luminance); true when two of them read a number
    // of a wanted format.
    bool readPlainRows(const KiroImageViewConst<unsigned char>* grey, const KiroImageViewConst<KiroRGB>* colour,
                       int row);
    // The grey rows the HMM decoder reads from `first` on (of a colour
    // frame, their luminance), with their stride; null where they leave the
    // frame.
    const unsigned char* greyRows(const KiroImageViewConst<unsigned char>* grey,
                                  const KiroImageViewConst<KiroRGB>* colour, int first, std::size_t& stride);
    // Whether the HMM decoder's candidates of the last decode at `rowOffset`
    // give a number that fits its rows and those of a band beside them;
    // `result` then takes it.
    bool readCandidates(const KiroImageViewConst<unsigned char>* grey, const KiroImageViewConst<KiroRGB>* colour,
                        int height, int rowOffset);
    // Whether the reading in `result` fits the rows the HMM decoder reads
    // from `first` on as a whole symbol, by `check`.
    bool rowsFit(WholeSymbolCheck& check, const KiroImageViewConst<unsigned char>* grey,
                 const KiroImageViewConst<KiroRGB>* colour, int first);
    void readScan(const KiroImageViewConst<unsigned char>* grey, const KiroImageViewConst<KiroRGB>* colour,
                  int rotation);
    // Plain mode on the frame turned `rotation` degrees to stand upright, the
    // readings' points carried back into the frame.
    void readPlainTurned(const KiroImageViewConst<unsigned char>* grey, const KiroImageViewConst<KiroRGB>* colour,
                         int rotation);
    KiroImageViewConst<KiroRGB> colourOf(const ImageView& frame);
};

void Reader::State::build() {
    check(options);
    const DecodeAlgorithm algorithm = algorithmOf(options.algorithm);
    std::string templates, blurModel;
    if (algorithm != DECODE_SCANLINE) {
        const std::string dir = defaultModelsDir();
        templates = options.templateModelPath.empty() ? dir + "/" + templatesName : options.templateModelPath;
        blurModel = options.blurModelPath.empty() ? dir + "/" + blurModelName : options.blurModelPath;
        for (const std::string* path : {&templates, &blurModel})
            if (!isReadableFile(*path)) throw Error("vexo::Reader: cannot read the model file " + *path);
    }
    if (options.mode == Mode::Plain)
        facade = std::make_unique<VexoBarcodeDecoder>(algorithm, templates.c_str(), blurModel.c_str(),
                                                      options.deviceProfile);
    else
        scanner = std::make_unique<BarcodeScanner>(algorithm, templates.c_str(), blurModel.c_str(),
                                                   options.deviceProfile);
    const bool loaded = facade ? facade->modelsLoaded() : scanner->modelsLoaded();
    if (!loaded)
        throw Error("vexo::Reader: the model files " + templates + " and " + blurModel +
                    " could not be read whole (damaged, or not model files)");
}

KiroImageViewConst<KiroRGB> Reader::State::colourOf(const ImageView& frame) {
    const uint32_t w = uint32_t(frame.width()), h = uint32_t(frame.height());
    if (frame.format() == PixelFormat::RGB && frame.rowStride() % 3 == 0)
        return {w, h, uint32_t(frame.rowStride() / 3), reinterpret_cast<const KiroRGB*>(frame.data())};
    rgb.resize(std::size_t(w) * h);
    const bool bgra = frame.format() == PixelFormat::BGRA;
    const int step = bytesPerPixel(frame.format());
    for (uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* p = frame.row(int(y));
        KiroRGB* out = &rgb[std::size_t(y) * w];
        for (uint32_t x = 0; x < w; ++x, p += step)
            out[x] = bgra ? KiroRGB{p[2], p[1], p[0]} : KiroRGB{p[0], p[1], p[2]};
    }
    return {w, h, w, rgb.data()};
}

void Reader::State::readPlain(const KiroImageViewConst<unsigned char>* grey,
                              const KiroImageViewConst<KiroRGB>* colour, int width, int height) {
    const BCTypes expected = expectedType(options);
    const short rowOffset = short(std::max(-32768, std::min(32767, options.rowOffset)));
    if (readPlainRows(grey, colour, height / 2 + rowOffset)) return;
    // The facade takes mutable views but writes no pixel of the frame.
    const auto decodeAt = [&](short offset, DecodeResult& into) {
        if (grey) {
            KiroImageView<unsigned char> view(grey->width, grey->height, grey->stride,
                                              const_cast<unsigned char*>(grey->data));
            facade->decode(&view, 0, into, expected, offset, options.curvature, false);
        } else {
            KiroImageView<KiroRGB> view(colour->width, colour->height, colour->stride,
                                        const_cast<KiroRGB*>(colour->data));
            facade->decode(&view, 0, into, expected, offset, options.curvature, false);
        }
    };
    decodeAt(rowOffset, result);
    const bool fromCandidates = !result.valid && readCandidates(grey, colour, height, rowOffset);
    if (!result.valid || !wanted(options, result.bcType)) return;
    if (result.usedWholeImageWidth && !fromCandidates &&
        (!secondBandAgrees(decodeAt, result, rowOffset, height, second) ||
         !rowsFit(wholeSymbol, grey, colour, hmmFirstRow(height, rowOffset))))
        return;
    // A scan-line reading must fit the band's centre rows as a whole too: a
    // blurred symbol of large modules can read two digits wrong.
    if (!result.usedWholeImageWidth && result.hasBounds &&
        !rowsFit(sharpSymbol, grey, colour, hmmFirstRow(height, rowOffset)))
        return;
    Barcode b = validBarcode(result.bcType, result.barcode, result.probability, result.usedWholeImageWidth);
    if (result.hasBounds) {
        const float row = float(height / 2 + rowOffset) + 0.5f;
        b.start = {result.leftPos * float(width), row};
        b.end = {result.rightPos * float(width), row};
    }
    found.push_back(std::move(b));
}

const unsigned char* Reader::State::greyRows(const KiroImageViewConst<unsigned char>* grey,
                                             const KiroImageViewConst<KiroRGB>* colour, int first,
                                             std::size_t& stride) {
    const int height = int(grey ? grey->height : colour->height);
    if (first < 0 || first + hmmSignalRows > height) return nullptr;
    if (grey) {
        stride = grey->stride;
        return grey->data + std::size_t(first) * grey->stride;
    }
    const uint32_t w = colour->width;
    hmmRows.resize(std::size_t(w) * hmmSignalRows);
    for (int r = 0; r < hmmSignalRows; ++r) {
        const KiroRGB* p = colour->data + std::size_t(first + r) * colour->stride;
        for (uint32_t x = 0; x < w; ++x) hmmRows[std::size_t(r) * w + x] = luminance(p[x]);
    }
    stride = w;
    return hmmRows.data();
}

bool Reader::State::rowsFit(WholeSymbolCheck& check, const KiroImageViewConst<unsigned char>* grey,
                            const KiroImageViewConst<KiroRGB>* colour, int first) {
    std::size_t stride = 0;
    const unsigned char* rows = greyRows(grey, colour, first, stride);
    const uint32_t width = grey ? grey->width : colour->width;
    return rows && check.fits(rows, stride, width, result);
}

bool Reader::State::readCandidates(const KiroImageViewConst<unsigned char>* grey,
                                   const KiroImageViewConst<KiroRGB>* colour, int height, int rowOffset) {
    std::size_t stride = 0;
    const unsigned char* rows = greyRows(grey, colour, hmmFirstRow(height, rowOffset), stride);
    const uint32_t width = grey ? grey->width : colour->width;
    if (!rows || !candidates.readCandidates(facade->hmmCandidates(), rows, stride, width, result)) return false;
    const BesideRows beside = besideRows(height, rowOffset);
    for (int first : {beside.below, beside.above})
        if (first >= 0 && rowsFit(wholeSymbol, grey, colour, first)) return true;
    return false;
}

bool Reader::State::readPlainRows(const KiroImageViewConst<unsigned char>* grey,
                                  const KiroImageViewConst<KiroRGB>* colour, int row) {
    // Rows a few pixels apart within the facade's band about the row, and
    // the rows beside them that each line averages.
    constexpr int rowOffsets[] = {0, 2, -2, 4, -4};
    constexpr int reach = 5;
    const int height = int(grey ? grey->height : colour->height);
    if (row < 0 || row >= height) return false;
    int top = 0;
    if (grey) {
        lines.reset(edge::GreyView(*grey));
    } else {
        top = std::max(0, row - reach);
        const int bottom = std::min(height, row + reach + 1);
        const uint32_t w = colour->width;
        strip.resize(std::size_t(w) * std::size_t(bottom - top));
        for (int y = top; y < bottom; ++y) {
            const KiroRGB* p = colour->data + std::size_t(y) * colour->stride;
            unsigned char* out = strip.data() + std::size_t(y - top) * w;
            for (uint32_t x = 0; x < w; ++x)
                out[x] = luminance(p[x]);
        }
        lines.reset(edge::GreyView(strip.data(), int(w), bottom - top, std::ptrdiff_t(w)));
    }
    // Rows in turn until two agree on a number.
    for (std::size_t i = 0; i < std::size(rowOffsets) && lines.confirmed().empty(); ++i)
        lines.readRow(row - top + rowOffsets[i]);
    for (const EdgeLineScan::Reading& r : lines.confirmed()) {
        if (!wanted(options, r.type)) continue;
        Barcode b = validBarcode(r.type, r.number, 1.0f, false);
        b.addOn = r.addOn;
        b.start = midpoint(r.corners[0], r.corners[1]);
        b.end = midpoint(r.corners[2], r.corners[3]);
        b.start.y += float(top);
        b.end.y += float(top);
        clipToFrame(b.start, b.end, float(grey ? grey->width : colour->width), float(height));
        found.push_back(std::move(b));
        return true;
    }
    return false;
}

void Reader::State::readPlainTurned(const KiroImageViewConst<unsigned char>* grey,
                                    const KiroImageViewConst<KiroRGB>* colour, int rotation) {
    const uint32_t w = grey ? grey->width : colour->width, h = grey ? grey->height : colour->height;
    if (grey) {
        const KiroImageViewConst<unsigned char> upright = turnUpright(*grey, rotation, uprightGrey);
        readPlain(&upright, nullptr, int(upright.width), int(upright.height));
    } else {
        const KiroImageViewConst<KiroRGB> upright = turnUpright(*colour, rotation, uprightColour);
        readPlain(nullptr, &upright, int(upright.width), int(upright.height));
    }
    // A reading whose extent was not measured keeps its zero line.
    for (Barcode& b : found) {
        if (b.start.x == b.end.x && b.start.y == b.end.y) continue;
        fromUpright(b.start.x, b.start.y, w, h, rotation, b.start.x, b.start.y);
        fromUpright(b.end.x, b.end.y, w, h, rotation, b.end.x, b.end.y);
    }
}

void Reader::State::readScan(const KiroImageViewConst<unsigned char>* grey,
                             const KiroImageViewConst<KiroRGB>* colour, int rotation) {
    ScanSettings settings;
    settings.rotation = rotation;
    settings.expected = expectedType(options);
    settings.curvature = options.curvature;
    settings.all = true;
    const std::vector<ScannedBarcode>& scanned = grey ? scanner->scan(*grey, settings) : scanner->scan(*colour, settings);
    const float width = float(grey ? grey->width : colour->width), height = float(grey ? grey->height : colour->height);
    for (const ScannedBarcode& s : scanned) {
        if (!wanted(options, s.type)) continue;
        Barcode b = validBarcode(s.type, s.number, s.confidence, s.blurred);
        b.addOn = s.addOn;
        b.hasCorners = true;
        for (std::size_t i = 0; i < 4; ++i) b.corners[i] = {s.corners[i].x, s.corners[i].y};
        b.start = midpoint(s.corners[0], s.corners[1]);
        b.end = midpoint(s.corners[2], s.corners[3]);
        clipToFrame(b.start, b.end, width, height);
        found.push_back(std::move(b));
    }
}

Reader::Reader(const ReaderOptions& options) : state(std::make_unique<State>(options)) { state->build(); }
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

const ReaderOptions& Reader::options() const {
    static const ReaderOptions none;
    return state ? state->options : none;
}

std::vector<Barcode> Reader::read(const ImageView& frame) { return read(frame, 0); }

std::vector<Barcode> Reader::read(const ImageView& frame, int rotationDegrees) {
    if (!isQuarterTurn(rotationDegrees))
        throw std::invalid_argument("vexo::Reader: a rotation of " + std::to_string(rotationDegrees) +
                                    " degrees (0, 90, 180 or 270)");
    if (!state) return {};
    State& s = *state;
    s.found.clear();
    const uint32_t w = uint32_t(frame.width()), h = uint32_t(frame.height());
    KiroImageViewConst<unsigned char> grey;
    KiroImageViewConst<KiroRGB> colour;
    const bool isGrey = frame.format() == PixelFormat::Grey;
    if (isGrey)
        grey = KiroImageViewConst<unsigned char>(w, h, uint32_t(frame.rowStride()), frame.data());
    else
        colour = s.colourOf(frame);
    if (s.facade && rotationDegrees != 0)
        s.readPlainTurned(isGrey ? &grey : nullptr, isGrey ? nullptr : &colour, rotationDegrees);
    else if (s.facade)
        s.readPlain(isGrey ? &grey : nullptr, isGrey ? nullptr : &colour, frame.width(), frame.height());
    else
        s.readScan(isGrey ? &grey : nullptr, isGrey ? nullptr : &colour, rotationDegrees);
    return s.found;
}

} // namespace vexo
