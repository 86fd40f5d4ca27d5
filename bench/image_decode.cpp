// The time to decode image files, the tools' readers beside stb_image (which
// read them before) in this one process, on the same bytes: for each format,
// the median over the files of each file's fastest of several decodes, and
// how far the two readers' pixels lie apart.
//
// usage: bench_image_decode [--repeats N] FILE...
#include "decode/ImageLoad.h"

#include "stb_image.h" // compiled once for all tools, in common/StbImpl.cpp

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double ours = 0;    // ms
    double stb = 0;     // ms
    int largestGap = 0; // largest difference of one sample value
};

template <class Decode>
double fastest(int repeats, Decode decode) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        decode();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

std::string formatOf(const std::string& path) {
    const std::string ext = path.substr(path.find_last_of('.') + 1);
    if (ext == "jpg" || ext == "jpeg") return "jpeg";
    if (ext == "pgm" || ext == "ppm") return "pnm";
    return ext;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int repeats = 10;
    std::map<std::string, std::vector<Sample>> byFormat;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeats" && i + 1 < argc) {
            repeats = std::atoi(argv[++i]);
            continue;
        }
        std::ifstream in(arg, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        std::string error;
        const auto image = decodetool::decodeImage(bytes, error);
        if (!image) {
            std::fprintf(stderr, "%s: %s\n", arg.c_str(), error.c_str());
            continue;
        }
        Sample sample;
        sample.ours = fastest(repeats, [&] { decodetool::decodeImage(bytes, error); });
        sample.stb = fastest(repeats, [&] {
            int w = 0, h = 0, n = 0;
            stbi_image_free(
                stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, image->channels));
        });
        int w = 0, h = 0, n = 0;
        unsigned char* stb =
            stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, image->channels);
        if (stb && uint32_t(w) == image->width && uint32_t(h) == image->height) {
            for (std::size_t p = 0; p < image->pixels.size(); ++p)
                sample.largestGap =
                    std::max(sample.largestGap, std::abs(int(stb[p]) - int(image->pixels[p])));
        } else {
            sample.largestGap = -1;
        }
        stbi_image_free(stb);
        byFormat[formatOf(arg)].push_back(sample);
    }
    std::printf("%-6s %6s %12s %12s %8s %s\n", "format", "files", "ours ms", "stb ms", "ours/stb",
                "largest pixel gap");
    for (const auto& [format, samples] : byFormat) {
        std::vector<double> ours, stb;
        int gap = 0;
        for (const Sample& s : samples) {
            ours.push_back(s.ours);
            stb.push_back(s.stb);
            gap = std::max(gap, s.largestGap);
        }
        const double o = median(ours), s = median(stb);
        std::printf("%-6s %6zu %12.3f %12.3f %8.2f %d\n", format.c_str(), samples.size(), o, s, o / s, gap);
    }
    return 0;
}
