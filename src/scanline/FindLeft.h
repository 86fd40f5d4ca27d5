#pragma once

#include <vector>

// Finds the left end of a symbol in a brightness profile (light = high): the
// first dark sample after a light quiet zone, searched in the first
// searchFraction of the profile. Run on the reversed profile it finds the
// right end.
//
// The searched part is contrast-stretched with its extreme tenths flattened,
// then scanned for a light run (rising by riseMin above the running minimum
// and above lightLevel) of at least minQuiet samples that ends in a fall (by
// fallMin below the running maximum and below darkLevel). The edge is put
// where the signal first drops below a threshold between the last light peak
// and the following dark trough. After each edge the scan goes on and a later
// edge replaces it if its light run is at least quietFraction x the samples
// left (but at least the smallest symbol) long; the search stops when fewer
// samples are left before oppositeEdge than the smallest symbol, minWidth
// frame pixels converted to profile samples through frameWidth.
//
// Returns the index of the edge, or N - 1 (N = profile size) when none is
// found.
template <typename T>
unsigned short findLeft(const std::vector<T>& profile, float searchFraction, float riseMin, float lightLevel,
                        float fallMin, float darkLevel, unsigned short minQuiet, float quietFraction,
                        unsigned short minWidth, unsigned short frameWidth, unsigned short oppositeEdge);

// The same with the caller's scratch vector for the stretched copy, so that a
// decoder searching frame after frame allocates nothing.
template <typename T>
unsigned short findLeft(const std::vector<T>& profile, float searchFraction, float riseMin, float lightLevel,
                        float fallMin, float darkLevel, unsigned short minQuiet, float quietFraction,
                        unsigned short minWidth, unsigned short frameWidth, unsigned short oppositeEdge,
                        std::vector<T>& scratch);

// Whether the scratch vector already holds the stretched searched part of the
// same profile with the same searchFraction (from an earlier search), or the
// search is to make it.
enum class StretchedCopy { Make, Held };

// The same, reusing a held stretched copy: the edge searches of a band's
// types and sides stretch the same two profiles again and again.
template <typename T>
unsigned short findLeft(const std::vector<T>& profile, float searchFraction, float riseMin, float lightLevel,
                        float fallMin, float darkLevel, unsigned short minQuiet, float quietFraction,
                        unsigned short minWidth, unsigned short frameWidth, unsigned short oppositeEdge,
                        std::vector<T>& scratch, StretchedCopy copy);
