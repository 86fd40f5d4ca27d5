#pragma once

#include <cstdint>
#include <vector>

// The digit patches allowed at one encoded position of one barcode type.
struct PositionEncodings {
    uint16_t position = 0;                  // 1 to 12
    std::vector<uint16_t> allowedEncodings; // patch indices (into allEncodings), ascending
};
