#pragma once
// Where a band's reading lies in the frame: the symbol's box, from the ends
// the decoder measured along the band and the bars' height of its region.

#include "locate/BandCut.h"
#include "locate/BarRegion.h"
#include "scan/BarcodeScanner.h"
#include "symbology/DecodeResult.h"

#include <vector>

namespace vexo {

// The barcode of `reading`, read on band `g` across region `r` (the whole
// frame when `whole`, whose bars' height is then that of the `located`
// region the reading lies in, if any), unwrapped from a cylinder with
// `warp` if not null.
ScannedBarcode readingBox(const DecodeResult& reading, const BandGeometry& g, const BarRegion& r, bool whole,
                          const CylinderWarp* warp, const std::vector<BarRegion>& located);

} // namespace vexo
