// Measures the scan-line decoder on frames rendered by synth/: decode rate and
// misreads (valid readings that are not the rendered number) per symbol type
// for a range of blurs, for curved symbols, and valid readings on frames that
// hold no barcode. Prints Markdown tables.
//
//   vexo-scanline-rates [frames per setting, default 100] [no-flat-alignment]
//
// no-flat-alignment switches off the centre-guard alignment of flat EAN-13
// attempts (by raising its threshold out of reach), to show what it costs.
// The grey settings use the same frames from run to run (fixed seeds).

#include "scanline/BarcodeDecoder.h"
#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using synth::SymbolType;

// The three counts are filled so that read and misread never overlap: a valid result raises one of
// them, and an invalid one raises only frames. On frames without a barcode, read stays 0 and each
// valid result is a misread.
struct Tally {
    int frames = 0;
    int read = 0;
    int misread = 0;
};

// Draws the number without its check digit. The count of draws varies with type and value, since
// the two corrections below draw again, so all later values from the same rng depend on them.
std::string randomDigits(SymbolType type, std::mt19937& rng) {
    const int count = type == SymbolType::EAN13 ? 12 : type == SymbolType::UPCA ? 11 : 7;
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(char('0' + digit(rng)));
    // A UPC-E number starts with number system 0 or 1, so the first digit is replaced by the low
    // bit of a new draw: 7 gives 1, 4 gives 0.
    if (type == SymbolType::UPCE) s[0] = char('0' + (digit(rng) & 1));
    // An EAN-13 number with a leading 0 has the same bars as a UPC-A symbol, which would blur the
    // two types in the tables. The new draw maps 0 to 8 onto 1 to 9, and 9 wraps to 1.
    if (type == SymbolType::EAN13 && s[0] == '0') s[0] = char('1' + digit(rng) % 9);
    return s;
}

BCTypes callerType(SymbolType type) {
    switch (type) {
    case SymbolType::EAN13:
        return BCT_EAN13;
    case SymbolType::UPCA:
        return BCT_UPCA;
    case SymbolType::EAN8:
        return BCT_EAN8;
    case SymbolType::UPCE:
        return BCT_UPCE;
    }
    // Reached only for a value outside the four cases. measure passes the same constant when no
    // type is expected.
    return BCT_NONE;
}

DecodeResult decodeFrame(BarcodeDecoder<float>& decoder, synth::Frame& frame, BCTypes type, float curvature) {
    DecodeResult r;
    const uint32_t w = uint32_t(frame.width), h = uint32_t(frame.height);
    // The channel count picks the pixel type of the view. The cast reads three consecutive bytes
    // as one KiroRGB, so that type must stay exactly three bytes in size.
    if (frame.channels == 3)
        decoder.decode(KiroImageView<KiroRGB>(w, h, w, reinterpret_cast<KiroRGB*>(frame.pixels.data())), r,
                       type, 0, curvature, {});
    else
        decoder.decode(KiroImageView<unsigned char>(w, h, w, frame.pixels.data()), r, type, 0, curvature, {});
    return r;
}

// The defaults describe a flat grey symbol whose type is given to the decoder. angle and passed
// are separate so that a curved symbol can be decoded both with and without its true angle.
struct Setting {
    double blur = 0.3;
    bool colour = false;
    double angle = 0; // curvature of the rendered symbol
    float passed = 0; // curvature handed to the decoder
    bool expectedType = true;
};

// Digits, span and noise level come from a generator restarted from seed on each call, so two
// calls with equal type, seed and frame count draw the same symbols whatever the setting.
Tally measure(BarcodeDecoder<float>& decoder, SymbolType type, const Setting& s, int frames, uint64_t seed) {
    std::mt19937 rng{uint32_t(seed)};
    std::uniform_real_distribution<double> span(0.55, 0.85), noise(0.0, 4.0);
    Tally t;
    for (int i = 0; i < frames; ++i) {
        const auto symbol = synth::makeSymbol(type, randomDigits(type, rng));
        synth::RenderSettings rs;
        rs.colour = s.colour;
        rs.span = span(rng);
        rs.noise = noise(rng);
        rs.blur = s.blur;
        rs.curvature = s.angle;
        // Consecutive seeds lie 7919 apart, so their render seeds do not overlap below that many
        // frames: seed 30 starts at 237570 and seed 31 at 245489.
        auto frame = synth::renderFrame(*symbol, rs, seed * 7919 + uint64_t(i));
        // A frame that fails to render is left out of t.frames, so the read rate covers rendered
        // frames only.
        if (!frame) continue;
        const DecodeResult r =
            decodeFrame(decoder, *frame, s.expectedType ? callerType(type) : BCT_NONE, s.passed);
        ++t.frames;
        if (r.valid && r.barcode == symbol->reading)
            ++t.read;
        else if (r.valid)
            ++t.misread;
    }
    return t;
}

