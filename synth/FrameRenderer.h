#pragma once
// Camera frames of a symbol, grey (8-bit) or colour (8-bit RGB).
//
// The scene is a light label carrying the symbol (and an optional EAN-2 or
// EAN-5 add-on) and its quiet zones, on a background, seen through a lens
// with a Gaussian or a defocus point-spread function and sampled by square
// pixels: every pixel is the mean of the blurred scene over its area,
// computed in closed form along the rows, so fractional module widths and
// edge positions come out exactly. Then come the illumination gradient, a
// specular highlight (glare), sensor noise and rounding to 8 bits.
//
// The blur acts along the rows and down the columns separately (a pixel is
// the blurred bars of its row times the blurred bar height of its column):
// exact for a Gaussian, and for a defocus disk everywhere but within its
// radius of the bars' top and bottom ends.
//
// A scene turned by any angle (`rotation`) is sampled instead: every pixel is
// the mean of 4 x 4 points of the unturned blurred scene, each point itself
// the mean over a quarter pixel across and down the bars, read from tables
// of the two axes' coverage (see FrameRenderer.cpp).
//
// Coordinates are continuous pixel coordinates: pixel (i, j) covers
// [i, i + 1) x [j, j + 1), so a frame of width w spans 0 .. w.

#include "synth/Symbol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace synth {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

struct Point {
    double x = 0, y = 0;
};

struct RenderSettings {
    int width = 640;
    int height = 480;
    bool colour = false; // RGB frame; otherwise grey

    // Size: the extent of the bars (first bar's left edge to last bar's right
    // edge, as seen in the frame) as a fraction of the frame width...
    double span = 0.6;
    // ...or, when positive, the width of a module in pixels at the symbol's
    // centre, which then overrides `span`.
    double moduleWidth = 0.0;

    // The symbol's centre relative to the frame's centre (width / 2,
    // height / 2), in pixels; by default it sits on the middle row.
    double offsetX = 0.0;
    double offsetY = 0.0;
    // Height of the bars as a fraction of the frame height. The label reaches
    // five modules above and below the bars, and across the quiet zones.
    double barHeight = 0.5;
    // Where the label ends left and right: when 0 or more, this many modules
    // beyond the outermost bars on each side (those of the add-on on the
    // right, if there is one), so that a margin below the quiet zone shows
    // the background inside it; when negative, over the quiet zones (of the
    // add-on too). Above and below it keeps its five modules.
    double labelMargin = -1.0;

    // An add-on symbol: empty, or 2 or 5 digits for an EAN-2 or EAN-5 add-on
    // drawn right of the symbol, `addOnGap` light modules after its last bar
    // (the standard asks for 7 to 12), with the bars' height and blur. The
    // reading stays the main symbol's.
    std::string addOn;
    double addOnGap = 9.0;

    // Levels, 0 to 255 per channel. A grey frame uses their luminance
    // (0.299 R + 0.587 G + 0.114 B).
    Rgb dark{25, 25, 25};
    Rgb light{225, 225, 225};
    Rgb background{90, 90, 90};

