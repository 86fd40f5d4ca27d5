// vexo-train-eval: measures the trained models on rendered colour frames and
// on the real photos, beside zbar and zxing-cpp.
//
//   vexo-train-eval [--models DIR] [--frames N] [--sigmas 0.3,0.5,...]
//                   [--readers scanline,hybrid,hybrid-grey,hmm,zbar,zxing] [--realset DIR]
//                   [--scene plain|label|defocus|small|small-defocus] [--blur-check]
//
// Frames: 640 x 480 colour, the symbol's bars over 45 to 60 % of the width,
// sensor noise sigma 3, EAN-13, UPC-A, EAN-8 and UPC-E in turn with random
// digits (other scenes: see sceneSettings). Per sigma (modules) it prints each reader's rate of correct
// readings and its misreads (valid readings of another number), and the
// median relative error of the blur estimate against the models' blur unit.
// No expected type is given to any reader.

// zbar first: its C++ headers clash with names that later headers define.
#include <zbar.h>

#include "LogToStderr.h"
#include "train/BlurSamples.h"
#include "train/SymbolCodes.h"
#include "train/TrainingPlan.h"

#include "api/VexoBarcodeDecoder.h"
#include "models/BlurDetector.h"
#include "synth/FrameRenderer.h"
#include "synth/Random.h"
#include "synth/Symbol.h"

#include "stb_image.h"
#include "stb_image_write.h"

#include <CLI/CLI.hpp>
// Result::text() as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using synth::SymbolType;

// A reading as a full number: 13 digits for EAN-13, UPC-A and UPC-E (UPC-E
// expanded), 8 for EAN-8.
std::string fullNumber(SymbolType type, const std::string& text) {
    switch (type) {
    case SymbolType::EAN13:
        // A 12-digit text gets a leading 0, so 012345678905 and 0012345678905 both end up as the
        // 13-digit form and compare equal as strings. Any other length gives the empty string,
        // which the callers take as no reading.
        return text.size() == 13 ? text : text.size() == 12 ? "0" + text : "";
    case SymbolType::UPCA:
        return text.size() == 12 ? "0" + text : text.size() == 13 ? text : "";
    case SymbolType::EAN8:
        return text.size() == 8 ? text : "";
    case SymbolType::UPCE: {
        // An empty expansion has to stay empty. With the 0 put in front regardless, a failed
        // expansion would come out as "0" and be counted as a misread instead of no reading.
        const std::string upca = synth::expandUpce(text);
        return upca.empty() ? "" : "0" + upca;
    }
    }
    return "";
}

// One picture as the readers get it. Both buffers hold rows without padding: rgb has three bytes a
// pixel, grey has one. The grey buffer is derived from rgb by fillGrey, and expected is set by
// whoever knows the true number.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> grey;
    std::string expected; // full number
};

// Needs width, height and rgb to be set, and has to run again after any change to rgb, because
// several readers look at grey alone. The weights add up to 1, so the result fits a byte: white
// stays 255, and pure red (255, 0, 0) gives 76.245, stored as 76.
void fillGrey(Frame& f) {
    f.grey.resize(size_t(f.width) * f.height);
    for (size_t i = 0; i < f.grey.size(); ++i)
        f.grey[i] =
            uint8_t(std::lround(0.299 * f.rgb[3 * i] + 0.587 * f.rgb[3 * i + 1] + 0.114 * f.rgb[3 * i + 2]));
}

class Reader {
public:
    // Readers are held and destroyed through a unique_ptr to this base, so the destructor has to
    // be virtual for ZbarReader to release its scanner.
    virtual ~Reader() = default;
    // The frame is shared by all readers of a run and must stay unchanged. An empty result means
    // no reading, which the tables count neither as correct nor as a misread.
    virtual std::string read(const Frame& f) = 0; // full number or empty
};

