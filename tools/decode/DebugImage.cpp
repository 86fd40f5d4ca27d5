#include "decode/DebugImage.h"

#include "decode/ReadingReport.h"
#include "verify/ReadingVerifier.h"

#include "stb_image_write.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace decodetool {

namespace {

struct Colour {
    unsigned char r, g, b;
};

constexpr Colour bandColour{230, 30, 30};
constexpr Colour edgeColour{20, 220, 20};
// The HMM decoder's refined limits (it reads the whole frame's width).
constexpr Colour hmmEdgeColour{255, 150, 0};
constexpr Colour regionColour{40, 120, 255};
constexpr Colour triedColour{230, 30, 30};
constexpr Colour labelBackground{255, 255, 255};
constexpr Colour labelInk{0, 0, 0};
constexpr Colour profileColour{90, 90, 90};
constexpr Colour modelColour{255, 120, 0};

// Rows of the band drawn on each side of its centre row: the band of the
// default device profile.
constexpr int bandHalfRows = 2;

// A 5 x 7 font for the characters of a reading; each row's low five bits,
// the leftmost pixel in bit 4.
struct Glyph {
    char c;
    std::array<uint8_t, 7> rows;
};
constexpr std::array<Glyph, 17> font{{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
}};
constexpr int glyphWidth = 5, glyphHeight = 7, glyphAdvance = 6;

// An RGB canvas whose drawing calls clip to its area.
class Canvas {
public:
    // The frame, and `extraRows` white rows below it.
    explicit Canvas(const LoadedImage& frame, int extraRows = 0)
        : width(int(frame.width)), height(int(frame.height) + extraRows),
          pixels(std::size_t(width) * height * 3, 255) {
        const std::size_t count = std::size_t(width) * frame.height;
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                pixels[3 * i + c] = frame.channels == 1 ? frame.pixels[i] : frame.pixels[3 * i + c];
    }

    // Mixes `colour` into the rectangle [x0, x1) x [y0, y1) with weight `alpha`.
    void blend(int x0, int y0, int x1, int y1, Colour colour, float alpha) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width);
        y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                unsigned char* p = &pixels[(std::size_t(y) * width + x) * 3];
                const unsigned char target[3] = {colour.r, colour.g, colour.b};
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>(std::lround((1.0f - alpha) * p[c] + alpha * target[c]));
            }
        }
    }
    void fill(int x0, int y0, int x1, int y1, Colour colour) { blend(x0, y0, x1, y1, colour, 1.0f); }

    // A line `thickness` pixels wide from (x0, y0) to (x1, y1), in frame coordinates.
    void line(float x0, float y0, float x1, float y1, int thickness, Colour colour, float alpha) {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
        const float length = std::hypot(x1 - x0, y1 - y0);
        const int steps = int(std::min(length, 1e5f)) + 1;
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            const int x = int(std::floor(x0 + t * (x1 - x0))), y = int(std::floor(y0 + t * (y1 - y0)));
            blend(x - thickness / 2, y - thickness / 2, x - thickness / 2 + thickness,
                  y - thickness / 2 + thickness, colour, alpha);
        }
    }

    // Text of `scale`-fold glyphs with its top-left corner at (x, y); unknown
    // characters stay blank.
    void text(const std::string& s, int x, int y, int scale, Colour ink) {
        for (char ch : s) {
            const auto glyph =
                std::find_if(font.begin(), font.end(), [ch](const Glyph& g) { return g.c == ch; });
            if (glyph != font.end()) {
                for (int row = 0; row < glyphHeight; ++row)
                    for (int col = 0; col < glyphWidth; ++col)
                        if (glyph->rows[row] & (0x10 >> col))
                            fill(x + col * scale, y + row * scale, x + (col + 1) * scale,
                                 y + (row + 1) * scale, ink);
            }
            x += glyphAdvance * scale;
        }
    }

    bool writePng(const std::string& path) const {
        return stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
    }

    const int width;
    const int height;

private:
    std::vector<unsigned char> pixels;
};

