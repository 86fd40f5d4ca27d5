#include "scan/ReadingChecks.h"

#include "scan/BandLayout.h"

#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

// Levels of a band raised to these powers (after scaling to 0..1): blurred
// bars then print thinner and thicker by a good part of a module. Digits
// that a bar-width change turns into others must not decide a reading.
constexpr float barWidthGammas[] = {0.5f, 2.0f};

edge::LineReaderOptions secondOpinionOptions()
{
    edge::LineReaderOptions o;
    o.minQuietZone = 2.0f;
    o.tolerance.pair = 0.45;
    o.readAddOns = false;
    return o;
}

} // namespace

ReadingChecks::ReadingChecks() : secondOpinion(secondOpinionOptions()) {}

bool ReadingChecks::holdsUnderBarWidthChange(const std::vector<unsigned char>& band, const BandGeometry& g,
                                             float curvature, BCTypes expected, VexoBarcodeDecoder& reader,
                                             const std::string& number)
{
    const auto [lo, hi] = std::minmax_element(band.begin(), band.end());
    const float base = float(*lo), range = std::max(1.0f, float(*hi) - float(*lo));
    bent.resize(band.size());
    for (int variant = 0; variant < 4; ++variant) {
        if (variant < 2) {
            // Levels bent: blurred bars print thinner or thicker.
            const float gamma = barWidthGammas[variant];
            for (std::size_t i = 0; i < band.size(); ++i) {
                const float level = std::pow((float(band[i]) - base) / range, gamma);
                bent[i] = static_cast<unsigned char>(std::lround(base + level * range));
            }
        } else {
            // Sharp bars grown or shrunk by half a sample on each side.
            const bool grow = variant == 2;
            for (uint32_t y = 0; y < g.height; ++y) {
                const unsigned char* row = band.data() + std::size_t(y) * g.width;
                unsigned char* out = bent.data() + std::size_t(y) * g.width;
                for (uint32_t x = 0; x < g.width; ++x) {
                    const int left = (row[x] + row[x ? x - 1 : x] + 1) / 2;
                    const int right = (row[x] + row[x + 1 < g.width ? x + 1 : x] + 1) / 2;
                    out[x] = static_cast<unsigned char>(grow ? std::min({int(row[x]), left, right})
                                                             : std::max({int(row[x]), left, right}));
                }
            }
        }
        KiroImageView<unsigned char> view(g.width, g.height, g.width, bent.data());
        reader.decode(&view, 0, check, expected, 0, curvature, false);
        if (check.valid && check.barcode != number) return false;
    }
    return true;
}

bool ReadingChecks::edgesAgree(const std::vector<unsigned char>& band, const BandGeometry& g,
                               const std::string& number)
{
    // The five rows about the centre row, as the decoders average them.
    profile.assign(g.width, 0.0f);
    for (uint32_t y = bandCentreRow - 2; y <= uint32_t(bandCentreRow + 2); ++y)
        for (uint32_t x = 0; x < g.width; ++x) profile[x] += 0.2f * float(band[std::size_t(y) * g.width + x]);
    secondOpinion.read(profile.data(), profile.size(), readings);
    return std::any_of(readings.begin(), readings.end(),
                       [&](const edge::LineReading& r) { return r.text == number; });
}

bool ReadingChecks::facadeAgrees(const std::vector<unsigned char>& band, const BandGeometry& g, float curvature,
                                 BCTypes expected, VexoBarcodeDecoder& facade, const std::string& number)
{
    KiroImageView<unsigned char> view(g.width, g.height, g.width, const_cast<unsigned char*>(band.data()));
    facade.decode(&view, 0, check, expected, 0, curvature, false);
    return check.valid && check.barcode == number;
}

} // namespace vexo
