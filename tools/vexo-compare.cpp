// vexo-compare: this library beside zbar and zxing-cpp on the same frames.
//
// Every reader runs in this process and is called directly on the same
// pixels: each frame is made once in memory, then every reader in turn reads
// it, timed around its own call, the call repeated until 2 ms have passed;
// the mean of those calls is the reader's time on the frame. Making or
// loading the frame is not timed. Prints one table per set of frames: the
// frames each reader read (per group of the set and in all), the frames it
// misread, and the median, 90th-percentile and largest time per frame. The
// sets: sharp renders, scenes without a barcode, printed bars and text
// without a symbol, a blur sweep from 0.3 to 1.5 modules (with the frames
// that the scan-line decoder missed and the hybrid one read), the sets of
// blurred frames that the reading of blurred symbols is measured on (Gaussian
// blur of 0.3 to 1.3 modules, defocus, and small 240 x 240 frames; a table
// each, then all of them in one), and the real photos of ../shared/realset
// when it is there, per folder. With --only-blurred, only the sets without a
// symbol and the blurred sets, for a quick run while working on blurred
// reading.
//
// Readers: this library's vexo::Reader with its defaults (scan mode, hybrid
// decoder), its scan with the scan-line decoder alone, and its plain mode,
// on the grey plane; zbar and zxing-cpp (default and fast settings) on the
// grey plane when the tool was built with them; then the facade's
// scan-line decoder on the grey plane, and its hybrid and HMM decoders on
// the colour plane when the model files are there. Every reader looks for
// EAN-13, UPC-A, EAN-8 and UPC-E only and is given no expected type. Readings
// are compared as GTIN-13 numbers (Gtin.h).
//
// zxing-cpp 1.4 stops its process on a failed assertion when many rows of a
// frame are exactly alike; every rendered frame carries sensor noise for
// that reason, and none of the sets has such a frame.

#include "LogToStderr.h"
#include "compare/BlurPlot.h"
#include "compare/FacadeReader.h"
#include "compare/FrameSets.h"
#include "compare/Gtin.h"
#include "compare/Reader.h"
#include "compare/ResultTable.h"
#include "compare/Section.h"
#include "compare/Timing.h"
#include "compare/VexoReader.h"
#ifdef VEXO_HAVE_ZBAR
#include "compare/ZbarReader.h"
#include <zbar.h>
#endif
#ifdef VEXO_HAVE_ZXING
#include "compare/ZxingReader.h"
#include <ZXing/ZXVersion.h>
#endif

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace compare;

struct Options {
    int frames = 100;       // per set of rendered frames
    int blurFrames = 40;    // per blur level
    int blurredFrames = 30; // per blurred set
    bool onlyBlurred = false;
    uint64_t seed = 1;
    std::string models = VEXO_SOURCE_DIR "/data/models";
    std::string realset = VEXO_SOURCE_DIR "/../shared/realset";
    bool misses = false; // list the frames this library's readers missed
    bool plot = false;
    std::string plotFile = "vexo-compare-blur.png";
};

struct Lineup {
    std::vector<std::unique_ptr<Reader>> readers;
    std::vector<bool> ours; // per reader: one of this library's
    std::optional<std::size_t> scanline;
    std::optional<std::size_t> hybrid;
    std::optional<std::size_t> zxingFast;
    std::optional<std::size_t> zxingDefault;
    std::vector<std::string> notes;

    std::size_t add(std::unique_ptr<Reader> reader, bool isOurs) {
        readers.push_back(std::move(reader));
        ours.push_back(isOurs);
        return readers.size() - 1;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& r : readers) n.push_back(r->name());
        return n;
    }
};

