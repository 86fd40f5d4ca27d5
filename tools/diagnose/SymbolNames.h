#pragma once
// Names of barcode types and of the HMM decoder's symbol codes.

#include "symbology/BCDTypes.h"

#include <cstdint>
#include <string>

namespace diagnose {

// "EAN-13", "UPC-E", "EAN-8".
std::string hmmTypeName(BCDTypes type);
// "EAN-13", "UPC-A", "EAN-8", "UPC-E", or "none".
std::string readingTypeName(int32_t bcType);
// A template code as digit and parity ("7L", "3G", "0R") or guard name.
std::string symbolName(int32_t code);

} // namespace diagnose
