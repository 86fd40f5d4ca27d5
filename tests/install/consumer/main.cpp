// Reads a barcode with the installed library, as an application would: a
// blank frame gives no reading, a drawn EAN-13 symbol gives its digits.
#include <vexo/VexoBarcodeDecoder.h>
#include <vexo/scan/BarcodeScanner.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The seven modules of each digit in the L set, 1 = dark. The G set is the
// R set reversed, and the R set is the L set inverted.
const char* const lCodes[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the six left digits use the G set, by the first digit.
const char* const parities[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                  "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

std::string ean13Modules(const std::string& digits) {
    auto code = [](int digit, char set) {
        std::string m = lCodes[digit];
        if (set == 'L') return m;
        for (char& c : m) c = c == '1' ? '0' : '1';
        return set == 'R' ? m : std::string(m.rbegin(), m.rend());
    };
    std::string modules = "101";
    for (int i = 1; i <= 6; ++i) modules += code(digits[i] - '0', parities[digits[0] - '0'][i - 1]);
    modules += "01010";
    for (int i = 7; i <= 12; ++i) modules += code(digits[i] - '0', 'R');
    return modules + "101";
}

} // namespace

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
    const std::string modules = ean13Modules(digits);
    const unsigned left = (width - unsigned(modules.size()) * moduleWidth) / 2;
    for (unsigned y = height / 4; y < 3 * height / 4; ++y)
        for (unsigned m = 0; m < modules.size(); ++m)
            if (modules[m] == '1')
                for (unsigned x = 0; x < moduleWidth; ++x) frame[y * width + left + m * moduleWidth + x] = 20;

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
