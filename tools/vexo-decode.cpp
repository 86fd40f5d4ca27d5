// vexo-decode: reads the EAN-13, UPC-A, EAN-8 and UPC-E barcodes in image files.
//
//     vexo-decode [options] IMAGE...
//
// One line per image on standard output ("FILE: BARCODE (TYPE)" or
// "FILE: no barcode"), or one JSON object per line with --json. Exit status 0
// when every image gave a valid reading, 1 when some did not, 2 for a usage
// error or a file that could not be read (the other files are still decoded).

#include "LogToStderr.h"
#include "ProgressBar.h"
#include "decode/DebugImage.h"
#include "decode/FrameDecoder.h"
#include "decode/ImageLoad.h"
#include "decode/ModelFiles.h"
#include "decode/ReadingReport.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace decodetool;

// Turns the command line into one Options, derives the decoder's DecodeSettings from it and runs
// each named image through a FrameDecoder. main checks what the parser can't, then hands both
// structures to decodeAll, which shares the files out among threads. Each file passes through
// decodeFileSafely and decodeFile and comes back as an Outcome, so the decoding code itself prints
// nothing. Only decodeAll's emit writes outcomes, on the calling thread and in file order, and it
// folds their statuses into the exit status. Options and settings are shared by the threads
// without a lock and must stay unchanged while decodeAll runs.
constexpr const char* programName = "vexo-decode";

// Ordered by severity, because decodeAll keeps the largest value: statuses 0, 2 and 1 from three
// files end as 2.
enum ExitStatus { ALL_VALID = 0, SOME_INVALID = 1, FAILED = 2 };

// More files than this get a progress bar when standard error is a terminal.
constexpr std::size_t progressBarMinFiles = 4;

// The command line as given. addOptions binds these fields by reference and the initial values are
// the defaults the help shows. main translates them into DecodeSettings, so a field here may
// differ from what the decoder gets: curvature, for one.
struct Options {
    std::string algorithm = "hybrid";
    int profile = 0;
    bool gray = false;
    bool colour = false;
    // Empty when not given, which parseType turns into BCT_NONE.
    std::string type;
    std::string formats;
    int rowOffset = 0;
    float curvature = 0.0f;
    unsigned crop = 0;
    bool plain = false;
    bool all = false;
    std::string templates;
    std::string blurModel;
    bool json = false;
    bool runInfo = false;
    // 0 stands for the core count and is resolved in decodeAll.
    int jobs = 1;
    std::string debugImage;
    std::vector<std::string> files;
};

// What one file gives: its line for standard output, a message for standard
// error, and its exit status.
struct Outcome {
    // Complete text with its newline, or empty. Both out and err can be filled: a reading whose
    // debug image could not be written keeps its line here and adds a message in err.
    std::string out;
    std::string err;
    int status = ALL_VALID;
};

// Ignores case, so EAN13 and ean13 are the same type. An empty or unknown name gives BCT_NONE,
// which the --formats check relies on to reject an item.
BCTypes parseType(const std::string& name) {
    std::string lower(name);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "ean13") return BCT_EAN13;
    if (lower == "upca") return BCT_UPCA;
    if (lower == "ean8") return BCT_EAN8;
    if (lower == "upce") return BCT_UPCE;
    return BCT_NONE;
}

std::string jsonLine(const nlohmann::ordered_json& json) {
    // Indent -1 keeps the object on one line. The replace handler matters because a file name may
    // hold bytes that are not UTF-8: the default handler would throw on them, and failure calls
    // this from inside a catch block.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

// With --json the error also goes to standard output as an object, so a consumer still gets a line
// for this image. In text mode standard output gets nothing for it.
Outcome failure(const Options& options, const std::string& file, const std::string& message) {
    Outcome outcome;
    outcome.status = FAILED;
    outcome.err = std::string(programName) + ": " + file + ": " + message + '\n';
    if (options.json) outcome.out = jsonLine(errorJson(file, message));
    return outcome;
}

// The image on standard input, read whole ("-" among the files).
std::optional<LoadedImage> readStandardInput(std::string& error) {
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    // fread returns 0 both at the end of the input and on an error, so the loop alone can't tell
    // them apart. The ferror test after it keeps a partly read image from being decoded as if it
    // were whole.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    if (std::ferror(stdin)) {
        error = "cannot read standard input";
        return std::nullopt;
    }
    return decodeImage(bytes, error);
}

