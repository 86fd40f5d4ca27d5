// The namespaced interface as an application uses it, beside names of its
// own that the library's global ones would clash with: a class
// BarcodeDecoder and an enumerator DECODE_HYBRID. It keeps a reader per
// worker in a std::vector and reads a drawn symbol with each, then a blurred
// one with the hybrid decoder and the installed models (argv[1]).
#include <vexo/Reader.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "DrawnSymbol.h"

class BarcodeDecoder {
public:
    int decode() const { return 0; }
};
enum AppMode { DECODE_SCANLINE_ONLY, DECODE_HYBRID };

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reader MODELS_DIR\n");
        return 2;
    }
    const unsigned width = 640, height = 480;
    const std::string digits = "4006381333931";
    std::vector<unsigned char> frame(width * height, 220);
    consumer::drawEan13(frame, width, height, digits, 4);
    const vexo::ImageView view(frame.data(), frame.size(), int(width), int(height), vexo::PixelFormat::Grey);

    vexo::ReaderOptions options;
    options.algorithm = vexo::Algorithm::ScanLine;
    std::vector<vexo::Reader> readers;
    for (int i = 0; i < 4; ++i) readers.emplace_back(options);
    for (vexo::Reader& reader : readers) {
        const std::vector<vexo::Barcode> found = reader.read(view);
        if (found.size() != 1 || found[0].text != digits || found[0].format != vexo::Format::EAN13) {
            std::fprintf(stderr, "a reader found %zu barcodes\n", found.size());
            return 1;
        }
    }

    // A blurred copy: each pixel the mean of its row's 9 neighbours, twice.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<unsigned char> sharp = frame;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 4; x + 4 < width; ++x) {
                unsigned sum = 0;
                for (unsigned k = x - 4; k <= x + 4; ++k) sum += sharp[y * width + k];
                frame[y * width + x] = static_cast<unsigned char>(sum / 9);
            }
    }
    options.algorithm = vexo::Algorithm::Hybrid;
    options.templateModelPath = std::string(argv[1]) + "/symbol_templates.bin";
    options.blurModelPath = std::string(argv[1]) + "/blur_model.bin";
    vexo::Reader hybrid(options);
    const std::vector<vexo::Barcode> blurred = hybrid.read(view);
    const BarcodeDecoder own;
    const int mine = own.decode() + DECODE_HYBRID;
    std::printf("%s %s %d\n", digits.c_str(), blurred.empty() ? "-" : blurred[0].text.c_str(), mine);
    try {
        options.templateModelPath = "/no/such/templates.bin";
        vexo::Reader missing(options);
        std::fprintf(stderr, "a reader without its model file was built\n");
        return 1;
    } catch (const vexo::Error& e) {
        std::printf("%s\n", e.what());
    }
    return 0;
}