bool readable(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

// vexo::Reader with its default models; a reader that cannot be built is
// left out with a note.
void addVexoReaders(Lineup& l) {
    vexo::ReaderOptions scan, scanline, plain;
    scanline.algorithm = vexo::Algorithm::ScanLine;
    plain.mode = vexo::Mode::Plain;
    const std::pair<const char*, vexo::ReaderOptions> readers[] = {
        {"vexo-scan", scan}, {"vexo-scanline-scan", scanline}, {"vexo-plain", plain}};
    for (const auto& [name, options] : readers) {
        try {
            l.add(std::make_unique<VexoReader>(name, options), true);
        } catch (const vexo::Error& e) {
            l.notes.push_back(std::string(name) + " left out: " + e.what());
        }
    }
}

void addPeers(Lineup& l) {
#ifdef VEXO_HAVE_ZBAR
    unsigned major = 0, minor = 0, patch = 0;
    zbar::zbar_version(&major, &minor, &patch);
    l.notes.push_back("zbar " + std::to_string(major) + "." + std::to_string(minor) + "." +
                      std::to_string(patch) + ": every row and column scanned (its default)");
    l.add(std::make_unique<ZbarReader>(), false);
#else
    l.notes.push_back("built without zbar (libzbar-dev)");
#endif
#ifdef VEXO_HAVE_ZXING
    l.notes.push_back("zxing-cpp " + std::to_string(ZXING_VERSION_MAJOR) + "." +
                      std::to_string(ZXING_VERSION_MINOR) + "." + std::to_string(ZXING_VERSION_PATCH) +
                      ", ReadBarcode: zxing = its default hints; zxing-fast = tryHarder, tryRotate and "
                      "tryDownscale off");
    l.zxingDefault = l.add(std::make_unique<ZxingReader>(false), false);
    l.zxingFast = l.add(std::make_unique<ZxingReader>(true), false);
#else
    l.notes.push_back("built without zxing-cpp (libzxing-dev)");
#endif
}

void addFacadeReaders(Lineup& l, const Options& o) {
    l.scanline = l.add(std::make_unique<FacadeReader>(DECODE_SCANLINE, "", ""), true);
    const std::string templates = o.models + "/symbol_templates.bin", blur = o.models + "/blur_model.bin";
    if (!readable(templates) || !readable(blur)) {
        l.notes.push_back("no model files in " + o.models +
                          ": the facade's hybrid and HMM decoders are left out");
        return;
    }
    l.hybrid = l.add(std::make_unique<FacadeReader>(DECODE_HYBRID, templates, blur), true);
    l.add(std::make_unique<FacadeReader>(DECODE_HMM, templates, blur), true);
}

// The readers in the order they read each frame: this library's reader
// first, the facade's decoders last.
Lineup makeLineup(const Options& o) {
    Lineup l;
    addVexoReaders(l);
    addPeers(l);
    addFacadeReaders(l, o);
    return l;
}

Outcome judge(const std::vector<std::string>& readings, const std::vector<std::string>& expected) {
    if (readings.empty()) return Outcome::Nothing;
    return matches(readings, expected) ? Outcome::Read : Outcome::Misread;
}

// One line on standard error for a frame that a reader did not read correctly.
void reportMiss(const std::string& section, const std::string& reader, const CompareFrame& frame,
                Outcome outcome, const std::vector<std::string>& readings) {
    if (outcome == Outcome::Read || (frame.expected.empty() && readings.empty())) return;
    std::cerr << section << ": " << reader;
    if (readings.empty())
        std::cerr << " missed " << frame.name << '\n';
    else
        std::cerr << " read " << readings.front() << " in " << frame.name << '\n';
}

// Runs every reader on `count` frames made by `frameAt`, frame after frame,
// each reader in turn on the frame; a frame that cannot be made is left out.
// A frame without a group of its own counts in the group `name`. With
// `misses`, names on standard error each frame that one of this library's
// readers did not read correctly.
Section runSection(Lineup& lineup, const std::string& name, int count,
                   const std::function<std::optional<CompareFrame>(int)>& frameAt, bool misses) {
    const std::size_t n = lineup.readers.size();
    Section section(name, n);
    std::vector<std::string> readings;
    std::vector<Attempt> attempts(n);
    for (int i = 0; i < count; ++i) {
        const std::optional<CompareFrame> frame = frameAt(i);
        if (!frame || frame->gray.empty()) continue;
        for (std::size_t r = 0; r < n; ++r) {
            Attempt& a = attempts[r];
            a.micros = timeReader(*lineup.readers[r], *frame, readings);
            a.outcome = judge(readings, frame->expected);
            if (misses && lineup.ours[r])
                reportMiss(name, lineup.readers[r]->name(), *frame, a.outcome, readings);
        }
        section.add(frame->group.empty() ? name : frame->group, attempts);
    }
    return section;
}

std::string blurName(double blur) {
    char text[32];
    std::snprintf(text, sizeof text, "blur %.1f", blur);
    return text;
}

double ratio(double ours, double peer) {
    return peer > 0 ? ours / peer : 0.0;
}

// The lines that say how the facade's decoders stand against the goals.
void printGoals(const Lineup& l, const Section& sharp, const std::vector<const Section*>& none,
                const Section& scanMissed, const Section& hmmOnly) {
    std::cout << "\nGoals (ratios of median times per frame):\n";
    if (l.zxingFast && l.scanline) {
        const Tally ours = sharp.tally(*l.scanline), fast = sharp.tally(*l.zxingFast);
        std::printf(
            "- sharp: facade-scanline / zxing-fast = %.2f (goal <= 1.0), read %.1f %% against %.1f %%\n",
            ratio(ours.median, fast.median), ours.readRate(), fast.readRate());
        for (const Section* set : none)
            std::printf("- %s: facade-scanline / zxing-fast = %.2f (goal <= 1.0)\n", set->name().c_str(),
                        ratio(set->tally(*l.scanline).median, set->tally(*l.zxingFast).median));
    } else {
        std::cout << "- zxing-cpp is not built in: no goal can be checked\n";
    }
    if (!l.hybrid || !l.zxingDefault) {
        if (!l.hybrid) std::cout << "- blurred frames: no model files, the hybrid decoder is not measured\n";
        return;
    }
    if (scanMissed.frames() > 0) {
        const Tally ours = scanMissed.tally(*l.hybrid), peer = scanMissed.tally(*l.zxingDefault);
        std::printf("- blurred, not read by facade-scanline (%zu frames): facade-hybrid / zxing = %.2f, "
                    "facade-hybrid read %.1f %%\n",
                    scanMissed.frames(), ratio(ours.median, peer.median), ours.readRate());
    }
    if (hmmOnly.frames() == 0) {
        std::cout << "- blurred, read only by the HMM decoder: no such frame in the sweep\n";
        return;
    }
    std::printf("- blurred, read only by the HMM decoder (%zu frames): facade-hybrid / zxing = %.2f "
                "(goal <= 3.0)\n",
                hmmOnly.frames(),
                ratio(hmmOnly.tally(*l.hybrid).median, hmmOnly.tally(*l.zxingDefault).median));
}

struct NoSymbolSets {
    Section none, bars, text;
};

// The sets without a symbol: scenes, printed bars and text.
NoSymbolSets runNoSymbolSets(Lineup& lineup, const ResultTable& table, const Options& o) {
    NoSymbolSets sets{
        runSection(
            lineup, "no barcode", o.frames,
            [&](int i) { return std::optional<CompareFrame>(sceneFrame(i, o.seed)); }, o.misses),
        runSection(
            lineup, "printed bars, no symbol", o.frames,
            [&](int i) { return std::optional<CompareFrame>(clutterFrame(i, true, o.seed)); }, o.misses),
        runSection(
            lineup, "text, no symbol", o.frames,
            [&](int i) { return std::optional<CompareFrame>(clutterFrame(i, false, o.seed)); }, o.misses)};
    table.print(std::cout, sets.none);
    table.print(std::cout, sets.bars);
    table.print(std::cout, sets.text);
    return sets;
}

// The blur sweep, a group per level.
Section runSweep(Lineup& lineup, const Options& o) {
    Section sweep("blur 0.3-1.5", lineup.readers.size());
    for (int step = 0; step <= 12; ++step) {
        const double blur = 0.3 + 0.1 * step;
        sweep.append(runSection(
            lineup, blurName(blur), o.blurFrames,
            [&](int i) {
                return std::optional<CompareFrame>(symbolFrame(i, blur, blur, o.seed + 100 + uint64_t(step)));
            },
            o.misses));
    }
    return sweep;
}

// The blurred sets, a table each, then all of them in one table with a row
// per set.
void runBlurredSets(Lineup& lineup, const ResultTable& table, const Options& o) {
    Section all("blurred frames, all sets", lineup.readers.size());
    for (std::size_t set = 0; set < blurredSets().size(); ++set) {
        const Section section = runSection(
            lineup, std::string("blurred frames, ") + blurredSets()[set].name, o.blurredFrames,
            [&](int i) { return std::optional<CompareFrame>(blurredFrame(set, i, o.seed)); }, o.misses);
        table.print(std::cout, section);
        all.append(section);
    }
    table.print(std::cout, all);
}

// The read rate against blur over the sweep, as a PNG and a CSV; false when
// it cannot be written.
bool writePlot(const Lineup& lineup, const Section& sweep, const Options& o) {
    std::vector<BlurRates> rates;
    for (const std::string& level : sweep.groups()) {
        BlurRates row{std::stod(level.substr(5)), {}};
        for (std::size_t r = 0; r < lineup.readers.size(); ++r)
            row.rates.push_back(sweep.tally(r, level).readRate());
        rates.push_back(row);
    }
    const std::string problem = writeBlurPlot(o.plotFile, lineup.names(), rates);
    if (!problem.empty()) {
        std::cerr << "vexo-compare: " << problem << '\n';
        return false;
    }
    std::cout << "\nplot: " << o.plotFile << " (data beside it, .csv)\n";
    return true;
}

// The real photos, per folder; a note when there are none.
void runRealset(Lineup& lineup, const ResultTable& table, const Options& o) {
    std::vector<std::string> skipped;
    const std::vector<RealPhoto> photos = realPhotos(o.realset, skipped);
    for (const std::string& photo : skipped)
        std::cerr << "vexo-compare: no NAME.txt beside " << photo << '\n';
    if (photos.empty()) {
        std::cout << "\nnote: no real set at " << o.realset << ": skipped\n";
        return;
    }
    int unreadable = 0;
    const auto photoAt = [&](int i) {
        std::optional<CompareFrame> frame = loadPhoto(photos[std::size_t(i)]);
        if (!frame) {
            std::cerr << "vexo-compare: cannot read " << photos[std::size_t(i)].image << '\n';
            ++unreadable;
        }
        return frame;
    };
    table.print(std::cout, runSection(lineup, "real photos", int(photos.size()), photoAt, o.misses));
    if (unreadable > 0) std::cout << "\nnote: photos that could not be read: " << unreadable << '\n';
}

} // namespace

