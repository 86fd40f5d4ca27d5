// Writes the seed corpora of the fuzz targets into DIR/<target>/:
//
//   make_fuzz_seeds DIR      (the committed seeds are tests/fuzz/corpus)
//
// facade: rendered barcodes of every type, sharp, blurred and curved, as one
// repeated row (small inputs that still decode) and one small whole frame,
// for each facade and path; reader: small whole frames of every type, upright
// and turned, for each algorithm, mode and pixel format; jni: call sequences
// of each entry point;
// templates and blur_model: small valid model files; verify: blurred rows of
// every type with candidate numbers.
#include "../hmm/TinyModels.h"
#include "../models/ModelFixtures.h"

#include "synth/FrameRenderer.h"
#include "synth/SignalRenderer.h"
#include "synth/Symbol.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Replaces a seed of the same name and creates missing folders first, since std::ofstream does not
// create directories. Binary mode keeps a byte of 10 from gaining a carriage return on Windows.
void write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends the low byte first, whatever the byte order of the host, and drops bits above 16: 320
// (0x0140) goes out as 0x40, 0x01.
void put16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Low half first, so the four bytes are little-endian as a whole: 0x41F00000 becomes 00 00 F0 41.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// `frame` holds a picture only when `ok` is true; callers test `ok` before they read any pixels.
struct Render {
    synth::Frame frame;
    bool ok = false;
};

// Draws in colour for both kinds of input, as facadeInput takes grey from the RGB pixels through
// luma. A number that makes no symbol, or a frame that cannot be drawn, comes back with `ok`
// false.
Render render(synth::SymbolType type, const char* digits, double blur, double curvature, int width,
              int height) {
    synth::RenderSettings s;
    s.colour = true;
    s.width = width;
    s.height = height;
    s.blur = blur;
    s.curvature = curvature;
    // The cases blurred by 0.5 take a span of 0.8, those blurred by 0.1 take 0.6; readerSeeds uses
    // the same rule.
    s.span = blur > 0.3 ? 0.8 : 0.6;
    s.noise = 1.0;
    const auto symbol = synth::makeSymbol(type, digits);
    Render r;
    if (!symbol) return r;
    const auto f = synth::renderFrame(*symbol, s, 5);
    if (!f) return r;
    r.frame = *f;
    r.ok = true;
    return r;
}

// The grey value of an RGB pixel, as the renderer's grey frames take it.
uint8_t luma(const uint8_t* p) {
    // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and the result
    // fits a byte. Pure red gives (76245 + 500) / 1000 = 76.
    return uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
}

// The facade input of FacadeFuzzInput.h: header, then pixels (the centre row
// only when the rows repeat).
Bytes facadeInput(int facade, bool colour, bool view, bool runInfo, bool repeatRow, int curvatureMode,
                  const synth::Frame& f, int type, unsigned cropWidth = 0) {
    Bytes b;
    // Bits 0-1 hold the facade, bits 2 to 5 the four switches and bits 6-7 the curvature mode.
    // Facade 2 with all four switches on and mode 0 is 2 + 4 + 8 + 16 + 32 = 62.
    b.push_back(
        uint8_t(facade | colour << 2 | view << 3 | runInfo << 4 | repeatRow << 5 | curvatureMode << 6));
    put16(b, unsigned(f.width));
    put16(b, unsigned(f.height));
    put16(b, cropWidth);
    b.push_back(uint8_t(type));
    put16(b, 0);
    float curvature = 30.0f;
    uint32_t bits = 0;
    // Copies the bit pattern of the float; a cast to an integer would store the number 30 instead.
    // The field is written for each curvature mode, so the header stays 15 bytes long.
    std::memcpy(&bits, &curvature, 4);
    put32(b, bits);
    b.push_back(3); // extra stride
    // With a repeated row, a 320 x 240 frame shrinks to its row 120: 320 pixel bytes in grey, or
    // 1280 in colour at four bytes a pixel. The header still gives the full height.
    const int rows = repeatRow ? 1 : f.height;
    const int first = repeatRow ? f.height / 2 : 0;
    for (int y = first; y < first + rows; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint8_t* p = &f.pixels[(std::size_t(y) * f.width + x) * 3];
            if (colour) {
                b.insert(b.end(), p, p + 3);
                b.push_back(0);
            } else {
                b.push_back(luma(p));
            }
        }
    return b;
}

