#pragma once
// A band of a frame cut along any line and resampled upright, so that bars
// crossing the line stand vertical in it and a decoder reads it left to
// right.

#include "image/KiroImageView.h"

#include <cstdint>
#include <vector>

namespace vexo {

struct BandGeometry {
    // Frame point of the band's top-left corner; the band's rows run along
    // (ux, uy), a unit vector, and its columns along (-uy, ux).
    float ox = 0.0f;
    float oy = 0.0f;
    float ux = 1.0f;
    float uy = 0.0f;
    // Frame pixels between neighbouring samples along a row and down a column.
    float step = 1.0f;
    float rowStep = 1.0f;
    uint32_t width = 0;
    uint32_t height = 0;

    // The frame point at band coordinates (x, y), continuous: pixel (i, j)
    // of the band is the frame sampled at (i + 0.5, j + 0.5).
    void toFrame(float x, float y, float& fx, float& fy) const
    {
        fx = ox + x * step * ux - y * rowStep * uy;
        fy = oy + x * step * uy + y * rowStep * ux;
    }
};

// A label wrapped round a cylinder whose axis runs along the band's
// columns, seen from afar: a point at angle t on it shows at
// centre + radius * sin(t) along the band. Unwrapped, the band's columns are
// equal steps of angle across the same chord, so that every module is as
// wide as every other.
struct CylinderWarp {
    float centre = 0.0f;    // band coordinate of the cylinder's axis
    float radius = 0.0f;    // in band samples
    float halfAngle = 0.0f; // radians the band's chord spans either way
    uint32_t width = 0;

    // The band coordinate that unwrapped column coordinate x shows.
    float at(float x) const;
};

// The warp of a band `width` samples wide whose bars reach `barsHalf`
// samples either way of its centre and subtend `degrees` of the cylinder.
CylinderWarp cylinderWarp(uint32_t width, float barsHalf, float degrees);

// The band `geometry` describes, sampled bilinearly from the frame into
// `out` (width x height bytes, rows packed). Points outside the frame take
// the nearest edge pixel's value.
void cutBand(const KiroImageViewConst<unsigned char>& frame, const BandGeometry& geometry,
             std::vector<unsigned char>& out);
// The same band unwrapped: column i shows band coordinate warp.at(i + 0.5).
void cutBand(const KiroImageViewConst<unsigned char>& frame, const BandGeometry& geometry,
             const CylinderWarp& warp, std::vector<unsigned char>& out);

} // namespace vexo