int main(int argc, char** argv) {
    toolcommon::logToStderr("vexo-compare");
    Options o;
    CLI::App app{"Compares this library's readers with zbar and zxing-cpp on the same frames."};
    app.add_option("--frames", o.frames, "frames per set of rendered frames (sharp, no barcode)")
        ->check(CLI::Range(1, 100000));
    app.add_option("--blur-frames", o.blurFrames, "frames per blur level of the sweep")
        ->check(CLI::Range(1, 100000));
    app.add_option("--blurred-frames", o.blurredFrames, "frames per blurred set")
        ->check(CLI::Range(1, 100000));
    app.add_option("--seed", o.seed, "seed of the rendered frames (another seed, other frames)");
    app.add_option("--models", o.models, "folder of symbol_templates.bin and blur_model.bin (facade)");
    app.add_option("--realset", o.realset, "folder of real photos (empty: skip them)");
    app.add_flag("--misses", o.misses, "name on standard error every frame this library missed or misread");
    CLI::Option* plot =
        app.add_flag("--plot", o.plot, "write the read rate against blur as a PNG, with a CSV beside it");
    app.add_option("--plot-file", o.plotFile, "PNG file of --plot");
    app.add_flag("--only-blurred", o.onlyBlurred,
                 "only the blurred sets and the sets without a symbol (no sharp, 1920 x 1080, sweep, real "
                 "photos or goals)")
        ->excludes(plot);
    CLI11_PARSE(app, argc, argv);

    Lineup lineup = makeLineup(o);
    for (const std::string& note : lineup.notes) std::cout << "note: " << note << '\n';
    const ResultTable table(lineup.names());
    std::cout
        << (o.onlyBlurred ? "\nRendered frames 640 x 480, and one set of 240 x 240."
                          : "\nRendered frames 640 x 480, one set of 1920 x 1080 and one of 240 x 240.")
        << " Time per frame in µs: each reader's own call, repeated until 2 ms have passed, the mean of "
           "those calls.\n";
    if (o.onlyBlurred) {
        runNoSymbolSets(lineup, table, o);
        runBlurredSets(lineup, table, o);
        return 0;
    }

    const Section sharp = runSection(
        lineup, "sharp (blur 0-0.3)", o.frames,
        [&](int i) { return std::optional<CompareFrame>(symbolFrame(i, 0.0, 0.3, o.seed)); }, o.misses);
    table.print(std::cout, sharp);
    const NoSymbolSets noSymbol = runNoSymbolSets(lineup, table, o);
    table.print(std::cout,
                runSection(
                    lineup, "1920 x 1080, small and turned", o.frames,
                    [&](int i) { return std::optional<CompareFrame>(turnedFrame(i, o.seed)); }, o.misses));

    const Section sweep = runSweep(lineup, o);
    table.print(std::cout, sweep);
    Section hmmOnly("", lineup.readers.size()), scanMissed("", lineup.readers.size());
    if (lineup.hybrid && lineup.scanline) {
        scanMissed = sweep.notReadBy(*lineup.scanline, "blur, not read by facade-scanline");
        hmmOnly = sweep.onlyReadBy(*lineup.hybrid, *lineup.scanline,
                                   "blur, read by facade-hybrid and not by facade-scanline");
        table.print(std::cout, scanMissed);
        table.print(std::cout, hmmOnly);
    }
    runBlurredSets(lineup, table, o);

    if (!o.realset.empty()) runRealset(lineup, table, o);

    printGoals(lineup, sharp, {&noSymbol.none, &noSymbol.bars, &noSymbol.text}, scanMissed, hmmOnly);
    if (o.plot && !writePlot(lineup, sweep, o)) return 1;
    return 0;
}