void facadeSeeds(const std::filesystem::path& dir) {
    using synth::SymbolType;
    // One symbol to render; facadeSeeds writes five inputs from each render, which differ in
    // facade, colour, view and curvature mode.
    struct Case {
        const char* name;
        SymbolType type;
        const char* digits;
        double blur, curvature;
    };
    const Case cases[] = {
        {"ean13", SymbolType::EAN13, "4006381333931", 0.1, 0},
        {"upca", SymbolType::UPCA, "036000291452", 0.1, 0},
        {"ean8", SymbolType::EAN8, "55123457", 0.1, 0},
        {"upce", SymbolType::UPCE, "04252614", 0.1, 0},
        {"blurred-ean13", SymbolType::EAN13, "5901234123457", 0.5, 0},
        {"blurred-upce", SymbolType::UPCE, "04252614", 0.5, 0},
        {"curved-ean13", SymbolType::EAN13, "4006381333931", 0.1, 70},
    };
    for (const Case& c : cases) {
        const Render r = render(c.type, c.digits, c.blur, c.curvature, 320, 240);
        // A case that cannot be rendered is left out without stopping the remaining ones.
        if (!r.ok) continue;
        const std::string n = c.name;
        write(dir, n + "-scanline-grey-row", facadeInput(0, false, false, false, true, 0, r.frame, 0));
        write(dir, n + "-scanline-grey-view-every-angle",
              facadeInput(0, false, true, false, true, 1, r.frame, 3));
        write(dir, n + "-scanline-colour-row-curved",
              facadeInput(0, true, false, false, true, 2, r.frame, 0, 9));
        write(dir, n + "-hybrid-colour-row", facadeInput(1, true, false, true, true, 0, r.frame, 0));
        write(dir, n + "-hmm-colour-view", facadeInput(2, true, true, true, true, 0, r.frame, 2));
    }
    const Render small = render(SymbolType::EAN13, "4006381333931", 0.1, 0, 160, 120);
    if (small.ok) {
        write(dir, "ean13-scanline-grey-frame",
              facadeInput(0, false, false, false, false, 0, small.frame, 0));
    }
    // Flags 0, then width 1 and height 1, low byte first; the input ends inside the header.
    write(dir, "one-pixel", Bytes{0, 1, 0, 1, 0});
}

// The reader input of ReaderFuzzInput.h: header, then the frame's pixels in
// `format` (0 grey, 1 RGB, 2 RGBA, 3 BGRA), packed.
Bytes readerInput(int algorithm, bool plain, int format, int curvature, int formats, const synth::Frame& f,
                  int padding) {
    Bytes b;
    // Must match the unpacking in ReaderFuzzer::run. Hybrid (1), plain, RGBA (2), curvature 0
    // gives 1 + 4 + 16 = 21.
    b.push_back(uint8_t(algorithm | plain << 2 | format << 3 | curvature << 5));
    // Values 0 to 3 fill bits 0-1 and leave the rest zero: a buffer of full size, no quarter turn
    // and a row offset of 0.
    b.push_back(uint8_t(formats));
    // run() takes the width modulo 641 and the height modulo 481, so a larger frame would come
    // back with another size and its pixels out of step.
    put16(b, unsigned(f.width));
    put16(b, unsigned(f.height));
    b.push_back(uint8_t(padding));
    // Colour pixels go out as r, g, b even for RGBA and BGRA, because run() builds an RGB frame
    // from these bytes and layOut then reorders the channels and adds the fourth byte. Grey needs
    // one byte a pixel, as run() repeats each over three channels. A 200 x 120 frame takes 24000
    // bytes in grey and 72000 in colour.
    for (int i = 0; i < f.width * f.height; ++i) {
        const uint8_t* p = &f.pixels[std::size_t(i) * 3];
        if (format == 0)
            b.push_back(luma(p));
        else
            b.insert(b.end(), p, p + 3);
    }
    return b;
}

