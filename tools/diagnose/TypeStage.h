#pragma once
// One barcode type's HMM decode, taken apart: the templates' blur level, the
// guard fit and the refined limits, the step that ended the decode, and per
// symbol position the candidates kept with their scores.

#include "diagnose/Diagnosis.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "image/KiroImageView.h"
#include "image/KiroPixel.h"

namespace diagnose {

// Prepares the frame's signal afresh (the decoder rescales it in place) and
// decodes it as blur.type with blur.used as the blur.
TypeDecode decodeType(HMMBarcodeMultiDecoder& hmm, const KiroImageView<KiroRGB>& frame, int rowOffset,
                      const TypeBlur& blur);

} // namespace diagnose
