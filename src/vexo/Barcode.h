#pragma once

// A barcode read from a frame, as a value.

#include <array>
#include <string>

namespace vexo {

enum class Format { EAN13, UPCA, EAN8, UPCE };

// "EAN-13", "UPC-A", "EAN-8", "UPC-E".
constexpr const char* formatName(Format format) {
    return format == Format::EAN13 ? "EAN-13"
           : format == Format::UPCA ? "UPC-A"
           : format == Format::EAN8 ? "EAN-8"
                                    : "UPC-E";
}

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Barcode {
    Format format = Format::EAN13;
    std::string text;   // the digits, check digit included
    bool valid = false; // a complete reading with a correct check digit
    float confidence = 0.0f; // the decoder's probability of the reading, at most 1
    // Where the reading lies in the frame, in pixels: the start of its first
    // bar and the end of its last along the line it was read on, or the
    // frame's edge where the frame cuts the bars.
    Point start;
    Point end;
    // The symbol's box when the scan found it: the start of the first bar
    // at the top and at the bottom of the bars, then the end of the last bar
    // at the bottom and at the top.
    bool hasCorners = false;
    std::array<Point, 4> corners{};
    bool blurred = false; // read by the HMM decoder, from a blurred frame
    // The 2 or 5 digits of an EAN-2 or EAN-5 add-on printed right of the
    // symbol (a periodical's issue, a book's price), else empty. Never part
    // of `text`.
    std::string addOn;
};

} // namespace vexo
