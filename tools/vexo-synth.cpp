// vexo-synth: renders barcode frames whose reading and degradation are known.
//
//   one frame: vexo-synth --type ean13 --digits 400638133393 --out frame.png [settings]
//   a batch:   vexo-synth --out-dir DIR --count N --seed S [--types ean13,upca,ean8,upce]
//                         [--blur LO:HI] [--span LO:HI] ... [settings]
//
//   no barcode: vexo-synth --no-barcode KIND (--out frame.png | --out-dir DIR --count N) [settings]
//
//   a video:   vexo-synth --type ean13 --digits 400638133393 --video clip.y4m [--frames N] [--fps F]
//                         [--offset-x LO:HI] [--rotate LO:HI] ... [settings]
//
// A batch writes DIR/NNNN.png, DIR/NNNN.txt (the expected reading) and
// DIR/index.tsv (one row per frame: file, reading, type, digits, noise seed
// and every rendering setting, under the names of the options, so that any
// row can be rendered again in one-frame mode; then where the symbol lies:
// the corners of the bars' outer box in the frame, top-left, top-right,
// bottom-right and bottom-left of the upright symbol; last the scene,
// "symbol" or the kind of a frame without a barcode). In a batch every
// numeric setting may be a range LO:HI, drawn uniformly per frame, the
// digits are random, and --add-on may list choices drawn per frame, with '?'
// for random digits (",??,?????": none, an EAN-2 or an EAN-5).
//
// --no-barcode renders scenes without a barcode (synth/ClutterRenderer.h):
// text, texture, stripes, random-bars, or in a batch mixed (one of the four
// drawn per frame). Their expected reading is empty: an empty line in
// NNNN.txt and on the output of one frame, empty reading and digits and the
// type "none" in index.tsv, where the symbol's columns are empty too. A row
// renders again with --no-barcode SCENE and its settings.
//
// --video writes N frames of one symbol as a YUV4MPEG2 file, as Chromium's
// fake camera reads it (tools/synth/Y4mWriter.h), and prints the reading. A
// setting given as a range LO:HI moves linearly from LO in the first frame
// to HI in the last. Frame k has the noise seed S + k, so that its noise is
// its own and frame 0 is the frame that --out writes with the LO values and
// seed S.
//
// Bad arguments print a message and exit with status 2; a file that cannot
// be written exits with status 1.

#include "synth/ClutterRenderer.h"
#include "synth/FrameRenderer.h"
#include "synth/Random.h"
#include "synth/Symbol.h"
#include "synth/Y4mWriter.h"

#include "stb_image_write.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int usageError = 2;
constexpr int ioError = 1;
constexpr int maxCount = 1000000;
constexpr int maxFrames = 10000;
constexpr int maxFps = 240;

struct UsageError {
    std::string message;
};

std::string formatNumber(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest form that reads back exactly
    return std::string(buf, r.ptr);
}

double parseNumber(const std::string& text, const std::string& option) {
    double v = 0.0;
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        throw UsageError{"--" + option + ": '" + text + "' is not a number"};
    return v;
}

// A value or a range LO:HI, drawn uniformly.
struct Range {
    double lo = 0.0;
    double hi = 0.0;

    bool single() const { return lo == hi; }
    double draw(synth::Random& random) const { return single() ? lo : random.uniform(lo, hi); }
    // The value `t` of the way from LO (0) to HI (1).
    double at(double t) const { return single() ? lo : (1.0 - t) * lo + t * hi; }
};

Range parseRange(const std::string& text, const std::string& option) {
    auto colon = text.find(':');
    if (colon == std::string::npos) {
        double v = parseNumber(text, option);
        return {v, v};
    }
    Range r{parseNumber(text.substr(0, colon), option), parseNumber(text.substr(colon + 1), option)};
    if (r.lo > r.hi) throw UsageError{"--" + option + ": range '" + text + "' has LO above HI"};
    return r;
}