// Takes the index rather than the name because the debug image's path depends on the file's
// position and on the number of files. An exception may leave this function; decodeFileSafely
// catches it.
Outcome decodeFile(FrameDecoder& decoder, const Options& options, std::size_t index) {
    const std::string& file = options.files[index];
    std::string error;
    std::optional<LoadedImage> image = file == "-" ? readStandardInput(error) : loadImage(file, error);
    if (!image) return failure(options, file, "cannot read image: " + error);

    const Reading reading = decoder.decode(*image);
    Outcome outcome;
    outcome.status = reading.result.valid ? ALL_VALID : SOME_INVALID;
    outcome.out = options.json ? jsonLine(readingJson(file, reading, options.runInfo))
                               : readingText(file, reading, options.runInfo) + '\n';

    // A debug image that can't be written makes the file FAILED even if its barcode was valid, but
    // the reading in outcome.out is still printed.
    if (!options.debugImage.empty()) {
        const std::string path = debugImagePath(options.debugImage, index, options.files.size());
        if (!writeDebugImage(path, *image, reading, options.crop, error)) {
            outcome.err = std::string(programName) + ": " + file + ": " + error + '\n';
            outcome.status = FAILED;
        }
    }
    return outcome;
}

// Never lets an exception out: a file that exhausts memory fails alone.
Outcome decodeFileSafely(FrameDecoder& decoder, const Options& options, std::size_t index) {
    try {
        return decodeFile(decoder, options, index);
    } catch (const std::exception& e) {
        return failure(options, options.files[index], e.what());
    }
}

// Decodes every file, `jobs` at a time with one facade per thread, and
// prints the outcomes in the order of the files. Returns the worst status.
int decodeAll(const Options& options, const DecodeSettings& settings) {
    const std::size_t count = options.files.size();
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Never more threads than files: 3 files with --jobs 8 use 3, and 20 files with --jobs 0 on 8
    // cores use 8. The cast is fine because the parser admits only 0 to 1024.
    const std::size_t jobs = std::min<std::size_t>(count, options.jobs == 0 ? cores : unsigned(options.jobs));
    toolcommon::ProgressBar bar(count > progressBarMinFiles && isatty(STDERR_FILENO));
    int status = ALL_VALID;

    // Runs only on the calling thread, so status and the bar need no lock. The bar is cleared
    // first and redrawn last because the terminal may show both streams, and standard output is
    // flushed in between so that the line appears before the bar returns.
    auto emit = [&](const Outcome& outcome, std::size_t done) {
        bar.clear();
        std::fputs(outcome.err.c_str(), stderr);
        std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
        std::fflush(stdout);
        status = std::max(status, outcome.status);
        bar.show(done, count);
    };

    // One job needs no worker or hand-over: files are decoded here and each is printed as soon as
    // it is done.
    if (jobs <= 1) {
        FrameDecoder decoder(settings);
        for (std::size_t i = 0; i < count; ++i) emit(decodeFileSafely(decoder, options, i), i + 1);
        return status;
    }

    // One slot per file, empty until its outcome is ready. Sized before the threads start, so the
    // slots never move while workers write to them.
    std::vector<std::optional<Outcome>> outcomes(count);
    std::mutex mutex;
    std::condition_variable ready;
    // Hands out each index once. With 2 workers and 3 files they draw 0, 1 and 2, then 3 and 4,
    // which end their loops.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        FrameDecoder decoder(settings);
        for (std::size_t i; (i = next++) < count;) {
            Outcome outcome = decodeFileSafely(decoder, options, i);
            {
                // Workers write different slots, but the printing thread reads the same slot in
                // its wait, so the write has to happen under the lock. Decoding stays outside it,
                // or the threads would run one at a time.
                std::lock_guard<std::mutex> lock(mutex);
                outcomes[i] = std::move(outcome);
            }
            ready.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < jobs; ++t) threads.emplace_back(work);
    // Waits for the files in order: if file 0 is slow, finished files 1 and 2 stay in their slots
    // until it has been printed.
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers an outcome stored before this wait began, as well as wake-ups meant
        // for another file.
        ready.wait(lock, [&] { return outcomes[i].has_value(); });
        const Outcome outcome = std::move(*outcomes[i]);
        // The slot is emptied and the lock released before printing, so slow output does not hold
        // up workers storing results.
        outcomes[i].reset();
        lock.unlock();
        emit(outcome, i + 1);
    }
    // Needed even though everything is printed by now: destroying a joinable thread ends the
    // program.
    for (std::thread& thread : threads) thread.join();
    return status;
}

