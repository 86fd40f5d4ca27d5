// vexo-compare: this library beside zbar and zxing-cpp on the same frames.
//
// Every frame is made once in memory and handed to every reader in turn (the
// order rotates from frame to frame), so that the machine's noise falls on
// all of them alike. Prints one table: per set of frames and reader the
// frames, correct readings, misreadings, the median and 90th-percentile time
// per frame, and the ratio of this library's median time to each other
// reader's. The sets: sharp renders, scenes without a barcode, a blur sweep
// from 0.3 to 1.5 modules (with the frames that only the HMM decoder read),
// and the real photos of ../shared/realset when it is there.
//
// Readers: the scan-line decoder on the grey plane; the hybrid and HMM
// decoders on the colour plane when the model files are there; zbar and
// zxing-cpp (fast and default settings) on the grey plane when the tool was
// built with them. Every reader looks for EAN-13, UPC-A, EAN-8 and UPC-E
// only and is given no expected type.

#include "LogToStderr.h"
#include "compare/BlurPlot.h"
#include "compare/CpuPinning.h"
#include "compare/FrameSets.h"
#include "compare/Reader.h"
#include "compare/Readings.h"
#include "compare/ResultTable.h"
#include "compare/Section.h"
#include "compare/VexoReader.h"
#include "compare/VexoScanReader.h"
#ifdef VEXO_HAVE_ZBAR
#include "compare/ZbarReader.h"
#include <zbar.h>
#endif
#ifdef VEXO_HAVE_ZXING
#include "compare/IsolatedReader.h"
#include "compare/ZxingReader.h"
#include <ZXing/ZXVersion.h>
#endif

#include <CLI/CLI.hpp>

#include <cmath>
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
    int frames = 100;    // per set of rendered frames
    int blurFrames = 40; // per blur level
    uint64_t seed = 1;
    std::string models = VEXO_SOURCE_DIR "/data/models";
    std::string realset = VEXO_SOURCE_DIR "/../shared/realset";
    bool misses = false; // list the frames this library's readers missed
    bool plot = false;
    std::string plotFile = "vexo-compare-blur.png";
};

struct Lineup {
    std::vector<std::unique_ptr<Reader>> readers;
    std::size_t scanline = 0;
    std::optional<std::size_t> hybrid;
    std::optional<std::size_t> zxingFast;
    std::optional<std::size_t> zxingDefault;
    std::vector<std::string> notes;

