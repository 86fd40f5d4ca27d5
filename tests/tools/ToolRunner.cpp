/*
 * Runs a program as a child process, hands back its exit status and output as strings, and makes
 * the image files that tests feed to it. Output passes through two files with fixed names in the
 * caller's scratch directory, so runs that share a directory must follow one another. Images
 * travel as packed rows of interleaved channels: they can start as a rendered symbol, be turned or
 * given an alpha channel, and are then encoded by the extension of the path they are written to.
 */
#include "ToolRunner.h"

#include "stb_image_write.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this; it is passed on so that the child gets the
// test's own environment.
extern char** environ;

namespace tooltest {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A grey GIF without compression: every pixel is one 9-bit code, and a clear
// code every 250 pixels keeps the code width at 9 bits.
bool writeGif(const std::string& path, const TestImage& image) {
    if (image.channels != 1) return false;
    std::string gif = "GIF89a";
    auto u16 = [&gif](int v) {
        gif += char(v & 0xFF);
        gif += char((v >> 8) & 0xFF);
    };
    u16(image.width);
    u16(image.height);
    gif += char(0xF7); // a global table of 256 colours
    gif += '\0';
    gif += '\0';
    // Colour i is grey level i, so a pixel's byte serves directly as its palette index.
    for (int i = 0; i < 256; ++i) gif += std::string(3, char(i));
    gif += ',';
    u16(0);
    u16(0);
    u16(image.width);
    u16(image.height);
    gif += '\0';
    gif += char(8); // minimum code size

    std::string data;
    uint32_t bits = 0;
    int count = 0;
    // Packs codes low bit first. Clear (256) then pixel 5: the first emits 0x00 and leaves one
    // bit, 1; the second makes 5 * 2 + 1 and emits 0x0B, leaving two zero bits. At most 7 bits
    // wait between calls, so 32 are ample.
    auto code = [&](int c) {
        bits |= uint32_t(c) << count;
        count += 9;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Also opens the stream with a clear code. A decoder adds one table entry per pixel after
        // the first, from 258 up, so 250 pixels reach entry 506, short of the 512 at which codes
        // would widen to 10 bits.
        if (i % 250 == 0) code(256);
        code(image.pixels[i]);
    }
    // The end code, after which the leftover bits go out as a last byte padded with zeros.
    code(257);
    if (count > 0) data += char(bits & 0xFF);
    // A block's length is a single byte, so 600 bytes go out as blocks of 255, 255 and 90; the
    // zero length after the loop ends the data.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        gif += char(n);
        gif += data.substr(at, n);
    }
    gif += '\0';
    gif += ';';
    return writeFile(path, gif);
}

bool writePnm(const std::string& path, const TestImage& image) {
    // The path must have at least four characters, or substr throws; writeImage calls this only
    // for .pgm and .ppm.
    const bool grey = path.substr(path.size() - 4) == ".pgm";
    if (image.channels != (grey ? 1 : 3)) return false;
    // The # line means a reader of these files must cope with a comment in the header.
    const std::string header = std::string(grey ? "P5" : "P6") + "\n# test frame\n" +
                               std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    return writeFile(path, header + std::string(image.pixels.begin(), image.pixels.end()));
}

} // namespace

RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const std::string& scratchDir) {
    return runBinary(std::string(VEXO_BINARY_DIR) + "/bin/" + program, args, scratchDir);
}

// Blocks until the child ends. No shell is involved, so arguments arrive exactly as given, spaces
// and wildcards included.
RunResult runBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::string& scratchDir, const std::string& input) {
    const std::string outPath = scratchDir + "/stdout.txt", errPath = scratchDir + "/stderr.txt";

    // The pointers borrow from `binary` and `args`, which outlive the spawn; the closing null
    // marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    RunResult result;
    // posix_spawn returns its error number instead of setting errno, so any value but 0 means
    // there is no child to wait for.
    if (spawned != 0) {
        result.err = "cannot start " + binary;
        return result;
    }
    int status = 0;
    pid_t waited = 0;
    // A signal to the test can interrupt the wait, which is then taken up again.
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A child killed by a signal gives -1, which no exit code can equal, so a crash is not
    // mistaken for a status the tool chose.
    result.status = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after the wait, when the child has finished writing. The copies outlast the files,
    // which the next run overwrites.
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-tools-XXXXXX").string();
    // mkdtemp replaces the Xs in place, so `pattern` then holds the name of the directory made.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    dir = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, as a destructor must not
    // throw.
    std::filesystem::remove_all(dir, ec);
}

TestImage fromFrame(const synth::Frame& frame) {
    return {frame.width, frame.height, frame.channels, frame.pixels};
}

// Appends an opaque alpha value to each pixel, so grey becomes two channels and RGB four.
TestImage withAlpha(const TestImage& image) {
    TestImage out{image.width, image.height, image.channels + 1, {}};
    for (std::size_t i = 0; i < image.pixels.size(); i += image.channels) {
        out.pixels.insert(out.pixels.end(), image.pixels.begin() + i,
                          image.pixels.begin() + i + image.channels);
        out.pixels.push_back(255);
    }
    return out;
}

// Turns clockwise: pixel (x, y) moves to column height - 1 - y of row x. In a 3 x 2 image the top
// left pixel lands at the top right of a 2 x 3 one.
TestImage turned90(const TestImage& image) {
    TestImage out{image.height, image.width, image.channels, std::vector<unsigned char>(image.pixels.size())};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < image.channels; ++c)
                out.pixels[(std::size_t(x) * out.width + (image.height - 1 - y)) * image.channels + c] =
                    image.pixels[(std::size_t(y) * image.width + x) * image.channels + c];
    return out;
}

// The extension is matched in lower case only, and an unknown one returns false. GIF and PGM take
// one channel, PPM three.
bool writeImage(const std::string& path, const TestImage& image) {
    const std::string ext = std::filesystem::path(path).extension().string();
    const int w = image.width, h = image.height, n = image.channels;
    if (ext == ".png") return stbi_write_png(path.c_str(), w, h, n, image.pixels.data(), w * n) != 0;
    if (ext == ".jpg") return stbi_write_jpg(path.c_str(), w, h, n, image.pixels.data(), 95) != 0;
    if (ext == ".bmp") return stbi_write_bmp(path.c_str(), w, h, n, image.pixels.data()) != 0;
    if (ext == ".gif") return writeGif(path, image);
    if (ext == ".pgm" || ext == ".ppm") return writePnm(path, image);
    return false;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Flushing first brings a failed write to light in the result, before the destructor would
    // hide it.
    return bool(out.flush());
}

// Throws on digits the symbol type rejects or a frame that cannot be rendered, so callers need not
// check the result.
synth::Frame renderSymbol(synth::SymbolType type, const std::string& digits, synth::RenderSettings settings) {
    std::string error;
    const auto symbol = synth::makeSymbol(type, digits, &error);
    if (!symbol) throw std::runtime_error("bad symbol " + digits + ": " + error);
    auto frame = synth::renderFrame(*symbol, settings, 1, &error);
    if (!frame) throw std::runtime_error("cannot render " + digits + ": " + error);
    return *frame;
}

} // namespace tooltest