// The options hold references into o, which must outlive the parse. The range checks here are what
// main and decodeAll rely on when they convert the numbers without testing them again.
void addOptions(CLI::App& app, Options& o) {
    app.add_option(
           "--algorithm", o.algorithm,
           "scanline, hybrid (scan-line decoder, then the HMM decoder for blurred colour frames) or hmm; "
           "hybrid falls back to scanline while no model files can be read")
        ->check(CLI::IsMember({"scanline", "hybrid", "hmm"}))
        ->capture_default_str();
    app.add_option("--profile", o.profile,
                   "the scan-line decoder's tuning for a camera: 0 a phone's preview frame (the default); 1 and "
                   "2 sample the band more finely (400 and 420 samples) for large frames, 2 also takes fainter "
                   "edges; 3 and 5 a thinner band (3 rows, 310 samples) with stricter edges; 4 as 0")
        ->check(CLI::Range(0, 5))
        ->capture_default_str();
    CLI::Option* gray = app.add_flag("--gray,--grey", o.gray,
                                     "decode the grey frame, a camera's luminance plane (the default for a "
                                     "one-channel image with --algorithm scanline)");
    CLI::Option* colour = app.add_flag("--colour,--color", o.colour,
                                       "decode the RGB frame (the default otherwise); a grey image is "
                                       "expanded to RGB");
    // Giving both is a parse error, so main may test gray first without hiding a conflict.
    gray->excludes(colour);
    app.add_option("--type", o.type, "the expected type, tried first: ean13, upca, ean8 or upce")
        ->check(CLI::IsMember({"ean13", "upca", "ean8", "upce"}, CLI::ignore_case));
    // Items are not trimmed, so "ean13, upca" fails on " upca". An empty list never enters the
    // loop and needs its own message.
    app.add_option("--formats", o.formats,
                   "the types read, comma-separated (default: all four); readings of other types are dropped")
        ->check([](const std::string& list) -> std::string {
            std::string item;
            std::istringstream in(list);
            while (std::getline(in, item, ','))
                if (parseType(item) == BCT_NONE) return "'" + item + "' is not one of ean13, upca, ean8, upce";
            return list.empty() ? "no types given" : "";
        });
    app.add_option("--row-offset", o.rowOffset, "rows between the frame's centre row and the decoded band")
        ->check(CLI::Range(-32768, 32767))
        ->capture_default_str();
    // No range check here; main rejects NaN and infinity after parsing.
    app.add_option("--curvature", o.curvature,
                   "degrees of a label on a cylinder; 0 flat, negative: try every angle")
        ->capture_default_str();
    app.add_option("--crop", o.crop, "columns left out, half of them on the left")
        ->check(CLI::Range(0u, 65535u))
        ->capture_default_str();
    // Excludes --all at parse time. The options that merely imply the plain band are checked
    // against --all in main, once plainBand is known.
    CLI::Option* plain = app.add_flag("--plain", o.plain,
                                      "decode the one band across the frame's centre row, as the library's "
                                      "facade does (implied by --row-offset, --crop, --run-info, --gray and "
                                      "--colour); by default the barcodes are found anywhere in the frame, "
                                      "at any angle");
    app.add_flag("--all", o.all, "print every barcode found in an image, not only the first")
        ->excludes(plain);
    app.add_option("--templates", o.templates,
                   "symbol template model file (default: symbol_templates.bin "
                   "in the models folder)");
    app.add_option("--blur-model", o.blurModel,
                   "blur model file (default: blur_model.bin in the models folder)");
    app.add_flag("--json", o.json, "one JSON object per image and line");
    app.add_flag("--run-info", o.runInfo, "also report per type what the colour pipeline did");
    app.add_option("--jobs,-j", o.jobs, "files decoded in parallel; 0 = one per core")
        ->check(CLI::Range(0, 1024))
        ->capture_default_str();
    app.add_option("--debug-image", o.debugImage,
                   "write OUT.png showing the band, the symbol's edges and the reading "
                   "(OUT-1.png, OUT-2.png, ... for several images)");
    app.add_option("IMAGE", o.files, "PNG, JPEG, BMP, GIF, PGM or PPM files; - reads one from standard input")
        ->required();
    // VEXO_VERSION must be a string literal, since it is joined to the " " before it by the
    // compiler.
    app.set_version_flag("--version", std::string(programName) + " " VEXO_VERSION);
    app.footer(R"(Examples:
  vexo-decode photo.jpg                       the barcodes anywhere in the photo, the first one printed
  vexo-decode --all --json shelf.png          every barcode, as a JSON line with their corners
  vexo-decode --formats ean13,upca *.png      EAN-13 and UPC-A only
  vexo-decode --plain --row-offset 40 f.png   only the band 40 rows below the centre row
  vexo-decode --algorithm scanline f.png      sharp frames only, without the model files
  cat f.png | vexo-decode -                   an image from standard input

Exit status: 0 when every image gave a barcode, 1 when some gave none,
2 for a usage error or a file that could not be read as an image (the
other files are still decoded).
)");
}

