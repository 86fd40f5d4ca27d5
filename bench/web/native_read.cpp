// The native side of the browser benchmark (bench/web/run.mjs): reads raw
// frames with vexo::Reader and times each as the page times the module, so
// that the two columns of its table are measured alike.
//
//   web_native_read WIDTH HEIGHT FORMAT ALGORITHM FILE...
//
// FORMAT is grey, rgb or rgba (the files hold packed rows of it), ALGORITHM
// scanline, hybrid or hmm. For each file one line: the file, the mean time of
// a read in microseconds (one read first, untimed, then reads until 20 ms
// have passed), and the numbers read, comma-separated.

#include "vexo/Reader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool parseFormat(const std::string& name, vexo::PixelFormat& format) {
    if (name == "grey") format = vexo::PixelFormat::Grey;
    else if (name == "rgb") format = vexo::PixelFormat::RGB;
    else if (name == "rgba") format = vexo::PixelFormat::RGBA;
    else return false;
    return true;
}

bool parseAlgorithm(const std::string& name, vexo::Algorithm& algorithm) {
    if (name == "scanline") algorithm = vexo::Algorithm::ScanLine;
    else if (name == "hybrid") algorithm = vexo::Algorithm::Hybrid;
    else if (name == "hmm") algorithm = vexo::Algorithm::HMM;
    else return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    vexo::PixelFormat format{};
    vexo::ReaderOptions options;
    const int width = argc > 1 ? std::atoi(argv[1]) : 0;
    const int height = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc < 6 || width <= 0 || height <= 0 || !parseFormat(argv[3], format) ||
        !parseAlgorithm(argv[4], options.algorithm)) {
        std::cerr << "usage: web_native_read WIDTH HEIGHT grey|rgb|rgba scanline|hybrid|hmm FILE...\n";
        return 2;
    }
    try {
        vexo::Reader reader(options);
        const std::size_t size = std::size_t(width) * std::size_t(height) * std::size_t(vexo::bytesPerPixel(format));
        for (int i = 5; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            const std::vector<char> pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.is_open() || pixels.size() != size) {
                std::cerr << "web_native_read: " << argv[i] << " does not hold " << size << " bytes\n";
                return 1;
            }
            const vexo::ImageView frame(pixels.data(), pixels.size(), width, height, format);
            std::vector<vexo::Barcode> barcodes = reader.read(frame);
            using clock = std::chrono::steady_clock;
            const auto start = clock::now();
            const auto window = std::chrono::milliseconds(20);
            long reads = 0;
            clock::time_point now;
            do {
                barcodes = reader.read(frame);
                ++reads;
                now = clock::now();
            } while (now - start < window);
            const double us = std::chrono::duration<double, std::micro>(now - start).count() / double(reads);
            std::string texts;
            for (const vexo::Barcode& b : barcodes) texts += (texts.empty() ? "" : ",") + b.text;
            std::printf("%s\t%.2f\t%s\n", argv[i], us, texts.c_str());
        }
    } catch (const std::exception& e) {
        std::cerr << "web_native_read: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
