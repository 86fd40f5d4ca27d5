#pragma once
// Whether a symbol found between two limits has quiet zones beside it: an
// EAN-8 or UPC-E read from part of a longer symbol has that symbol's bars
// there instead.

#include "image/KiroImageView.h"

// The signal from 2.5 to 5.5 modules outside each limit (inside the
// shortest quiet zone, 7 modules, where a label may end) stays within
// maxRange of one level: a quiet zone does, even blurred, bars do not. A
// window that reaches past the signal's ends is not judged.
bool quietZonesLevel(const KiroImageView<float>& signal, float left, float right, float module, float maxRange);