// What to try when images gave no barcode: the options this run did not use.
std::string missHint(const Options& o, const DecodeSettings& settings) {
    std::vector<std::string> tries;
    if (!settings.locate) tries.push_back("without --plain, to find the barcode anywhere in the image");
    if (settings.curvature >= 0.0f) tries.push_back("--curvature -1 for labels on cans and bottles");
    if (settings.algorithm == DECODE_SCANLINE) tries.push_back("--algorithm hybrid for blurred images");
    if (!o.formats.empty()) tries.push_back("without --formats");
    std::string hint;
    for (std::size_t i = 0; i < tries.size(); ++i) hint += (i ? "; " : "") + tries[i];
    return hint;
}

// For messages about the run as a whole; those about one file are built in failure and decodeFile
// and printed by emit.
void notice(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", programName, text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    toolcommon::logToStderr("vexo-decode");
    Options options;
    CLI::App app("Reads EAN-13, UPC-A, EAN-8 and UPC-E barcodes from image files.\n"
                 "Models folder: " +
                     defaultModelsDir(),
                 programName);
    addOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the error. It returns 0 for the first two, and
        // CLI11's own nonzero codes are folded into FAILED.
        return app.exit(e) == 0 ? ALL_VALID : FAILED;
    }
    // The stream can be read only once, so a second "-" would find it already at its end.
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        notice("standard input (-) holds one image: name it once");
        return FAILED;
    }
    if (!std::isfinite(options.curvature)) {
        notice("--curvature: not a finite number");
        return FAILED;
    }

    // The outcome may differ from the request, as when hybrid falls back to scanline. An error
    // ends the run, a notice is printed and the run goes on, and the settings below take the
    // algorithm and model paths from choice, not from options.
    const AlgorithmChoice choice = chooseAlgorithm(options.algorithm, options.templates, options.blurModel);
    if (!choice.error.empty()) {
        notice(choice.error);
        return FAILED;
    }
    if (!choice.notice.empty()) notice(choice.notice);

    DecodeSettings settings;
    settings.algorithm = choice.algorithm;
    settings.templates = choice.templates;
    settings.blurModel = choice.blurModel;
    settings.profile = options.profile;
    settings.path = options.gray     ? FramePath::Gray
                    : options.colour ? FramePath::Colour
                                     : FramePath::Automatic;
    settings.type = parseType(options.type);
    std::istringstream formats(options.formats);
    // The parser has already checked each item, so BCT_NONE can't enter the list. Without
    // --formats the loop does not run and the list stays empty.
    for (std::string format; std::getline(formats, format, ',');) settings.formats.push_back(parseType(format));
    settings.rowOffset = short(options.rowOffset);
    // The single band's own options ask for the plain decode.
    const bool plainBand = options.plain || app.count("--row-offset") || app.count("--crop") ||
                           options.runInfo || options.gray || options.colour;
    if (options.all && plainBand) {
        notice("--all finds every barcode with the scan, and --row-offset, --crop, --run-info, --gray and "
               "--colour ask for the plain band");
        return FAILED;
    }
    settings.locate = !plainBand;
    settings.all = options.all;
    // Labels on cans and bottles are common in photos: the scan tries the
    // curved angles too unless the caller fixed the curvature.
    settings.curvature = settings.locate && app.count("--curvature") == 0 ? -1.0f : options.curvature;
    settings.cropWidth = options.crop;
    settings.runInfo = options.runInfo;

    const int status = decodeAll(options, settings);
    // A full disk or closed pipe may show only when the buffer is written out. ferror also catches
    // a write that failed earlier in emit, whose return values are not looked at; either one
    // overrides the decode status.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        notice("cannot write to standard output");
        return FAILED;
    }
    // Only when the worst status is a missing barcode. After a FAILED file no hint is given, even
    // if other images had none.
    if (status == SOME_INVALID) {
        const std::string hint = missHint(options, settings);
        if (!hint.empty()) notice("no barcode in some images; try " + hint);
    }
    return status;
}