// The label of a reading, in a white box centred at x and just above y (or
// below y + gap when there is no room above).
void drawLabel(Canvas& canvas, const std::string& label, int x, int y, int gap) {
    const int scale = std::max(1, canvas.width / 320);
    const int labelWidth = int(label.size()) * glyphAdvance * scale + 2 * scale;
    const int labelHeight = (glyphHeight + 2) * scale;
    const int left = std::clamp(x - labelWidth / 2, 0, std::max(0, canvas.width - labelWidth));
    int top = y - labelHeight - scale;
    if (top < 0) top = y + gap + scale;
    top = std::clamp(top, 0, std::max(0, canvas.height - labelHeight));
    canvas.fill(left, top, left + labelWidth, top + labelHeight, labelBackground);
    canvas.text(label, left + scale, top + scale, scale, labelInk);
}

// What the library's scan did: the regions it found (blue boxes), the bands
// it decoded (faint red lines; the ones that read, green) and each barcode's
// box (green) with its reading.
void drawScan(Canvas& canvas, const Reading& reading) {
    const int thick = std::max(1, canvas.width / 400);
    for (const vexo::ScanBand& b : reading.bands)
        if (!b.read) canvas.line(b.from.x, b.from.y, b.to.x, b.to.y, 1, triedColour, 0.25f);
    for (const vexo::BarRegion& r : reading.regions) {
        const float vx = -r.uy, vy = r.ux;
        float xs[4], ys[4];
        const int signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
            xs[c] = r.cx + float(signs[c][0]) * r.halfLength * r.ux + float(signs[c][1]) * r.halfHeight * vx;
            ys[c] = r.cy + float(signs[c][0]) * r.halfLength * r.uy + float(signs[c][1]) * r.halfHeight * vy;
        }
        for (int c = 0; c < 4; ++c)
            canvas.line(xs[c], ys[c], xs[(c + 1) % 4], ys[(c + 1) % 4], thick, regionColour, 0.8f);
    }
    for (const vexo::ScanBand& b : reading.bands)
        if (b.read) canvas.line(b.from.x, b.from.y, b.to.x, b.to.y, thick, edgeColour, 0.9f);
    for (const vexo::ScannedBarcode& found : reading.barcodes) {
        const auto& c = found.corners;
        for (int k = 0; k < 4; ++k)
            canvas.line(c[k].x, c[k].y, c[(k + 1) % 4].x, c[(k + 1) % 4].y, 2 * thick, edgeColour, 1.0f);
        const float top = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
        const float bottom = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        const float mid = 0.25f * (c[0].x + c[1].x + c[2].x + c[3].x);
        drawLabel(canvas, found.number + " " + typeName(found.type), int(mid), int(top), int(bottom - top));
    }
}

// The grey levels of the rows the HMM decoder averaged into its signal.
std::vector<unsigned char> hmmRows(const LoadedImage& frame, int first, int rows) {
    std::vector<unsigned char> grey(std::size_t(frame.width) * std::size_t(rows));
    for (int r = 0; r < rows; ++r)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const std::size_t i = std::size_t(first + r) * frame.width + x;
            grey[std::size_t(r) * frame.width + x] =
                frame.channels == 1 ? frame.pixels[i] : luminance(&frame.pixels[3 * i]);
        }
    return grey;
}