    // This library's readers come first.
    bool isOurs(std::size_t reader) const { return reader < firstPeer; }
    std::size_t firstPeer = 1;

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

Lineup makeLineup(const Options& o) {
    Lineup l;
    l.readers.push_back(std::make_unique<VexoReader>(DECODE_SCANLINE, "", ""));
    const std::string templates = o.models + "/symbol_templates.bin", blur = o.models + "/blur_model.bin";
    if (readable(templates) && readable(blur)) {
        l.hybrid = l.readers.size();
        l.readers.push_back(std::make_unique<VexoReader>(DECODE_HYBRID, templates, blur));
        l.readers.push_back(std::make_unique<VexoReader>(DECODE_HMM, templates, blur));
        l.readers.push_back(std::make_unique<VexoScanReader>(DECODE_HYBRID, templates, blur));
    } else {
        l.readers.push_back(std::make_unique<VexoScanReader>(DECODE_SCANLINE, "", ""));
        l.notes.push_back("no model files in " + o.models + ": the hybrid and HMM decoders are left out");
    }
    l.firstPeer = l.readers.size();
#ifdef VEXO_HAVE_ZBAR
    unsigned major = 0, minor = 0, patch = 0;
    zbar::zbar_version(&major, &minor, &patch);
    l.notes.push_back("zbar " + std::to_string(major) + "." + std::to_string(minor) + "." +
                      std::to_string(patch) + ": every row and column scanned (its default)");
    l.readers.push_back(std::make_unique<ZbarReader>());
#else
    l.notes.push_back("built without zbar (libzbar-dev)");
#endif
#ifdef VEXO_HAVE_ZXING
    l.notes.push_back("zxing-cpp " + std::to_string(ZXING_VERSION_MAJOR) + "." +
                      std::to_string(ZXING_VERSION_MINOR) + "." + std::to_string(ZXING_VERSION_PATCH) +
                      ": fast = tryHarder, tryRotate and tryDownscale off; default = its defaults");
    l.zxingFast = l.readers.size();
    // Run apart: the library may stop its process on a failed assertion.
    for (bool fast : {true, false}) {
        (fast ? l.zxingFast : l.zxingDefault) = l.readers.size();
        l.readers.push_back(std::make_unique<IsolatedReader>(
            fast ? "zxing fast" : "zxing default", [fast] { return std::make_unique<ZxingReader>(fast); }));
    }
#else
    l.notes.push_back("built without zxing-cpp (libzxing-dev)");
#endif
    return l;
}

Outcome judge(const std::vector<RawReading>& readings, const std::string& expected) {
    if (readings.empty()) return Outcome::Nothing;
    for (const RawReading& r : readings)
        if (!expected.empty() && fullNumber(r.symbology, r.text) == expected) return Outcome::Read;
    return Outcome::Misread;
}

// One line on standard error for a frame that a reader did not read correctly.
void reportMiss(const std::string& section, const std::string& reader, const CompareFrame& frame,
                const Attempt& attempt, const std::vector<RawReading>& readings) {
    if (attempt.outcome == Outcome::Read || (frame.expected.empty() && readings.empty())) return;
    std::cerr << section << ": " << reader;
    if (readings.empty())
        std::cerr << " missed " << frame.name << '\n';
    else
        std::cerr << " read " << readings.front().text << " in " << frame.name << '\n';
}

// Runs every reader on `count` frames made by `frameAt`; a frame that cannot
// be made is left out. The frames come in groups of `streamLength`, and each
// reader reads a whole group in turn, as an app reads a stream of frames with
// one reader: taking the readers in turn on every frame would time each one
// with the others' data in the caches, which only the reader in a worker
// process escaped. Before a group each reader reads its first frame once
// untimed, so that buffers sized on a first call are not counted. With
// `misses`, names on standard error each frame that one of this library's
// readers did not read correctly.
Section runSection(Lineup& lineup, const std::string& name, int count,
                   const std::function<std::optional<CompareFrame>(int)>& frameAt, bool misses) {
    constexpr int streamLength = 16;
    const std::size_t n = lineup.readers.size();
    Section section(name, n);
    std::vector<RawReading> readings;
    // Each frame is copied into this buffer just before its call, as a camera
    // callback hands a frame over; the worker of an isolated reader copies
    // the frame the same way, so every reader starts from a freshly written
    // frame.
    CompareFrame delivered;
    for (int first = 0; first < count; first += streamLength) {
        std::vector<CompareFrame> group;
        for (int i = first; i < std::min(count, first + streamLength); ++i) {
            std::optional<CompareFrame> frame = frameAt(i);
            if (frame && !frame->gray.empty()) group.push_back(std::move(*frame));
        }
        if (group.empty()) continue;
        std::vector<std::vector<Attempt>> attempts(group.size(), std::vector<Attempt>(n));
        for (std::size_t r = 0; r < n; ++r) {
            delivered = group.front();
            lineup.readers[r]->read(delivered, readings);
            for (std::size_t f = 0; f < group.size(); ++f) {
                delivered = group[f];
                Attempt& a = attempts[f][r];
                a.micros = lineup.readers[r]->read(delivered, readings);
                a.outcome = judge(readings, group[f].expected);
                if (misses && lineup.isOurs(r))
                    reportMiss(name, lineup.readers[r]->name(), group[f], a, readings);
            }
        }
        for (const std::vector<Attempt>& frame : attempts) section.add(frame);
    }
    return section;
}

std::string blurName(double blur) {
    char text[32];
    std::snprintf(text, sizeof text, "blur %.1f", blur);
    return text;
}

// The lines that say how the library stands against the goals.
void printGoals(const Lineup& l, const Section& sharp, const std::vector<const Section*>& none,
                const Section& scanMissed, const Section& hmmOnly) {
    std::cout << "\nGoals (ratios of median times per frame):\n";
    if (l.zxingFast) {
        const Tally ours = sharp.tally(l.scanline), fast = sharp.tally(*l.zxingFast);
        std::printf("- sharp: scanline / zxing fast = %.2f (goal <= 1.0), read %.1f %% against %.1f %%\n",
                    fast.median > 0 ? ours.median / fast.median : 0.0, ours.readRate(), fast.readRate());
        for (const Section* set : none) {
            const Tally ourNone = set->tally(l.scanline), fastNone = set->tally(*l.zxingFast);
            std::printf("- %s: scanline / zxing fast = %.2f (goal <= 1.0)\n", set->name().c_str(),
                        fastNone.median > 0 ? ourNone.median / fastNone.median : 0.0);
        }
    } else {
        std::cout << "- zxing-cpp is not built in: no goal can be checked\n";
    }
    if (l.hybrid && l.zxingDefault) {
        if (scanMissed.frames() > 0) {
            const Tally ours = scanMissed.tally(*l.hybrid), peer = scanMissed.tally(*l.zxingDefault);
            std::printf(
                "- blurred, not read by the scan-line decoder (%zu frames): hybrid / zxing default = %.2f, "
                "hybrid read %.1f %%\n",
                scanMissed.frames(), peer.median > 0 ? ours.median / peer.median : 0.0, ours.readRate());
        }
        if (hmmOnly.frames() == 0) {
            std::cout << "- blurred, read only by the HMM decoder: no such frame in the sweep\n";
        } else {
            const Tally ours = hmmOnly.tally(*l.hybrid), peer = hmmOnly.tally(*l.zxingDefault);
            std::printf("- blurred, read only by the HMM decoder (%zu frames): hybrid / zxing default = %.2f "
                        "(goal <= 3.0)\n",
                        hmmOnly.frames(), peer.median > 0 ? ours.median / peer.median : 0.0);
        }
    } else if (!l.hybrid) {
        std::cout << "- blurred frames: no model files, the hybrid decoder is not measured\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    toolcommon::logToStderr("vexo-compare");
    Options o;
    CLI::App app{"Compares this library's decoders with zbar and zxing-cpp on the same frames."};
    app.add_option("--frames", o.frames, "frames per set of rendered frames (sharp, no barcode)")
        ->check(CLI::Range(1, 100000));
    app.add_option("--blur-frames", o.blurFrames, "frames per blur level of the sweep")
        ->check(CLI::Range(1, 100000));
    app.add_option("--seed", o.seed, "seed of the rendered frames");
    app.add_option("--models", o.models, "folder of symbol_templates.bin and blur_model.bin");
    app.add_option("--realset", o.realset, "folder of real photos (empty: skip them)");
    app.add_flag("--misses", o.misses, "name on standard error every frame this library missed or misread");
    app.add_flag("--plot", o.plot, "write the read rate against blur as a PNG, with a CSV beside it");
    app.add_option("--plot-file", o.plotFile, "PNG file of --plot");
    CLI11_PARSE(app, argc, argv);

    Lineup lineup = makeLineup(o);
    lineup.notes.push_back(pinReaders() ? "every reader on one CPU, the zxing-cpp workers too"
                                        : "readers not pinned to a CPU: times vary more");
    for (const std::string& note : lineup.notes) std::cout << "note: " << note << '\n';
    std::vector<std::size_t> ours{lineup.scanline};
    if (lineup.hybrid) ours.push_back(*lineup.hybrid);
    const ResultTable table(lineup.names(), lineup.firstPeer, ours);
    std::cout << "\nAll frames 640 x 480 except the photos; time is per frame, one decode call, "
                 "frame preparation left out.\n\n";
    table.printHeader(std::cout);

    const Section sharp = runSection(
        lineup, "sharp (blur 0-0.3)", o.frames,
        [&](int i) { return std::optional<CompareFrame>(symbolFrame(i, 0.0, 0.3, o.seed)); }, o.misses);
    table.printSection(std::cout, sharp);
    const Section none = runSection(
        lineup, "no barcode", o.frames,
        [&](int i) { return std::optional<CompareFrame>(sceneFrame(i, o.seed)); }, o.misses);
    table.printSection(std::cout, none);
    const Section bars = runSection(
        lineup, "printed bars, no symbol", o.frames,
        [&](int i) { return std::optional<CompareFrame>(clutterFrame(i, true, o.seed)); }, o.misses);
    table.printSection(std::cout, bars);
    const Section text = runSection(
        lineup, "text, no symbol", o.frames,
        [&](int i) { return std::optional<CompareFrame>(clutterFrame(i, false, o.seed)); }, o.misses);
    table.printSection(std::cout, text);

    Section sweep("blur 0.3-1.5", lineup.readers.size());
    std::vector<BlurRates> rates;
    for (int step = 0; step <= 12; ++step) {
        const double blur = 0.3 + 0.1 * step;
        const Section level = runSection(
            lineup, blurName(blur), o.blurFrames,
            [&](int i) {
                return std::optional<CompareFrame>(symbolFrame(i, blur, blur, o.seed + 100 + uint64_t(step)));
            },
            o.misses);
        table.printSection(std::cout, level);
        BlurRates row{blur, {}};
        for (std::size_t r = 0; r < lineup.readers.size(); ++r)
            row.rates.push_back(level.tally(r).readRate());
        rates.push_back(row);
        sweep.append(level);
    }
    table.printSection(std::cout, sweep);
    Section hmmOnly("", lineup.readers.size()), scanMissed("", lineup.readers.size());
    if (lineup.hybrid) {
        scanMissed = sweep.notReadBy(lineup.scanline, "blur, not read by scanline");
        hmmOnly =
            sweep.onlyReadBy(*lineup.hybrid, lineup.scanline, "blur, read by hybrid and not by scanline");
        table.printSection(std::cout, scanMissed);
        table.printSection(std::cout, hmmOnly);
    }

    std::string realsetNote;
    if (!o.realset.empty()) {
        const std::vector<RealPhoto> photos = realPhotos(o.realset);
        if (photos.empty()) {
            realsetNote = "no real set at " + o.realset + ": skipped";
        } else {
            const Section real = runSection(
                lineup, "real photos", int(photos.size()),
                [&](int i) { return loadPhoto(photos[std::size_t(i)]); }, o.misses);
            table.printSection(std::cout, real);
        }
    }
    if (!realsetNote.empty()) std::cout << "\nnote: " << realsetNote << '\n';

    printGoals(lineup, sharp, {&none, &bars, &text}, scanMissed, hmmOnly);

    if (o.plot) {
        const std::string problem = writeBlurPlot(o.plotFile, lineup.names(), rates);
        if (!problem.empty()) {
            std::cerr << "vexo-compare: " << problem << '\n';
            return 1;
        }
        std::cout << "\nplot: " << o.plotFile << " (data beside it, .csv)\n";
    }
    return 0;
}