// The facade's colour path, or with `grey` its grey path on the frame's
// luminance (what a phone's preview delivers).
class VexoReader : public Reader {
public:
    // Here t is the path of the symbol templates and b the path of the blur model, in the order
    // makeReaders passes them.
    VexoReader(DecodeAlgorithm a, const std::string& t, const std::string& b, bool grey = false)
        : facade_(a, t.c_str(), b.c_str(), 0), grey_(grey) {}
    std::string read(const Frame& f) override {
        DecodeResult r;
        if (grey_) {
            facade_.decodeGray(f.grey.data(), uint32_t(f.width), uint32_t(f.height), 0, r, BCT_NONE, 0, 0.0f,
                               false);
        } else {
            // The view takes a pointer to writable pixels while the frame is const, so the decoder
            // works on a copy. Nothing it might write can then reach the readers that get the same
            // frame afterwards. The copy has to live until decode returns.
            std::vector<uint8_t> pixels = f.rgb;
            const KiroImageView<KiroRGB> view(uint32_t(f.width), uint32_t(f.height), uint32_t(f.width),
                                              reinterpret_cast<KiroRGB*>(pixels.data()));
            facade_.decode(&view, 0, r, BCT_NONE, 0, 0.0f, false);
        }
        if (!r.valid) return "";
        // The position in this array is the decoder's numeric bcType, so the order matters: bcType
        // 2 picks EAN8. The range test below must come before the array is indexed.
        const SymbolType types[] = {SymbolType::EAN13, SymbolType::UPCA, SymbolType::EAN8, SymbolType::UPCE};
        if (r.bcType < 0 || r.bcType > 3) return "";
        return fullNumber(types[r.bcType], r.barcode);
    }

private:
    VexoBarcodeDecoder facade_;
    bool grey_;
};

class ZbarReader : public Reader {
public:
    ZbarReader() : scanner_(zbar::zbar_image_scanner_create()) {
        // ZBAR_NONE addresses all symbologies at once, so everything is switched off first and the
        // four wanted types are switched on after it. In the other order nothing would be left
        // enabled. Were other symbologies left on, read would take their results for EAN-13, its
        // fallback type.
        zbar::zbar_image_scanner_set_config(scanner_, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
        for (zbar::zbar_symbol_type_t t :
             {zbar::ZBAR_EAN13, zbar::ZBAR_UPCA, zbar::ZBAR_EAN8, zbar::ZBAR_UPCE})
            zbar::zbar_image_scanner_set_config(scanner_, t, zbar::ZBAR_CFG_ENABLE, 1);
    }
    ~ZbarReader() override { zbar::zbar_image_scanner_destroy(scanner_); }
    // The object owns the scanner and destroys it in its destructor, so a copy would destroy the
    // same scanner twice.
    ZbarReader(const ZbarReader&) = delete;
    ZbarReader& operator=(const ZbarReader&) = delete;

    std::string read(const Frame& f) override {
        zbar::zbar_image_t* image = zbar::zbar_image_create();
        // Y800 is zbar's format of one grey byte a pixel, which is the layout of f.grey.
        zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar::zbar_image_set_size(image, unsigned(f.width), unsigned(f.height));
        // The null handler means zbar does not free the buffer. The image only points into f.grey,
        // which therefore has to outlive it; the image is destroyed before this method returns.
        zbar::zbar_image_set_data(image, f.grey.data(), f.grey.size(), nullptr);
        zbar::zbar_scan_image(scanner_, image);
        std::string out;
        // Stops at the first symbol that yields a full number. One whose text has the wrong length
        // leaves out empty, and the search goes on to the next symbol.
        for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s && out.empty();
             s = zbar::zbar_symbol_next(s)) {
            const zbar::zbar_symbol_type_t t = zbar::zbar_symbol_get_type(s);
            const SymbolType type = t == zbar::ZBAR_EAN8   ? SymbolType::EAN8
                                    : t == zbar::ZBAR_UPCE ? SymbolType::UPCE
                                    : t == zbar::ZBAR_UPCA ? SymbolType::UPCA
                                                           : SymbolType::EAN13;
            // The text belongs to the image's symbol, so it is turned into a string of our own
            // before the image is destroyed.
            out = fullNumber(type, zbar::zbar_symbol_get_data(s));
        }
        zbar::zbar_image_destroy(image);
        return out;
    }

private:
    zbar::zbar_image_scanner_t* scanner_;
};