// A grey level "V" or a colour "R,G,B", 0 to 255.
synth::Rgb parseLevel(const std::string& text, const std::string& option) {
    std::vector<double> v;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) v.push_back(parseNumber(part, option));
    if (v.size() == 1) return {v[0], v[0], v[0]};
    if (v.size() == 3 && text.back() != ',') return {v[0], v[1], v[2]};
    throw UsageError{"--" + option + ": '" + text + "' is neither a level V nor R,G,B"};
}

std::string formatLevel(const synth::Rgb& c) {
    if (c.r == c.g && c.g == c.b) return formatNumber(c.r);
    return formatNumber(c.r) + "," + formatNumber(c.g) + "," + formatNumber(c.b);
}

void parseSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    if (x != std::string::npos) {
        const char* begin = text.data();
        const char* mid = begin + x;
        const char* end = begin + text.size();
        auto rw = std::from_chars(begin, mid, width);
        auto rh = std::from_chars(mid + 1, end, height);
        if (x > 0 && rw.ec == std::errc() && rw.ptr == mid && rh.ec == std::errc() && rh.ptr == end) return;
    }
    throw UsageError{"--size: '" + text + "' is not WIDTHxHEIGHT"};
}

// The command line as given, before parsing its values.
struct Arguments {
    std::string type, digits, out;
    std::string outDir, types = "ean13,upca,ean8,upce";
    int count = 0;
    uint64_t seed = 1;
    std::string size;
    bool colour = false, rotate180 = false;
    // Default to those of synth::RenderSettings (set in main).
    std::string span, modulePx, offsetX, offsetY, barHeight, blur, inkSpread, noise, gradientX, gradientY,
        tilt, curve, defocus, perspective, labelMargin, addOnGap, glare, glareX, glareWidth, rotate;
    std::string dark, light, background;
    std::string addOn;
    std::string noBarcode;
    std::string video;
    int frames = 60, fps = 30;
    // Whether --types, and --frames or --fps, were given.
    bool typesGiven = false, videoTimingGiven = false;
};

