#pragma once
// Where the scan's bands lie: across a located region (or the whole frame)
// at its angle, and how far the bars of a band reach, for the template
// decoders that read bands resampled to a fixed width.

#include "locate/BandCut.h"
#include "locate/BarRegion.h"

#include <cstdint>
#include <vector>

namespace vexo {

// Rows of each band: the decoder averages the five about the centre row;
// the rows are as far apart as the samples along the band.
constexpr uint32_t bandRows = 9;
// The row the facade centres its band on.
constexpr int bandCentreRow = int(bandRows / 2);

// A region as the frame itself, read along its rows: the plain decode's band.
BarRegion wholeFrame(uint32_t width, uint32_t height);

// The band across region `r`, read along `direction` (+1 or -1) times its
// axis, `margin` pixels beyond each end, its centre line `shift` pixels
// along the bars from the region's centre.
BandGeometry bandAcross(const BarRegion& r, float direction, float margin, float shift);

// The buffers of barsExtent, kept between frames.
struct ExtentScratch {
    std::vector<float> profile;
    std::vector<uint32_t> edges;
    std::vector<uint32_t> gaps;
};

// The bars' ends along a band cut wide about a region, in band columns:
// the strong edges of the band's mean profile that follow each other, from
// the one nearest the band's centre outwards, without a gap of more than
// six modules (the quiet zone beside a symbol is wider than any bar or
// space in it). False when the band holds too few edges.
bool barsExtent(const std::vector<unsigned char>& band, const BandGeometry& g, ExtentScratch& scratch, float& first,
                float& last);

} // namespace vexo