class ZxingReader : public Reader {
public:
    ZxingReader() {
        hints_.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::UPCA |
                          ZXing::BarcodeFormat::EAN8 | ZXing::BarcodeFormat::UPCE);
    }
    // zxing-cpp 1.4 stops on an assertion for some frames of many alike
    // rows, so each frame is read in a child process; a child that dies
    // counts as no reading.
    std::string read(const Frame& f) override {
        // The pipe carries the number from child to parent: the child writes to fds[1], the parent
        // reads from fds[0] until end of file.
        int fds[2];
        if (pipe(fds) != 0) return "";
        const pid_t child = fork();
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            return "";
        }
        if (child == 0) {
            close(fds[0]);
            // The assertion's message is expected; keep the table clean.
            if (FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
            // The child has its own copy of the process memory after fork, so the frame and the
            // hints are at hand without being sent. Only the result has to travel back.
            const std::string n = readHere(f);
            const ssize_t written = write(fds[1], n.data(), n.size());
            // _exit leaves the stdio buffers alone. A plain exit would flush the child's copy of
            // stdout and print pending parts of the table a second time. The status also reports a
            // short write, so that the parent drops an incomplete number.
            _exit(written == ssize_t(n.size()) ? 0 : 1);
        }
        // The parent has to close its own write end before it reads. While that end is open the
        // pipe never reaches end of file, and the loop below would wait forever.
        close(fds[1]);
        std::string out;
        char buf[64];
        for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(got));
        close(fds[0]);
        int status = 0;
        // Collects the child's status, which also keeps finished children from piling up as
        // zombies over thousands of frames. A child ended by a signal, as by abort, fails
        // WIFEXITED and gives no reading, whatever it had written.
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
    }

private:
    std::string readHere(const Frame& f) const {
        // The view refers to the grey buffer without copying it, so it must not outlive the frame.
        const ZXing::ImageView view(f.grey.data(), f.width, f.height, ZXing::ImageFormat::Lum);
        for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints_)) {
            if (!r.isValid()) continue;
            const ZXing::BarcodeFormat fmt = r.format();
            const SymbolType type = fmt == ZXing::BarcodeFormat::EAN8   ? SymbolType::EAN8
                                    : fmt == ZXing::BarcodeFormat::UPCE ? SymbolType::UPCE
                                    : fmt == ZXing::BarcodeFormat::UPCA ? SymbolType::UPCA
                                                                        : SymbolType::EAN13;
            // A valid result whose text does not fit its type is passed over, and the first one
            // that gives a full number wins.
            const std::string n = fullNumber(type, r.text());
            if (!n.empty()) return n;
        }
        return "";
    }

    ZXing::DecodeHints hints_;
};

// The name is the word given to --readers and also the column heading. The unique_ptr makes this
// type movable but not copyable, so the tables take the list by reference.
struct Named {
    std::string name;
    std::unique_ptr<Reader> reader;
};

// The readers come out in the order of the names, which is also the order of the table columns. A
// name that matches none of the tests adds no column.
std::vector<Named> makeReaders(const std::vector<std::string>& names, const std::string& dir) {
    const std::string t = dir + "/symbol_templates.bin", b = dir + "/blur_model.bin";
    std::vector<Named> out;
    for (const std::string& n : names) {
        if (n == "scanline") out.push_back({n, std::make_unique<VexoReader>(DECODE_SCANLINE, t, b)});
        if (n == "hybrid") out.push_back({n, std::make_unique<VexoReader>(DECODE_HYBRID, t, b)});
        if (n == "hmm") out.push_back({n, std::make_unique<VexoReader>(DECODE_HMM, t, b)});
        if (n == "hybrid-grey") out.push_back({n, std::make_unique<VexoReader>(DECODE_HYBRID, t, b, true)});
        if (n == "zbar") out.push_back({n, std::make_unique<ZbarReader>()});
        if (n == "zxing") out.push_back({n, std::make_unique<ZxingReader>()});
    }
    return out;
}

// Empty items are dropped, so "0.3,,0.5," gives two items and an empty string gives none. Spaces
// are kept as part of an item.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// UPC-A shares the EAN-13 type because its bars are those of an EAN-13 number with a leading 0.
BCDTypes detectorType(SymbolType t) {
    return t == SymbolType::EAN8   ? EAN8
           : t == SymbolType::UPCE ? UPCE
                                   : EAN13;
}