    // Standard deviation of the Gaussian point-spread function in module
    // widths: 1.0 means sigma = one module (the module width at the symbol's
    // centre). The same unit as the blur scale of the HMM decoder's models.
    double blur = 0.0;
    // Defocus, as the sigma equivalent in module widths (the unit of `blur`):
    // when positive the point-spread function is a uniform disk of radius
    // defocusRadiusPerSigma * defocus convolved with a Gaussian of sigma
    // defocusGaussPerSigma * defocus (EdgeProfile.h), so scaled that the
    // Gaussian edge fitting its edge best has sigma `defocus`. With `blur`
    // too, the two combine: the blur's Gaussian is convolved in.
    double defocus = 0.0;
    // Bars are wider by this fraction of a module (narrower when negative),
    // half on each side; in (-1, 1).
    double inkSpread = 0.0;
    // Standard deviation of additive Gaussian sensor noise, in grey levels.
    double noise = 0.0;
    // Illumination falls off linearly: the light is scaled by
    // 1 + gradientX (x / width - 0.5) + gradientY (y / height - 0.5).
    double gradientX = 0.0;
    double gradientY = 0.0;
    // Tilt of the bars from the vertical, degrees (a shear about the
    // symbol's centre; positive leans the tops to the right); at most 45.
    double tilt = 0.0;
    // A label wrapped on a cylinder, seen orthographically: the angle in
    // degrees that the bars subtend on the cylinder (0 = flat, at most 180).
    // Modules are foreshortened towards both ends.
    double curvature = 0.0;
    // Perspective of a flat symbol (curvature 0), in (-1, 1): the module
    // width changes linearly along the symbol, so that at the right edge of
    // its last bar it is 1 + perspective times what it is at the left edge
    // of its first bar, and at its centre stays the module width (`span`
    // gives the same extent as without perspective). The symbol's centre,
    // not the midpoint of its bars, sits at the frame centre plus offset.
    // Beyond the bars (quiet zones, add-on) the law goes on, except that the
    // module width never falls below half of that at the narrower end.
    double perspective = 0.0;
    // A specular highlight added to the light before the noise: a vertical
    // band of `glare` grey levels at its peak, with a Gaussian profile across
    // x centred at glareX * width and of sigma glareWidth * width, both in
    // the finished frame (after any turn). Where the sum passes 255 the
    // frame saturates there (after the noise, so saturated areas are flat).
    double glare = 0.0;
    double glareX = 0.5;
    double glareWidth = 0.1;
    // Turn the finished frame by 180 degrees.
    bool rotate180 = false;
    // Turn the whole scene (label, symbol, quiet zones, add-on) by this many
    // degrees clockwise about the symbol's centre (frame centre + offset);
    // the background fills the rest of the frame. Any value within a million
    // degrees; 0 (or whole turns) renders the exact frame of no rotation.
    // The illumination gradient and the glare stay where they are in the
    // frame (the light does not turn with the label), and rotate180 then
    // turns the finished frame as without a rotation.
    double rotation = 0.0;
};

struct Frame {
    int width = 0;
    int height = 0;
    int channels = 0;            // 1 grey, 3 RGB
    std::vector<uint8_t> pixels; // row-major, channels interleaved

    // Where the symbol lies in this frame (after any 180-degree turn), in
    // continuous pixel coordinates: the left edge of its leftmost bar and the
    // right edge of its rightmost bar on its centre row (without ink spread),
    // the top and bottom of the bars, and its centre row. With a rotation the
    // first four are the bounds of `corners` and centreY the row of the
    // turn's centre.
    double symbolLeft = 0.0;
    double symbolRight = 0.0;
    double symbolTop = 0.0;
    double symbolBottom = 0.0;
    double centreY = 0.0;
    // Module width at the symbol's centre and the point-spread sigma, pixels.
    // With defocus, blurSigma is its sigma equivalent, defocus * moduleWidth
    // (that of the best-fitting Gaussian edge), or with a blur as well
    // hypot(blur, defocus) * moduleWidth (that adds the variances: the fitted
    // sigma of the combination is up to 2 % below it while blur <= defocus);
    // defocusRadius is then the disk's radius.
    double moduleWidth = 0.0;
    double blurSigma = 0.0;
    double defocusRadius = 0.0;
    // The add-on's extent like the symbol's (its first bar's left edge and
    // last bar's right edge on the centre row); both 0 without one. With a
    // rotation, the bounds in x of the add-on's bars' box (as `corners` is
    // the symbol's) turned.
    double addOnLeft = 0.0;
    double addOnRight = 0.0;
    // The corners of the bars' outer box in this frame (after every turn):
    // the left edge of the first bar and the right edge of the last (without
    // ink spread, with the tilt) at the top and at the bottom of the bars, in
    // the order top-left, top-right, bottom-right, bottom-left of the upright
    // symbol. All 0 in a frame without a symbol.
    std::array<Point, 4> corners{};
};

// Empty when the settings can be rendered, else what is wrong with them.
std::string checkSettings(const RenderSettings& settings);

// Renders `symbol` with `settings`; `seed` drives the sensor noise, so equal
// arguments give equal frames. Bad settings or an empty symbol give nothing
// and a message in `error`.
std::optional<Frame> renderFrame(const Symbol& symbol, const RenderSettings& settings, uint64_t seed,
                                 std::string* error = nullptr);

} // namespace synth
