#pragma once

#include "image/KiroImageView.h"
#include "scanline/BarcodeDecodeOptions.h"
#include "symbology/BCDTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

// The left and right end of a symbol in a row set, in band columns; right is
// one past the last dark column.
struct SymbolEdges {
    unsigned short left = 0;
    unsigned short right = 0;
};

// The edge search of a row set: its columns' means make a brightness
// profile, in which findLeft looks for the left edge, then on the reversed
// profile for the right one, and once more each against the other.
//
// The profiles and their stretched copies are kept: the types of a frame
// walk the same row sets, and a profile equal to the last one, bit for bit,
// reuses its stretched copies. One thread at a time.
class EdgeSearch {
public:
    explicit EdgeSearch(const BarcodeDecodeOptions& options);
    EdgeSearch(const EdgeSearch&) = delete;
    EdgeSearch& operator=(const EdgeSearch&) = delete;

    // The edges of a symbol of `type` in `rows` (the row set, all its
    // columns searched), taken from a frame frameWidth pixels wide; none when
    // they are out of order or no more than the type's smallest width apart.
    std::optional<SymbolEdges> findEdges(const KiroImageView<float>& rows, BCDTypes type, uint16_t frameWidth);

private:
    const BarcodeDecodeOptions& options;
    std::vector<float> profile;
    std::vector<float> nextProfile;
    std::vector<float> reversedProfile;
    // The stretched copies of the searched parts of profile and
    // reversedProfile, held while profileStretched.
    std::vector<float> edgeScratch;
    std::vector<float> reversedEdgeScratch;
    bool profileStretched = false;
};