// Frames without a barcode: sensor noise, a random texture, and text-like
// stripes of random widths.
synth::Frame emptyFrame(int kind, std::mt19937& rng, bool colour) {
    synth::Frame f;
    f.width = 640;
    f.height = 480;
    f.channels = colour ? 3 : 1;
    f.pixels.resize(std::size_t(f.width) * f.height * f.channels);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_int_distribution<int> level(0, 255), width(1, 12);
    std::vector<double> columns(std::size_t(f.width) * f.channels);
    if (kind == 2) {
        int x = 0;
        bool dark = false;
        while (x < f.width) {
            const int run = width(rng);
            // The second condition cuts the last run at the right edge, which keeps the index
            // inside columns.
            for (int i = 0; i < run && x < f.width; ++i, ++x)
                for (int c = 0; c < f.channels; ++c)
                    columns[std::size_t(x) * f.channels + c] = dark ? 30 : 220;
            dark = !dark;
        }
    }
    // Filled for every kind, though only the texture uses it. The draws advance the shared rng, so
    // skipping them for the other kinds would change all later frames.
    std::vector<double> blob(f.pixels.size());
    for (std::size_t i = 0; i < f.pixels.size(); ++i) blob[i] = level(rng);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            for (int c = 0; c < f.channels; ++c) {
                // Channels are interleaved: in a colour frame, y 1, x 2, c 1 gives (640 + 2) * 3 +
                // 1 = 1927.
                const std::size_t i = (std::size_t(y) * f.width + x) * f.channels + c;
                double v = 128;
                if (kind == 0) v = 128 + 40 * gauss(rng);
                // Averages a sample with the same channel of the next pixel. At a row's end that
                // is the first pixel of the next row, and the modulo wraps the last pixel to the
                // first.
                if (kind == 1) v = 0.5 * blob[i] + 0.5 * blob[(i + std::size_t(f.channels)) % blob.size()];
                if (kind == 2) v = columns[std::size_t(x) * f.channels + c] + 4 * gauss(rng);
                // Clamping must come before the cast, which would otherwise wrap: 260 would become
                // 4.
                f.pixels[i] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
            }
    return f;
}

void row(const char* label, const Tally& t) {
    // The test on t.frames avoids dividing by zero when no frame was rendered, and prints 0.0
    // instead.
    std::printf("| %s | %d | %.1f %% | %d |\n", label, t.frames, t.frames ? 100.0 * t.read / t.frames : 0.0,
                t.misread);
}

} // namespace

int main(int argc, char** argv) {
    // atoi returns 0 for text that is not a number, which max raises to 1, so each setting runs at
    // least one frame.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    BarcodeDecoder<float> decoder(0);
    // The word is looked for only as the second argument, so a frame count must come first. The
    // option then holds for every table, as all share this decoder.
    if (argc > 2 && std::string(argv[2]) == "no-flat-alignment") decoder.options.minAlignmentScoreFlat = 2.0f;
    const auto start = std::chrono::steady_clock::now();
    // Grows by frames per setting. The 40 flat, 4 untyped, 24 curved and 6 empty settings make
    // 7400 at the default of 100.
    int decodes = 0;
    const SymbolType types[] = {SymbolType::EAN13, SymbolType::UPCA, SymbolType::EAN8, SymbolType::UPCE};
    char label[128];

    std::printf("Flat symbols, 640 x 480, span 55-85 %%, noise sigma 0-4, expected type given\n\n");
    std::printf("| setting | frames | read | misreads |\n|---|---|---|---|\n");
    for (bool colour : {false, true})
        for (double blur : {0.1, 0.3, 0.45, 0.6, 0.8})
            for (SymbolType type : types) {
                Setting s;
                s.blur = blur;
                s.colour = colour;
                std::snprintf(label, sizeof label, "%s %s blur %.2f", synth::symbolTypeName(type),
                              colour ? "colour" : "grey", blur);
                row(label, measure(decoder, type, s, frames,
                                   uint64_t(blur * 100) + 10 * int(type) + (colour ? 500 : 0)));
                decodes += frames;
            }
    for (SymbolType type : types) {
        Setting s;
        s.expectedType = false;
        std::snprintf(label, sizeof label, "%s grey no expected type blur 0.30", synth::symbolTypeName(type));
        row(label, measure(decoder, type, s, frames, 600 + int(type)));
        decodes += frames;
    }

    std::printf("\nCurved symbols (EAN-13 and UPC-A), blur 0.3\n\n");
    std::printf("| setting | frames | read | misreads |\n|---|---|---|---|\n");
    for (bool colour : {false, true})
        for (double angle : {55.0, 72.0, 90.0})
            for (SymbolType type : {SymbolType::EAN13, SymbolType::UPCA})
                for (float passed : {-1.0f, float(angle)}) {
                    Setting s;
                    s.angle = angle;
                    s.passed = passed;
                    s.colour = colour;
                    std::snprintf(label, sizeof label, "%s %s %.0f deg, curvature %.0f",
                                  synth::symbolTypeName(type), colour ? "colour" : "grey", angle, passed);
                    // The seed leaves out passed, so the rows for -1 and for the true angle decode
                    // the same frames and can be compared directly. At 72 degrees in colour it is
                    // 822 plus three times the type's value.
                    row(label, measure(decoder, type, s, frames,
                                       700 + uint64_t(angle) + 3 * int(type) + (colour ? 50 : 0)));
                    decodes += frames;
                }

    std::printf("\nFrames without a barcode (valid readings are misreads), curvature -1\n\n");
    std::printf("| setting | frames | read | misreads |\n|---|---|---|---|\n");
    const char* kinds[] = {"noise", "texture", "stripes"};
    // One generator runs through all kinds and both colour modes, so a different frame count or
    // loop order changes the frames of later rows.
    std::mt19937 rng(99);
    for (int kind = 0; kind < 3; ++kind)
        for (bool colour : {false, true}) {
            Tally t;
            for (int i = 0; i < frames; ++i) {
                synth::Frame f = emptyFrame(kind, rng, colour);
                ++t.frames;
                if (decodeFrame(decoder, f, BCT_NONE, -1.0f).valid) ++t.misread;
            }
            std::snprintf(label, sizeof label, "%s %s", kinds[kind], colour ? "colour" : "grey");
            row(label, t);
            decodes += frames;
        }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\n%d decodes in %.1f s (%.2f ms per frame including rendering)\n", decodes, seconds,
                1000.0 * seconds / decodes);
    return 0;
}
