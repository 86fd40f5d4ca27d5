#pragma once
// The rule an HMM reading of the facade's plain band must pass before the
// scan or plain mode reports it: the HMM decoder alone reads a number now and
// then in a page of text or in printed bars without a symbol (2 in 300 of
// each kind of frame), so the band a sixteenth of the frame's height above or
// below the band must read the same number with the HMM decoder too. A
// scan-line reading of a short symbol in the scan's plain band passes the
// same rule, with the scan-line decoder reading the band beside.

#include "symbology/DecodeResult.h"

#include <algorithm>

namespace vexo {

// Whether `decodeAt(rowOffset, into)` (a facade decode with the band's centre
// `rowOffset` rows from the frame's centre row) reads `reading` with the
// decoder that read it (the HMM decoder or the scan-line decoder) at
// `rowOffset` plus or minus height / 16; `scratch` takes those decodes.
template <typename DecodeAt>
bool secondBandAgrees(const DecodeAt& decodeAt, const DecodeResult& reading, int rowOffset, int height,
                      DecodeResult& scratch) {
    const int apart = std::max(1, height / 16);
    for (int side : {1, -1}) {
        const int offset = rowOffset + side * apart;
        if (offset < -32768 || offset > 32767) continue;
        decodeAt(short(offset), scratch);
        if (scratch.valid && scratch.usedWholeImageWidth == reading.usedWholeImageWidth &&
            scratch.barcode == reading.barcode)
            return true;
    }
    return false;
}

} // namespace vexo