// Below the frame, the profile of the rows an HMM reading came from (grey)
// and the reading's bars as the whole-symbol fit renders them (orange),
// over the columns the fit covers; the profile's grey range there fills the
// panel's height.
void drawFit(Canvas& canvas, const LoadedImage& frame, const DecodeResult& result, int rowOffset, int panel) {
    constexpr int rows = 3;
    const int first = int(frame.height) / 2 - rows / 2 + rowOffset;
    if (first < 0 || first + rows > int(frame.height)) return;
    const std::vector<unsigned char> grey = hmmRows(frame, first, rows);
    vexo::verify::Profile profile;
    if (!vexo::verify::profileOfRows(grey.data(), frame.width, frame.width, rows, profile)) return;
    const BCTypes type = vexo::verify::readingType(result.bcType, result.barcode);
    vexo::verify::ReadingVerifier verifier;
    const double width = double(frame.width);
    const vexo::verify::Verdict v =
        verifier.verify(profile, type, {result.barcode}, result.leftPos * width, result.rightPos * width);
    const std::vector<float> model = vexo::verify::fittedProfile(v, type, profile.values.size());
    const std::size_t from = v.window.first, to = std::min(v.window.last, profile.values.size());
    if (to <= from + 1) return;
    // The profile's range over the window fills the panel's height.
    const auto [lo, hi] = std::minmax_element(profile.values.begin() + std::ptrdiff_t(from),
                                              profile.values.begin() + std::ptrdiff_t(to));
    const float low = *lo - 8.0f, high = *hi + 8.0f;
    const float top = float(frame.height) + 4.0f, scale = float(panel - 8) / (high - low);
    const auto y = [&](float level) { return top + (high - std::clamp(level, low, high)) * scale; };
    for (std::size_t i = from + 1; i < to; ++i) {
        canvas.line(float(i) - 0.5f, y(profile.values[i - 1]), float(i) + 0.5f, y(profile.values[i]), 1,
                    profileColour, 1.0f);
        if (!model.empty())
            canvas.line(float(i) - 0.5f, y(model[i - 1]), float(i) + 0.5f, y(model[i]), 1, modelColour, 0.8f);
    }
}

} // namespace

bool writeDebugImage(const std::string& path, const LoadedImage& frame, const Reading& reading,
                     unsigned cropWidth, std::string& error) {
    const DecodeResult& result = reading.result;
    // An HMM reading of the plain band gets a panel with its fit below.
    const bool fitted = !reading.located && result.valid && result.usedWholeImageWidth;
    const int panel = fitted ? std::max(64, int(frame.height) / 3) : 0;
    Canvas canvas(frame, panel);
    if (fitted) drawFit(canvas, frame, result, reading.rowOffset, panel);
    if (reading.located) {
        drawScan(canvas, reading);
        if (!canvas.writePng(path)) {
            error = "cannot write " + path;
            return false;
        }
        return true;
    }

    // The window the decoders saw, as the facade cuts it.
    const int left = int(std::min<unsigned>(cropWidth / 2, frame.width));
    const int windowWidth = cropWidth < frame.width ? int(frame.width - cropWidth) : 0;
    canvas.blend(0, 0, left, canvas.height, labelInk, 0.5f);
    canvas.blend(left + windowWidth, 0, canvas.width, canvas.height, labelInk, 0.5f);

    // The band's centre row, as the scan-line decoder places it, across the
    // columns decoded.
    const int centre = int(std::floor(0.5f * float(frame.height) + 0.5f)) + reading.rowOffset - 1;
    canvas.blend(left, centre - bandHalfRows, left + windowWidth, centre + bandHalfRows + 1, bandColour,
                 0.6f);

    const int reach = std::max(10, canvas.height / 10);
    if (result.hasBounds) {
        for (float pos : {result.leftPos, result.rightPos}) {
            if (!std::isfinite(pos)) continue;
            const int x = left + int(std::lround(pos * float(windowWidth)));
            canvas.fill(x - 1, centre - reach, x + 1, centre + reach + 1, edgeColour);
        }
    } else if (result.usedWholeImageWidth && result.rightPos > result.leftPos) {
        // The HMM decoder's band is centred on row height / 2 + offset, and
        // its limits are fractions of the whole frame.
        const int hmmCentre = int(frame.height / 2) + reading.rowOffset;
        for (float pos : {result.leftPos, result.rightPos}) {
            if (!std::isfinite(pos)) continue;
            const int x = int(std::lround(pos * float(frame.width)));
            canvas.fill(x - 1, hmmCentre - reach, x + 1, hmmCentre + reach + 1, hmmEdgeColour);
        }
    }

    std::string label = result.barcode;
    if (result.valid) label += " " + typeName(result.bcType);
    drawLabel(canvas, label, canvas.width / 2, centre - reach, 2 * reach);

    if (!canvas.writePng(path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string debugImagePath(const std::string& base, std::size_t index, std::size_t count) {
    if (count <= 1) return base;
    const std::filesystem::path p(base);
    std::filesystem::path numbered = p.parent_path() / p.stem();
    numbered += "-" + std::to_string(index + 1);
    numbered += p.extension();
    return numbered.string();
}

} // namespace decodetool