// The add-on choices of --add-on: comma-separated, each empty (no add-on) or
// 2 or 5 characters, digits or '?' for a digit drawn per frame.
std::vector<std::string> parseAddOns(const std::string& text) {
    std::vector<std::string> choices;
    size_t begin = 0;
    while (true) {
        size_t comma = text.find(',', begin);
        std::string choice =
            text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        bool ok = choice.empty() || choice.size() == 2 || choice.size() == 5;
        for (char c : choice) ok = ok && ((c >= '0' && c <= '9') || c == '?');
        if (!ok)
            throw UsageError{"--add-on: '" + choice +
                             "' is not empty nor 2 or 5 digits (or '?' for a random one)"};
        choices.push_back(choice);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return choices;
}

// The add-on of a choice with each '?' replaced by `digit()`.
template <class Digit>
std::string fillAddOn(std::string choice, Digit digit) {
    for (char& c : choice)
        if (c == '?') c = static_cast<char>('0' + digit());
    return choice;
}

// The rendering settings, each numeric one a range.
struct SettingRanges {
    int width = 0, height = 0;
    bool colour = false, rotate180 = false;
    Range span, modulePx, offsetX, offsetY, barHeight, blur, inkSpread, noise, gradientX, gradientY, tilt,
        curve, defocus, perspective, labelMargin, addOnGap, glare, glareX, glareWidth, rotation;
    synth::Rgb dark, light, background;
    std::vector<std::string> addOns = {""};

    std::vector<std::pair<const char*, const Range*>> ranges() const {
        return {{"span", &span},
                {"module-px", &modulePx},
                {"offset-x", &offsetX},
                {"offset-y", &offsetY},
                {"bar-height", &barHeight},
                {"blur", &blur},
                {"ink-spread", &inkSpread},
                {"noise", &noise},
                {"gradient-x", &gradientX},
                {"gradient-y", &gradientY},
                {"tilt", &tilt},
                {"curve", &curve},
                {"defocus", &defocus},
                {"perspective", &perspective},
                {"label-margin", &labelMargin},
                {"add-on-gap", &addOnGap},
                {"glare", &glare},
                {"glare-x", &glareX},
                {"glare-width", &glareWidth},
                {"rotate", &rotation}};
    }

    // The settings with every range resolved by `pick` and the add-on by
    // `pickAddOn`.
    template <class Pick, class PickAddOn>
    synth::RenderSettings resolve(Pick pick, PickAddOn pickAddOn) const {
        synth::RenderSettings s;
        s.width = width;
        s.height = height;
        s.colour = colour;
        s.rotate180 = rotate180;
        s.span = pick(span);
        s.moduleWidth = pick(modulePx);
        s.offsetX = pick(offsetX);
        s.offsetY = pick(offsetY);
        s.barHeight = pick(barHeight);
        s.blur = pick(blur);
        s.inkSpread = pick(inkSpread);
        s.noise = pick(noise);
        s.gradientX = pick(gradientX);
        s.gradientY = pick(gradientY);
        s.tilt = pick(tilt);
        s.curvature = pick(curve);
        s.dark = dark;
        s.light = light;
        s.background = background;
        // The photo-like effects come after the others, so that batches that
        // leave them at their defaults draw as before.
        s.defocus = pick(defocus);
        s.perspective = pick(perspective);
        s.labelMargin = pick(labelMargin);
        s.addOnGap = pick(addOnGap);
        s.glare = pick(glare);
        s.glareX = pick(glareX);
        s.glareWidth = pick(glareWidth);
        s.addOn = pickAddOn();
        // Drawn last, so that batches without a rotation draw as before.
        s.rotation = pick(rotation);
        return s;
    }

    // Drawn in a fixed order, so that a seed gives the same settings; a
    // single value or add-on draws nothing.
    synth::RenderSettings draw(synth::Random& random) const {
        return resolve([&random](const Range& r) { return r.draw(random); },
                       [&] {
                           const std::string& choice =
                               addOns.size() == 1 ? addOns[0]
                                                  : addOns[random.below(static_cast<int>(addOns.size()))];
                           return fillAddOn(choice, [&random] { return random.below(10); });
                       });
    }
    // Every value `t` of the way from its LO (0) to its HI (1), with the first
    // add-on choice ('?' = 0).
    synth::RenderSettings at(double t) const {
        return resolve([t](const Range& r) { return r.at(t); },
                       [this] { return fillAddOn(addOns[0], [] { return 0; }); });
    }
    synth::RenderSettings lowest() const { return at(0.0); }
    synth::RenderSettings highest() const { return at(1.0); }
};

SettingRanges parseSettings(const Arguments& a) {
    SettingRanges r;
    parseSize(a.size, r.width, r.height);
    r.colour = a.colour;
    r.rotate180 = a.rotate180;
    r.span = parseRange(a.span, "span");
    r.modulePx = parseRange(a.modulePx, "module-px");
    r.offsetX = parseRange(a.offsetX, "offset-x");
    r.offsetY = parseRange(a.offsetY, "offset-y");
    r.barHeight = parseRange(a.barHeight, "bar-height");
    r.blur = parseRange(a.blur, "blur");
    r.inkSpread = parseRange(a.inkSpread, "ink-spread");
    r.noise = parseRange(a.noise, "noise");
    r.gradientX = parseRange(a.gradientX, "gradient-x");
    r.gradientY = parseRange(a.gradientY, "gradient-y");
    r.tilt = parseRange(a.tilt, "tilt");
    r.curve = parseRange(a.curve, "curve");
    r.defocus = parseRange(a.defocus, "defocus");
    r.perspective = parseRange(a.perspective, "perspective");
    r.labelMargin = parseRange(a.labelMargin, "label-margin");
    r.addOnGap = parseRange(a.addOnGap, "add-on-gap");
    r.glare = parseRange(a.glare, "glare");
    r.glareX = parseRange(a.glareX, "glare-x");
    r.glareWidth = parseRange(a.glareWidth, "glare-width");
    r.rotation = parseRange(a.rotate, "rotate");
    r.addOns = parseAddOns(a.addOn);
    r.dark = parseLevel(a.dark, "dark");
    r.light = parseLevel(a.light, "light");
    r.background = parseLevel(a.background, "background");
    // Both ends of every range must be renderable (the settings are checked
    // one by one, so that is enough).
    for (const synth::RenderSettings& s : {r.lowest(), r.highest()}) {
        std::string problem = synth::checkSettings(s);
        if (!problem.empty()) throw UsageError{problem};
    }
    return r;
}

std::vector<synth::SymbolType> parseTypes(const std::string& text) {
    std::vector<synth::SymbolType> types;
    std::stringstream in(text);
    for (std::string name; std::getline(in, name, ',');) {
        auto t = synth::parseSymbolType(name);
        if (!t) throw UsageError{"--types: unknown type '" + name + "' (ean13, upca, ean8, upce)"};
        types.push_back(*t);
    }
    if (types.empty()) throw UsageError{"--types: no type given"};
    return types;
}

bool writePng(const std::string& path, const synth::Frame& f) {
    return stbi_write_png(path.c_str(), f.width, f.height, f.channels, f.pixels.data(),
                          f.width * f.channels) != 0;
}

// Random digits for a symbol of `type`, without the check digit.
const char* indexHeader =
    "file\treading\ttype\tdigits\tseed\tsize\tcolour\tspan\tmodule-px\toffset-x\toffset-y\t"
    "bar-height\tdark\tlight\tbackground\tblur\tink-spread\tnoise\tgradient-x\tgradient-y\t"
    "tilt\tcurve\trotate180\tsymbol-left\tsymbol-right\tmodule-width-px\tblur-sigma-px\t"
    "defocus\tperspective\tlabel-margin\tadd-on\tadd-on-gap\tglare\tglare-x\tglare-width\t"
    "add-on-left\tadd-on-right\trotate\tcorner-tl-x\tcorner-tl-y\tcorner-tr-x\tcorner-tr-y\t"
    "corner-br-x\tcorner-br-y\tcorner-bl-x\tcorner-bl-y\tscene\n";

// What a frame shows: a symbol, or a scene without a barcode (no symbol).
struct Content {
    const synth::Symbol* symbol = nullptr;
    const char* scene = "symbol";
};

std::string indexRow(const std::string& file, const Content& content, uint64_t seed,
                     const synth::RenderSettings& s, const synth::Frame& f) {
    const synth::Symbol* symbol = content.symbol;
    // The symbol's place in the frame; empty cells without one.
    auto where = [symbol](double v) { return symbol ? formatNumber(v) : std::string(); };
    std::string row = file + '\t' + (symbol ? symbol->reading : "") + '\t' +
                      (symbol ? synth::symbolTypeName(symbol->type) : "none") + '\t' +
                      (symbol ? symbol->digits : "") + '\t' + std::to_string(seed) + '\t' +
                      std::to_string(s.width) + 'x' + std::to_string(s.height) + '\t' +
                      (s.colour ? "1" : "0");
    for (double v : {s.span, s.moduleWidth, s.offsetX, s.offsetY, s.barHeight}) row += '\t' + formatNumber(v);
    for (const synth::Rgb& c : {s.dark, s.light, s.background}) row += '\t' + formatLevel(c);
    for (double v : {s.blur, s.inkSpread, s.noise, s.gradientX, s.gradientY, s.tilt, s.curvature})
        row += '\t' + formatNumber(v);
    row += s.rotate180 ? "\t1" : "\t0";
    for (double v : {f.symbolLeft, f.symbolRight}) row += '\t' + where(v);
    for (double v : {f.moduleWidth, f.blurSigma}) row += '\t' + formatNumber(v);
    for (double v : {s.defocus, s.perspective, s.labelMargin}) row += '\t' + formatNumber(v);
    row += '\t' + s.addOn;
    for (double v : {s.addOnGap, s.glare, s.glareX, s.glareWidth}) row += '\t' + formatNumber(v);
    for (double v : {f.addOnLeft, f.addOnRight}) row += '\t' + where(v);
    row += '\t' + formatNumber(s.rotation);
    for (const synth::Point& p : f.corners) row += '\t' + where(p.x) + '\t' + where(p.y);
    return row + '\t' + content.scene + '\n';
}

// The kinds that --no-barcode draws from: one, or all four for "mixed".
std::vector<synth::Clutter> parseNoBarcode(const std::string& text) {
    if (text == "mixed") return {synth::clutterKinds.begin(), synth::clutterKinds.end()};
    auto kind = synth::parseClutter(text);
    if (!kind)
        throw UsageError{"--no-barcode: unknown kind '" + text +
                         "' (text, texture, stripes, random-bars, mixed)"};
    return {*kind};
}

bool writeReading(const std::string& path, const std::string& reading) {
    std::ofstream txt(path);
    txt << reading << "\n";
    return static_cast<bool>(txt);
}

// One frame without a barcode; it prints its reading, an empty line.
int runOneScene(const Arguments& a, const SettingRanges& ranges) {
    if (!a.type.empty() || !a.digits.empty())
        throw UsageError{"--no-barcode draws no symbol: drop --type, --digits"};
    const std::vector<synth::Clutter> kinds = parseNoBarcode(a.noBarcode);
    if (kinds.size() != 1) throw UsageError{"--no-barcode: one frame takes a single kind, not mixed"};
    std::string error;
    auto frame = synth::renderClutter(kinds[0], ranges.lowest(), a.seed, &error);
    if (!frame) throw UsageError{error};
    if (!writePng(a.out, *frame)) {
        std::cerr << "vexo-synth: cannot write " << a.out << "\n";
        return ioError;
    }
    std::cout << "\n";
    return 0;
}

// One add-on of digits (or none), as one frame and a video take.
void checkSingleAddOn(const SettingRanges& ranges, const char* what) {
    if (ranges.addOns.size() != 1 || ranges.addOns[0].find('?') != std::string::npos)
        throw UsageError{std::string("--add-on: ") + what + " takes a single add-on of digits"};
}

// The symbol of --type and --digits.
synth::Symbol symbolOf(const Arguments& a) {
    auto type = synth::parseSymbolType(a.type);
    if (!type) throw UsageError{"--type: unknown type '" + a.type + "' (ean13, upca, ean8, upce)"};
    std::string error;
    auto symbol = synth::makeSymbol(*type, a.digits, &error);
    if (!symbol) throw UsageError{"--digits: " + error};
    return *symbol;
}

int runOne(const Arguments& a, const SettingRanges& ranges) {
    if (a.out.empty()) throw UsageError{"one frame needs --out (or give --out-dir for a batch)"};
    if (a.count != 0) throw UsageError{"--count needs --out-dir"};
    for (auto& [name, range] : ranges.ranges())
        if (!range->single()) throw UsageError{std::string("--") + name + ": one frame takes a single value"};
    checkSingleAddOn(ranges, "one frame");
    if (!a.noBarcode.empty()) return runOneScene(a, ranges);
    if (a.type.empty() || a.digits.empty())
        throw UsageError{"one frame needs --type, --digits and --out (or --no-barcode KIND and --out)"};
    const synth::Symbol symbol = symbolOf(a);

    const synth::RenderSettings settings = ranges.lowest();
    std::string error;
    auto frame = synth::renderFrame(symbol, settings, a.seed, &error);
    if (!frame) throw UsageError{error};
    if (!writePng(a.out, *frame)) {
        std::cerr << "vexo-synth: cannot write " << a.out << "\n";
        return ioError;
    }
    std::cout << symbol.reading << "\n";
    return 0;
}

// One symbol's frames as a video; every range moves from LO in the first
// frame to HI in the last.
int runVideo(const Arguments& a, const SettingRanges& ranges) {
    if (!a.out.empty() || !a.outDir.empty() || a.count != 0 || a.typesGiven)
        throw UsageError{"--video writes one file of one symbol: drop --out, --out-dir, --count and --types"};
    if (!a.noBarcode.empty()) throw UsageError{"--video renders a symbol: drop --no-barcode"};
    if (a.type.empty() || a.digits.empty()) throw UsageError{"--video needs --type and --digits"};
    if (a.frames < 1 || a.frames > maxFrames)
        throw UsageError{"--frames must be 1 to " + std::to_string(maxFrames)};
    if (a.fps < 1 || a.fps > maxFps) throw UsageError{"--fps must be 1 to " + std::to_string(maxFps)};
    const std::string sizeProblem = synthtool::y4mSizeProblem(ranges.width, ranges.height);
    if (!sizeProblem.empty()) throw UsageError{"--video: " + sizeProblem};
    checkSingleAddOn(ranges, "a video");
    const synth::Symbol symbol = symbolOf(a);

    // Frame k's settings; all are checked before the file is touched (the
    // ends are, but the values between them may clash, as a perspective
    // and a curvature that both move).
    auto settingsOf = [&](int k) {
        return ranges.at(a.frames == 1 ? 0.0 : static_cast<double>(k) / (a.frames - 1));
    };
    for (int k = 0; k < a.frames; ++k) {
        std::string problem = synth::checkSettings(settingsOf(k));
        if (!problem.empty()) throw UsageError{"frame " + std::to_string(k) + ": " + problem};
    }

    synthtool::Y4mWriter video(a.video, ranges.width, ranges.height, a.fps);
    for (int k = 0; k < a.frames && video.ok(); ++k) {
        std::string error;
        auto frame = synth::renderFrame(symbol, settingsOf(k), a.seed + static_cast<uint64_t>(k), &error);
        if (!frame) throw UsageError{error};
        video.write(*frame);
    }
    if (!video.finish()) {
        std::cerr << "vexo-synth: cannot write " << a.video << "\n";
        return ioError;
    }
    std::cout << symbol.reading << "\n";
    return 0;
}

int runBatch(const Arguments& a, const SettingRanges& ranges) {
    if (!a.type.empty() || !a.digits.empty() || !a.out.empty())
        throw UsageError{"--type, --digits and --out are for one frame; a batch uses --types"};
    if (a.count < 1 || a.count > maxCount)
        throw UsageError{"--count must be 1 to " + std::to_string(maxCount)};
    const std::vector<synth::SymbolType> types = parseTypes(a.types);
    const std::vector<synth::Clutter> scenes =
        a.noBarcode.empty() ? std::vector<synth::Clutter>() : parseNoBarcode(a.noBarcode);

    namespace fs = std::filesystem;
    const fs::path dir(a.outDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) {
        std::cerr << "vexo-synth: cannot create directory " << a.outDir << "\n";
        return ioError;
    }
    std::ofstream index(dir / "index.tsv");
    index << indexHeader;

    const int digits = std::max(4, static_cast<int>(std::to_string(a.count - 1).size()));
    for (int k = 0; k < a.count; ++k) {
        // Each frame has its own stream, so frame k is the same in batches of
        // any length.
        synth::Random random(a.seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(k + 1));
        std::optional<synth::Symbol> symbol;
        synth::Clutter scene = synth::Clutter::Text;
        if (scenes.empty()) {
            synth::SymbolType type = types[random.below(static_cast<int>(types.size()))];
            symbol = synth::makeSymbol(type, synth::randomDigits(type, random));
        } else {
            scene = scenes[static_cast<size_t>(random.below(static_cast<int>(scenes.size())))];
        }
        synth::RenderSettings settings = ranges.draw(random);
        uint64_t seed = random.next();
        std::string error;
        auto frame = symbol ? synth::renderFrame(*symbol, settings, seed, &error)
                            : synth::renderClutter(scene, settings, seed, &error);
        if (!frame) throw UsageError{error};

        std::string stem = std::to_string(k);
        stem.insert(0, static_cast<size_t>(std::max(0, digits - static_cast<int>(stem.size()))), '0');
        const std::string png = stem + ".png";
        const bool wrote = writeReading((dir / (stem + ".txt")).string(), symbol ? symbol->reading : "");
        const Content content = symbol ? Content{&*symbol} : Content{nullptr, synth::clutterName(scene)};
        index << indexRow(png, content, seed, settings, *frame);
        if (!wrote || !writePng((dir / png).string(), *frame)) {
            std::cerr << "vexo-synth: cannot write " << (dir / png).string() << "\n";
            return ioError;
        }
    }
    index.flush();
    if (!index) {
        std::cerr << "vexo-synth: cannot write " << (dir / "index.tsv").string() << "\n";
        return ioError;
    }
    std::cout << "wrote " << a.count << " frames to " << a.outDir << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const synth::RenderSettings defaults;
    Arguments a;
    for (auto [text, value] : {std::pair{&a.span, defaults.span},
                               {&a.modulePx, defaults.moduleWidth},
                               {&a.offsetX, defaults.offsetX},
                               {&a.offsetY, defaults.offsetY},
                               {&a.barHeight, defaults.barHeight},
                               {&a.blur, defaults.blur},
                               {&a.inkSpread, defaults.inkSpread},
                               {&a.noise, defaults.noise},
                               {&a.gradientX, defaults.gradientX},
                               {&a.gradientY, defaults.gradientY},
                               {&a.tilt, defaults.tilt},
                               {&a.curve, defaults.curvature},
                               {&a.defocus, defaults.defocus},
                               {&a.perspective, defaults.perspective},
                               {&a.labelMargin, defaults.labelMargin},
                               {&a.addOnGap, defaults.addOnGap},
                               {&a.glare, defaults.glare},
                               {&a.glareX, defaults.glareX},
                               {&a.glareWidth, defaults.glareWidth},
                               {&a.rotate, defaults.rotation}})
        *text = formatNumber(value);
    a.size = std::to_string(defaults.width) + "x" + std::to_string(defaults.height);
    a.dark = formatLevel(defaults.dark);
    a.light = formatLevel(defaults.light);
    a.background = formatLevel(defaults.background);

    CLI::App app{"Renders barcode frames whose reading and degradation are known.\n"
                 "One frame: --type T --digits D --out FILE.png. A batch: --out-dir DIR --count N;\n"
                 "there every numeric setting may be a range LO:HI, drawn per frame.\n"
                 "A video: --type T --digits D --video FILE.y4m; there a range LO:HI moves from LO\n"
                 "in the first frame to HI in the last."};
    app.add_option("--type", a.type, "ean13, upca, ean8 or upce (one frame, a video)");
    app.add_option("--digits", a.digits, "the number, with or without its check digit (one frame, a video)");
    app.add_option("--out", a.out, "PNG file to write (one frame)");
    app.add_option("--out-dir", a.outDir, "directory for a batch of frames");
    app.add_option("--video", a.video, "YUV4MPEG2 file to write, frames of one symbol (even frame size)")
        ->type_name("FILE.y4m");
    CLI::Option* frames =
        app.add_option("--frames", a.frames, "frames in the video (1 to " + std::to_string(maxFrames) + ")")
            ->capture_default_str();
    CLI::Option* fps =
        app.add_option("--fps", a.fps, "frames per second of the video (1 to " + std::to_string(maxFps) + ")")
            ->capture_default_str();
    app.add_option("--no-barcode", a.noBarcode,
                   "frames without a barcode: text, texture, stripes, random-bars, or mixed (a batch)")
        ->type_name("KIND");
    app.add_option("--count", a.count, "frames in the batch");
    CLI::Option* types =
        app.add_option("--types", a.types, "types drawn in a batch, comma-separated")->capture_default_str();
    app.add_option("--seed", a.seed,
                   "seed of the noise (one frame; frame k of a video: seed + k) or of the whole batch")
        ->capture_default_str();
    app.add_option("--size", a.size, "frame size")->capture_default_str()->type_name("WxH");
    app.add_flag("--colour,--color", a.colour, "write RGB frames (grey by default)");
    app.add_flag("--rotate180", a.rotate180, "turn the frames by 180 degrees");
    app.add_option("--rotate", a.rotate,
                   "turn the scene clockwise about the symbol's centre, degrees (before --rotate180)")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--span", a.span, "extent of the bars as a fraction of the frame width")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--module-px", a.modulePx, "module width in pixels at the centre; overrides --span")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--offset-x", a.offsetX, "horizontal offset of the symbol's centre, pixels")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--offset-y", a.offsetY, "vertical offset of the symbol's centre, pixels")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--bar-height", a.barHeight, "bar height as a fraction of the frame height")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--dark", a.dark, "bar level V or R,G,B")->capture_default_str()->type_name("V|R,G,B");
    app.add_option("--light", a.light, "label level V or R,G,B")->capture_default_str()->type_name("V|R,G,B");
    app.add_option("--background", a.background, "background level V or R,G,B")
        ->capture_default_str()
        ->type_name("V|R,G,B");
    app.add_option("--blur", a.blur, "Gaussian blur sigma in module widths")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--ink-spread", a.inkSpread, "bars wider by this fraction of a module")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--noise", a.noise, "sensor noise sigma, grey levels")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--gradient-x", a.gradientX, "illumination change across the frame width")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--gradient-y", a.gradientY, "illumination change down the frame height")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--tilt", a.tilt, "tilt of the bars, degrees")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--curve", a.curve, "angle the symbol subtends on a cylinder, degrees")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--defocus", a.defocus,
                   "defocus blur (disk with a small Gaussian), sigma equivalent in module widths")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--perspective", a.perspective,
                   "module width at the right end relative to the left end, minus 1 (flat symbols)")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--label-margin", a.labelMargin,
                   "label edge this many modules beyond the outer bars; negative: over the quiet zones")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--add-on", a.addOn,
                   "EAN-2/EAN-5 add-on digits; in a batch, comma-separated choices, '?' = random digit")
        ->type_name("DIGITS|CHOICES");
    app.add_option("--add-on-gap", a.addOnGap, "light modules between the symbol and its add-on")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--glare", a.glare, "peak of a vertical specular highlight, grey levels")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--glare-x", a.glareX, "centre of the highlight, fraction of the frame width")
        ->capture_default_str()
        ->type_name("V|LO:HI");
    app.add_option("--glare-width", a.glareWidth, "sigma of the highlight, fraction of the frame width")
        ->capture_default_str()
        ->type_name("V|LO:HI");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "vexo-synth: " << e.what() << "\n(run vexo-synth --help for the options)\n";
        return usageError;
    }

    a.typesGiven = types->count() > 0;
    a.videoTimingGiven = frames->count() + fps->count() > 0;

    try {
        const SettingRanges ranges = parseSettings(a);
        if (!a.video.empty()) return runVideo(a, ranges);
        if (a.videoTimingGiven) throw UsageError{"--frames and --fps are for --video"};
        return a.outDir.empty() ? runOne(a, ranges) : runBatch(a, ranges);
    } catch (const UsageError& e) {
        std::cerr << "vexo-synth: " << e.message << "\n(run vexo-synth --help for the options)\n";
        return usageError;
    }
}
