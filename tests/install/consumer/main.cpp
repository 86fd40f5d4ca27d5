// Reads a barcode with the installed library, as an application would: a
// blank frame gives no reading, a drawn EAN-13 symbol gives its digits.
#include <vexo/VexoBarcodeDecoder.h>
#include <vexo/scan/BarcodeScanner.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DrawnSymbol.h"

int main() {
    const unsigned width = 640, height = 480, moduleWidth = 4;
    VexoBarcodeDecoder decoder(DECODE_SCANLINE, "", "", 0);
    std::vector<unsigned char> frame(width * height, 220);

    DecodeResult result;
    decoder.decodeGray(frame.data(), width, height, 0, result, BCT_EAN13, 0, 0.0f, false);
    if (result.valid || result.barcode != "-------------") {
        std::fprintf(stderr, "a blank frame read as %s\n", result.barcode.c_str());
        return 1;
    }

    const std::string digits = "4006381333931";
    consumer::drawEan13(frame, width, height, digits, moduleWidth);

    decoder.decodeGray(frame.data(), width, height, 0, result, BCT_EAN13, 0, 0.0f, false);
    if (!result.valid || result.barcode != digits || result.bcType != BCT_EAN13) {
        std::fprintf(stderr, "the drawn symbol read as %s\n", result.barcode.c_str());
        return 1;
    }
    // The scan finds it too, and gives its corners.
    vexo::BarcodeScanner scanner(DECODE_SCANLINE, "", "", 0);
    const auto& found = scanner.scan(KiroImageViewConst<unsigned char>(width, height, width, frame.data()), {});
    if (found.size() != 1 || found[0].number != digits) {
        std::fprintf(stderr, "the scan found %zu barcodes\n", found.size());
        return 1;
    }
    std::printf("%s\n", result.barcode.c_str());
    return 0;
}