// The rendered scenes: "plain" a label over the whole frame; "label" a
// label ending 12 modules beyond the bars, as most real labels do; "defocus"
// that with the defocus blur of a fixed-focus lens; "small" 240 x 240 frames
// at 1.2 to 2 pixels a module like the blurred photos, "small-defocus" those
// with a defocus blur.
synth::RenderSettings sceneSettings(const std::string& scene, double sigma, synth::Random& rng) {
    synth::RenderSettings s;
    s.colour = true;
    // This draw comes before any choice of scene, so plain, label and defocus get the same span
    // from the same generator state. Adding or moving a draw here changes every later random value
    // of the frame.
    s.span = rng.uniform(0.45, 0.60);
    s.noise = 3.0;
    s.blur = sigma;
    if (scene == "plain") return s;
    s.labelMargin = 12.0;
    if (scene == "small" || scene == "small-defocus") {
        s.width = s.height = 240;
        s.moduleWidth = rng.uniform(1.2, 2.0);
    }
    // The whole sigma moves from blur to defocus, so the two are not added up. For small-defocus
    // at 0.7 both blocks run: 240 x 240 pixels, blur 0, defocus 0.7.
    if (scene == "defocus" || scene == "small-defocus") {
        s.blur = 0.0;
        s.defocus = sigma;
    }
    return s;
}