void readerSeeds(const std::filesystem::path& dir) {
    using synth::SymbolType;
    // `blur` and `angle` go to the renderer; the integers are header fields for readerInput, with
    // the codes that ReaderFuzzer::run decodes. `curvature` is thus the reader's option, not a
    // bend in the drawn symbol.
    struct Case {
        const char* name;
        SymbolType type;
        const char* digits;
        double blur, angle;
        int algorithm, plain, format, curvature, formats;
    };
    const Case cases[] = {
        {"ean13-scanline-scan-grey", SymbolType::EAN13, "4006381333931", 0.1, 0, 0, 0, 0, 0, 0},
        {"ean13-turned-hybrid-scan-rgb", SymbolType::EAN13, "5901234123457", 0.1, 30, 1, 0, 1, 0, 0},
        {"upca-scanline-plain-grey", SymbolType::UPCA, "036000291452", 0.1, 0, 0, 1, 0, 0, 3},
        {"ean8-hybrid-plain-rgba", SymbolType::EAN8, "55123457", 0.1, 0, 1, 1, 2, 0, 2},
        {"upce-scanline-scan-bgra", SymbolType::UPCE, "04252614", 0.1, 0, 0, 0, 3, 0, 2},
        {"blurred-ean13-hmm-plain-rgb", SymbolType::EAN13, "5901234123457", 0.5, 0, 2, 1, 1, 0, 0},
        {"blurred-ean13-hybrid-scan-grey", SymbolType::EAN13, "4006381333931", 0.5, 0, 1, 0, 0, 0, 1},
        {"curved-ean13-scanline-scan-grey", SymbolType::EAN13, "4006381333931", 0.1, 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        synth::RenderSettings s;
        s.colour = true;
        s.width = 200;
        s.height = 120;
        s.blur = c.blur;
        s.rotation = c.angle;
        s.span = c.blur > 0.3 ? 0.8 : 0.6;
        s.noise = 1.0;
        const auto symbol = synth::makeSymbol(c.type, c.digits);
        if (!symbol) continue;
        const auto f = synth::renderFrame(*symbol, s, 7);
        if (!f) continue;
        write(dir, c.name, readerInput(c.algorithm, c.plain, c.format, c.curvature, c.formats, *f, 0));
        // A packed grey frame makes run() return before it compares two layouts. The copy with 5
        // bytes of padding a row, a stride of 205 for 200 pixels, gets as far as that comparison.
        if (c.format == 0)
            write(dir, std::string(c.name) + "-padded",
                  readerInput(c.algorithm, c.plain, 0, c.curvature, c.formats, *f, 5));
    }
    // Width 0 and height 1, with the padding byte left to read as 0: run() then expects
    // vexo::ImageView to refuse the size.
    write(dir, "empty-frame", Bytes{0, 0, 0, 0, 1, 0});
}

// A size as Reader::size of JniFuzzInput.h reads it: a small value.
void size(Bytes& b, uint32_t v) {
    b.push_back(0);
    // With the leading 0, each size takes five bytes: 80 is written as 0, 80, 0, 0, 0.
    put32(b, v);
}

// The bytes are a script read in order, so a size added, dropped or moved shifts the meaning of
// what follows it.
void jniSeeds(const std::filesystem::path& dir, const synth::Frame& f) {
    // startupAF, then a decode of a grey frame with a complete result object.
    Bytes decode = {0, 2, 1, 1};
    size(decode, unsigned(f.width));
    size(decode, unsigned(f.height));
    size(decode, unsigned(f.width * f.height));
    // Takes the green channel as grey, one byte a pixel, which agrees with the width times height
    // written just above.
    for (int i = 0; i < f.width * f.height; ++i) decode.push_back(f.pixels[3 * i + 1]);
    decode.insert(decode.end(), {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    write(dir, "startup-af-decode", decode);

    // startupNAF with the model paths, a rotation of each kind, shutdown.
    Bytes rotate = {1, 0xFF};
    for (int rotation = 0; rotation < 4; ++rotation) {
        rotate.insert(rotate.end(), {3, 0});
        size(rotate, 6);
        size(rotate, 4);
        rotate.push_back(uint8_t(rotation));
        size(rotate, 1);
        size(rotate, 1);
        size(rotate, 3);
        size(rotate, 2);
        // Equals 6 * 4, and the number of pixel bytes appended below.
        size(rotate, 24);
        size(rotate, 8);
        // The values 1 to 24 are all different and none is 0, so a pixel moved to the wrong place
        // shows.
        for (int i = 0; i < 24; ++i) rotate.push_back(uint8_t(i + 1));
    }
    rotate.insert(rotate.end(), {4, 1, 5});
    write(dir, "startup-naf-rotate-shutdown", rotate);
}

// Takes the root folder, unlike the other seed functions, because it fills two target folders.
void modelSeeds(const std::filesystem::path& dir) {
    // The tiny models come as a file on disk, so they are written under a temporary name and read
    // back whole into memory.
    const std::string tinyPath =
        tiny::writeModelFile("seed_tiny_templates.bin", tiny::makeSymbolSet(), tiny::makeGuardSet());
    std::ifstream in(tinyPath, std::ios::binary);
    std::ostringstream tinyBytes;
    tinyBytes << in.rdbuf();
    const std::string tinyFile = tinyBytes.str();
    const std::string small = fixtures::smallTemplateFile();
    // The start of the tiny file: its distribution and the first templates.
    write(dir / "templates", "tiny-templates-start", Bytes(tinyFile.begin(), tinyFile.begin() + 4096));
    write(dir / "templates", "small-templates", Bytes(small.begin(), small.end()));

    using fixtures::classifierModel;
    using fixtures::regressionModel;
    const std::string blur =
        fixtures::saveModels({regressionModel("ALL_ALL", 0.1f), regressionModel("ALL_EAN13", 0.5f),
                              classifierModel("ALL_ENC", {"EAN13", "EAN8", "UPCE"})});
    // The same model bytes follow a different first byte, 0, 1 or 2, in each seed.
    for (uint8_t profile = 0; profile < 3; ++profile) {
        Bytes b = {profile};
        b.insert(b.end(), blur.begin(), blur.end());
        write(dir / "blur_model", "profile-" + std::to_string(profile), b);
    }
}

} // namespace

// verify: three rows of blurred symbols of every type with their numbers, a
// rival and a malformed one among the candidates, and a band of random bars.
void verifySeeds(const std::filesystem::path& dir) {
    // `typeBits` is the index into the `types` table of checkVerifyInput, so its order must follow
    // that table. `rival` must be as long as `digits`, since candidates are cut at a fixed length.
    struct Case {
        synth::SymbolType type;
        uint8_t typeBits;
        const char* digits;
        const char* rival;
    };
    const Case cases[] = {{synth::SymbolType::EAN13, 0, "4006381333931", "4006381334931"},
                          {synth::SymbolType::UPCA, 1, "036000291452", "036000291437"},
                          {synth::SymbolType::EAN8, 2, "96385074", "96385174"},
                          {synth::SymbolType::UPCE, 3, "01234565", "01234556"}};
    // Samples per module, and blank modules on each side. An EAN-13 symbol of 95 modules becomes
    // 115 modules, or 184 samples.
    const double ppm = 1.6, quiet = 10.0;
    for (const Case& c : cases) {
        const auto symbol = synth::makeSymbol(c.type, c.digits);
        if (!symbol) continue;
        std::vector<uint8_t> modules(std::size_t(quiet), 0);
        modules.insert(modules.end(), symbol->modules.begin(), symbol->modules.end());
        modules.insert(modules.end(), std::size_t(quiet), 0);
        synth::SignalSettings s;
        s.spacing = 1.0 / ppm;
        s.blur = 1.2;
        s.gain = 150.0;
        s.offset = 50.0;
        const int count = int(double(modules.size()) * ppm);
        const std::vector<float> signal = synth::renderSignal(modules, 0.0, count, s);
        for (int climbs = 0; climbs < 2; ++climbs) {
            Bytes b{uint8_t(c.typeBits | (climbs << 2))};
            // The ends are in sixteenths of a sample and set slightly off the symbol's edges. For
            // EAN-13 the left one is 256 + 9 = 265, or 16.56 for an edge at 16; the right one is
            // 2688 - 5 = 2683, or 167.69 for an edge at 168.
            put16(b, unsigned(quiet * ppm * 16.0 + 9.0));
            put16(b, unsigned((quiet + double(symbol->modules.size())) * ppm * 16.0 - 5.0));
            b.push_back(1); // three rows
            // Three candidates: the drawn number, the rival and the malformed one. The count must
            // agree with what is appended, or candidates and pixels would be read out of place.
            b.push_back(3);
            for (const char* n : {c.digits, c.rival}) {
                const std::string number = c.type == synth::SymbolType::UPCA ? std::string(n) : std::string(n);
                for (char d : number) b.push_back(uint8_t(d - '0'));
            }
            // The fourth byte, 251, is read as a letter: 'A' + 251 % 26 = 'R'. An EAN-8 candidate
            // becomes 777R7777, which is no number.
            for (std::size_t i = 0; i < std::strlen(c.digits); ++i) b.push_back(i == 3 ? 251 : 7);
            // Adds a fixed ripple of 0 to 4 that shifts from row to row, so the rows differ a
            // little yet come out the same on each run: the first two samples gain 0 and 2 in row
            // 0, 3 and 0 in row 1.
            for (int r = 0; r < 3; ++r)
                for (std::size_t i = 0; i < signal.size(); ++i)
                    b.push_back(uint8_t(std::lround(signal[i]) + (i * 7 + std::size_t(r) * 3) % 5));
            write(dir, std::string("blurred-") + c.digits + (climbs ? "-climbing" : ""), b);
        }
    }
    // Random bars: no number fits them.
    Bytes b{0x04};
    // The ends lie at samples 40 and 200 of a row of 260.
    put16(b, 40 * 16);
    put16(b, 200 * 16);
    b.push_back(1);
    b.push_back(1);
    for (char d : std::string("4006381333931")) b.push_back(uint8_t(d - '0'));
    // A fixed start and unsigned arithmetic, which wraps by definition, give the same bars on each
    // run.
    uint32_t state = 12345;
    std::vector<uint8_t> row(260);
    int level = 200, run = 0;
    for (uint8_t& v : row) {
        // Starts a new bar once the last has run out. `run` is 0 to 4 and the current sample
        // counts too, so bars are 1 to 5 samples wide; the level swaps between 200 and 50, and the
        // first sample is already 50.
        if (run-- <= 0) state = state * 1103515245u + 12345u, run = int(state >> 16) % 5, level = 250 - level;
        v = uint8_t(level);
    }
    // The three rows are identical here, unlike the rippled rows above.
    for (int r = 0; r < 3; ++r) b.insert(b.end(), row.begin(), row.end());
    write(dir, "random-bars", b);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    facadeSeeds(dir / "facade");
    readerSeeds(dir / "reader");
    // A smaller frame than the other seeds use, as the decode script stores each of its 3200
    // pixels.
    const Render small = render(synth::SymbolType::EAN13, "4006381333931", 0.1, 0, 80, 40);
    if (small.ok) jniSeeds(dir / "jni", small.frame);
    modelSeeds(dir);
    verifySeeds(dir / "verify");
    return 0;
}
