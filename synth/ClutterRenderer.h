#pragma once
// Frames without a barcode, to check that a reader reads nothing in them:
//   Text        lines of dark glyph-like strokes on a light page, in
//               paragraphs of different sizes and spacings;
//   Texture     smoothed noise of several scales, or wood-like grain along a
//               random direction, over the frame or a patch of it;
//   Stripes     a patch of regular stripes (one period, a random duty cycle,
//               any direction), or a few patches of different periods;
//   RandomBars  a light label with margins carrying 60 to 120 units (a few
//               more to end on a bar) of dark bars and light spaces, each 1
//               to 4 units of 1 to 5 pixels,
//               in any direction: no three elements in a row are of one
//               width, so the bars hold no guard pattern of a retail symbol
//               (101 at its ends, 01010 in its middle) at any module width.
//
// They take from RenderSettings the frame size, grey or colour, the levels
// (dark ink, light paper, label and stripes, the background around them),
// the blur, the illumination gradient, glare and noise. The blur (and the
// defocus, taken as a Gaussian of its sigma equivalent, the two adding in
// quadrature) is in module widths of the symbol that the settings would
// place: moduleWidth, or span * width / 95 as for an EAN-13. The symbol's
// own settings (placement, tilt, curvature, add-on, rotations) are not used.

#include "synth/FrameRenderer.h"
#include "synth/Random.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

enum class Clutter { Text, Texture, Stripes, RandomBars };
constexpr std::array<Clutter, 4> clutterKinds = {Clutter::Text, Clutter::Texture, Clutter::Stripes,
                                                  Clutter::RandomBars};

// "text", "texture", "stripes", "random-bars".
const char* clutterName(Clutter kind);
std::optional<Clutter> parseClutter(std::string_view name);

// The bars and spaces of a RandomBars scene, alternately, a bar first and
// last: their widths in units, drawn from `random`.
std::vector<int> randomBarWidths(Random& random);

// Renders a scene of `kind`; `seed` draws its layout and its noise, so equal
// arguments give equal frames. The frame's symbol fields stay 0 but for
// moduleWidth and blurSigma (the blur's unit and sigma, pixels). Bad
// settings give nothing and a message in `error`.
std::optional<Frame> renderClutter(Clutter kind, const RenderSettings& settings, uint64_t seed,
                                   std::string* error = nullptr);

} // namespace synth