// Writes a misread frame as DIR/sigma-S-frame-I.png, to be looked at with
// vexo-decode or vexo-diagnose.
void saveFrame(const Frame& f, const std::string& dir, double sigma, int index) {
    std::error_code ec;
    // The error code overload does not throw when the folder cannot be made; the failure then
    // shows as the write error below.
    std::filesystem::create_directories(dir, ec);
    char name[64];
    // Sigma 0.5 and frame 7 give /sigma-0.50-frame-7.png. The reader is not part of the name, so
    // two readers that misread the same frame write the same picture to the same file.
    std::snprintf(name, sizeof name, "/sigma-%.2f-frame-%d.png", sigma, index);
    const std::string path = dir + name;
    if (!stbi_write_png(path.c_str(), int(f.width), int(f.height), 3, f.rgb.data(), int(f.width) * 3))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

void renderedTable(std::vector<Named>& readers, const BlurDetector& blur, const std::vector<double>& sigmas,
                   int frames, const std::string& scene, const std::string& misreadDir) {
    std::printf("| sigma |");
    for (const Named& r : readers) std::printf(" %s |", r.name.c_str());
    std::printf(" blur error |\n|---|");
    // Runs one step past the readers to cover the blur error column as well. With five readers
    // that is six cells, after the one for sigma printed above.
    for (size_t i = 0; i <= readers.size(); ++i) std::printf("---|");
    std::printf("\n");
    const SymbolType types[] = {SymbolType::EAN13, SymbolType::UPCA, SymbolType::EAN8, SymbolType::UPCE};
    for (double sigma : sigmas) {
        std::vector<int> read(readers.size(), 0), misread(readers.size(), 0);
        std::vector<double> errors;
        for (int i = 0; i < frames; ++i) {
            // The seed depends on sigma and frame number alone, so a run can be repeated and a
            // single frame found again: sigma 0.5, frame 7 gives 500 * 100003 + 7 = 50001507. The
            // --frames limit of 100000 stays below the factor, so the frames of one sigma do not
            // run into the seeds of the next.
            synth::Random rng(uint64_t(sigma * 1000) * 100003 + uint64_t(i));
            const SymbolType type = types[i % 4];
            const std::optional<synth::Symbol> symbol =
                synth::makeSymbol(type, synth::randomDigits(type, rng));
            const synth::RenderSettings s = sceneSettings(scene, sigma, rng);
            const std::optional<synth::Frame> rendered = synth::renderFrame(*symbol, s, rng.next());
            // A frame that could not be rendered is skipped, yet the rate below still divides by
            // the number of frames asked for, so it counts as unread for every reader.
            if (!rendered) continue;
            Frame f;
            f.width = rendered->width;
            f.height = rendered->height;
            f.rgb = rendered->pixels;
            f.expected = fullNumber(type, symbol->reading);
            fillGrey(f);
            for (size_t r = 0; r < readers.size(); ++r) {
                const std::string got = readers[r].reader->read(f);
                if (got == f.expected) {
                    ++read[r];
                } else if (!got.empty()) {
                    ++misread[r];
                    std::fprintf(stderr, "misread by %s: sigma %.2f frame %d, %s read as %s\n",
                                 readers[r].name.c_str(), sigma, i, f.expected.c_str(), got.c_str());
                    if (!misreadDir.empty()) saveFrame(f, misreadDir, sigma, i);
                }
            }
            // The estimate is made once a frame, apart from the readers, and is told the true
            // symbol type. Frames without features are left out of the median.
            if (const auto features = train::frameFeatures(*rendered)) {
                const double truth = train::blurLevelPerSigma * sigma;
                errors.push_back(std::fabs(blur.detect_blur(*features, detectorType(type)) - truth) / truth);
            }
        }
        std::sort(errors.begin(), errors.end());
        std::printf("| %.1f |", sigma);
        for (size_t r = 0; r < readers.size(); ++r)
            std::printf(" %.0f %% (%d) |", 100.0 * read[r] / frames, misread[r]);
        // Takes the element at size / 2 of the sorted errors: the 51st smallest of 100. If no
        // frame gave features the column shows -1.0 %.
        std::printf(" %.1f %% |\n", errors.empty() ? -1.0 : 100.0 * errors[errors.size() / 2]);
        std::fflush(stdout);
    }
}

// The blur estimate's median relative error across frame sizes and module
// widths: rows are frame width x pixels a module, columns the sigmas.
void blurSizeTable(const BlurDetector& blur, const std::vector<double>& sigmas, int frames) {
    const SymbolType types[] = {SymbolType::EAN13, SymbolType::UPCA, SymbolType::EAN8, SymbolType::UPCE};
    std::printf("\nBlur estimate, median relative error, %d frames per cell\n\n| width | px/module |", frames);
    for (double sigma : sigmas) std::printf(" %.1f |", sigma);
    std::printf("\n|---|---|");
    for (size_t i = 0; i < sigmas.size(); ++i) std::printf("---|");
    std::printf("\n");
    for (int width : {240, 480, 640, 1280}) {
        for (double ppm : {1.0, 1.5, 2.5, 4.0}) {
            // Leaves out combinations that would not fit the frame. At width 240 the limit is 204
            // pixels: 1.5 pixels a module need 169.5 and stay, 2.5 need 282.5 and are skipped.
            if (ppm * 113 > 0.85 * width) continue;
            std::printf("| %d | %.1f |", width, ppm);
            for (double sigma : sigmas) {
                std::vector<double> errors;
                for (int i = 0; i < frames; ++i) {
                    // Sigma, width, module width and frame number all enter the seed, so a cell
                    // gives the same result in each run, whichever other sigmas are listed.
                    synth::Random rng(uint64_t(sigma * 1000) * 7919 + uint64_t(width) * 31 + uint64_t(ppm * 10) +
                                      uint64_t(i) * 1000003);
                    const SymbolType type = types[i % 4];
                    const std::optional<synth::Symbol> symbol =
                        synth::makeSymbol(type, synth::randomDigits(type, rng));
                    synth::RenderSettings s;
                    s.colour = true;
                    s.width = width;
                    s.height = width == 240 ? 240 : width * 3 / 4;
                    s.moduleWidth = ppm;
                    s.noise = 3.0;
                    s.blur = sigma;
                    const std::optional<synth::Frame> rendered = synth::renderFrame(*symbol, s, rng.next());
                    const auto features = rendered ? train::frameFeatures(*rendered) : std::nullopt;
                    const double truth = train::blurLevelPerSigma * sigma;
                    // Unlike in renderedTable, a frame without an estimate counts as an error of
                    // 100 %. Each cell thus has exactly one error per frame, and as --frames is at
                    // least 1 the median below has an element to pick.
                    errors.push_back(features ? std::fabs(blur.detect_blur(*features, detectorType(type)) - truth) /
                                                    truth
                                              : 1.0);
                }
                std::sort(errors.begin(), errors.end());
                std::printf(" %.0f %% |", 100.0 * errors[errors.size() / 2]);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
}

// rfind with position 0 tests only the start of the name, so upca-6 gives UPC-A. Folders with none
// of these prefixes are taken as EAN-13.
SymbolType folderType(const std::string& name) {
    if (name.rfind("ean8", 0) == 0) return SymbolType::EAN8;
    if (name.rfind("upce", 0) == 0) return SymbolType::UPCE;
    if (name.rfind("upca", 0) == 0) return SymbolType::UPCA;
    return SymbolType::EAN13;
}

bool loadPhoto(const std::string& path, Frame& f) {
    int w = 0, h = 0, c = 0;
    // The last argument asks for three channels whatever the file holds, so the size computed
    // below fits grey and transparent PNGs too; c receives the file's own channel count. On
    // failure the frame is left as it was.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &c, 3);
    if (!data) return false;
    f.width = w;
    f.height = h;
    f.rgb.assign(data, data + size_t(w) * h * 3);
    stbi_image_free(data);
    fillGrey(f);
    return true;
}

// The blur estimate on the blurred photos against the blur fitted to each
// (upca-6-measured.tsv beside the photo folders): at the fitted band row.
void blurPhotoTable(const BlurDetector& blur, const std::string& realset) {
    std::ifstream in(realset + "/upca-6-measured.tsv");
    if (!in) return;
    std::printf("\nBlur estimate on upca-6 at the fitted band row\n\n| photo | fitted sigma | estimate |\n|---|---|---|\n");
    std::vector<double> errors;
    for (std::string line; std::getline(in, line);) {
        // Skips blank lines, # comments and the heading line, which begins with "file".
        if (line.empty() || line[0] == '#' || line.rfind("file", 0) == 0) continue;
        std::istringstream fields(line);
        std::string file;
        double row = 0, left = 0, right = 0, ppm = 0, sigma = 0;
        // The fields are separated by whitespace and read in a fixed order; left, right and ppm
        // are read only to get to sigma. A line with a missing or non-numeric field is skipped.
        if (!(fields >> file >> row >> left >> right >> ppm >> sigma)) continue;
        Frame f;
        if (!loadPhoto(realset + "/upca-6/" + file, f)) continue;
        synth::Frame frame;
        frame.width = f.width;
        frame.height = f.height;
        frame.channels = 3;
        frame.pixels = f.rgb;
        // The row is passed as an offset from the middle of the picture: row 300 in a photo 480
        // high gives 60, row 200 gives -40.
        const auto features = train::frameFeatures(frame, int(row) - f.height / 2);
        // A photo without features is printed with -1.00 and stays in the median with a large
        // error: for a fitted sigma of 0.5 it is 1.5 / 0.5, or 300 %.
        const double estimate = features ? blur.detect_blur(*features, EAN13) : -1.0;
        errors.push_back(std::fabs(estimate - sigma) / sigma);
        std::printf("| %s | %.2f | %.2f |\n", file.c_str(), sigma, estimate);
    }
    if (errors.empty()) return;
    std::sort(errors.begin(), errors.end());
    std::printf("\nmedian relative error %.0f %%\n", 100.0 * errors[errors.size() / 2]);
}

Frame turned(const Frame& f) {
    Frame t = f;
    const size_t n = size_t(f.width) * f.height;
    // Reversing the order of the pixels turns the picture by 180 degrees. In a 4 x 2 frame pixel 0
    // at the top left takes pixel 7 at the bottom right. The three channels keep their order
    // within a pixel, and the expected number comes along with the copy.
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) t.rgb[3 * i + c] = f.rgb[3 * (n - 1 - i) + c];
    fillGrey(t);
    return t;
}

void realTable(std::vector<Named>& readers, const std::string& dir) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(dir)) {
        std::printf("\n(no real set at %s)\n", dir.c_str());
        return;
    }
    std::printf("\nReal photos (each also tried turned by 180 degrees)\n\n| folder | photos |");
    for (const Named& r : readers) std::printf(" %s |", r.name.c_str());
    std::printf("\n|---|---|");
    for (size_t i = 0; i < readers.size(); ++i) std::printf("---|");
    std::printf("\n");
    std::vector<fs::path> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_directory()) folders.push_back(e.path());
    // A directory iterator promises no order; sorting keeps the rows the same from run to run.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        std::vector<fs::path> images;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".png") images.push_back(e.path());
        std::sort(images.begin(), images.end());
        const SymbolType type = folderType(folder.filename().string());
        std::vector<int> read(readers.size(), 0), misread(readers.size(), 0);
        int count = 0;
        for (const fs::path& image : images) {
            // The true number is the first word of the text file beside the photo, a.txt for
            // a.png. Photos without one are skipped and not counted.
            fs::path txt = image;
            txt.replace_extension(".txt");
            std::ifstream in(txt);
            std::string expected;
            if (!(in >> expected)) continue;
            Frame f;
            if (!loadPhoto(image.string(), f)) continue;
            // The text is brought to the same full form the readers return, so 12 digits in a upca
            // folder become 13 before they are compared.
            f.expected = fullNumber(type, expected);
            ++count;
            const Frame t = turned(f);
            for (size_t r = 0; r < readers.size(); ++r) {
                std::string got = readers[r].reader->read(f);
                // The turned photo is tried only after an empty result. A wrong number from the
                // upright photo stands as a misread.
                if (got.empty()) got = readers[r].reader->read(t);
                if (got == f.expected)
                    ++read[r];
                else if (!got.empty())
                    ++misread[r];
            }
        }
        std::printf("| %s | %d |", folder.filename().c_str(), count);
        for (size_t r = 0; r < readers.size(); ++r) std::printf(" %d (%d) |", read[r], misread[r]);
        std::printf("\n");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    toolcommon::logToStderr("vexo-train-eval");
    std::string models = VEXO_SOURCE_MODELS_DIR;
    int frames = 100;
    std::string sigmaList = "0.3,0.5,0.7,0.9,1.1,1.3,1.5";
    std::string readerList = "scanline,hybrid,hmm,zbar,zxing";
    std::string realset = VEXO_SOURCE_REALSET_DIR;
    bool noRendered = false;
    bool blurCheck = false;
    std::string scene = "plain";
    std::string misreadDir;
    CLI::App app("Decode rates of the trained models beside zbar and zxing-cpp.");
    // capture_default_str puts the variable's present value into the help text, so the defaults
    // have to be set before the options are added.
    app.add_option("--models", models, "folder of symbol_templates.bin and blur_model.bin")
        ->capture_default_str();
    app.add_option("--frames", frames, "rendered frames per sigma")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--sigmas", sigmaList, "blur sigmas in modules")->capture_default_str();
    app.add_option("--readers", readerList, "readers to compare")->capture_default_str();
    app.add_option("--realset", realset, "folder of real photos ('' to skip)")->capture_default_str();
    app.add_flag("--no-rendered", noRendered, "only the real photos");
    app.add_option("--scene", scene, "rendered scene: plain, label, defocus, small or small-defocus")
        ->check(CLI::IsMember({"plain", "label", "defocus", "small", "small-defocus"}))
        ->capture_default_str();
    app.add_option("--misreads", misreadDir, "folder to write each misread rendered frame to, as PNG");
    app.add_flag("--blur-check", blurCheck,
                 "only the blur estimate: across frame sizes and module widths, and on upca-6");
    // Returns from main on --help or a bad option, so no model is loaded in those cases.
    CLI11_PARSE(app, argc, argv);

    std::vector<Named> readers = makeReaders(split(readerList), models);
    BlurDetector blur(1);
    // This is the same blur model file that makeReaders hands to the facade readers, so the blur
    // column and their rates belong to one set of models.
    blur.load((models + "/blur_model.bin").c_str());
    std::vector<double> sigmas;
    for (const std::string& s : split(sigmaList)) sigmas.push_back(std::stod(s));
    // The check replaces the reader tables altogether. An empty --realset leaves out the photo
    // part here, as it does for the real photos below.
    if (blurCheck) {
        blurSizeTable(blur, sigmas, frames);
        if (!realset.empty()) blurPhotoTable(blur, realset);
        return 0;
    }
    if (!noRendered) {
        std::printf("Rendered colour frames (%s), %d per sigma: correct readings (misreads)\n\n", scene.c_str(),
                    frames);
        renderedTable(readers, blur, sigmas, frames, scene, misreadDir);
    }
    if (!realset.empty()) realTable(readers, realset);
    return 0;
}
