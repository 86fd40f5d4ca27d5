#pragma once
// Many retail symbols carry a 2- or 5-digit add-on (a price, an issue number)
// to the right of the main symbol, after a light gap of 7 to 12 modules. The
// first limit search then takes the add-on's right end for the symbol's.

#include "image/KiroImageView.h"

// The right limit of the main symbol when the signal between the first
// limits holds a main symbol, a gap and an add-on; otherwise `right` as it is.
// The symbol is taken as an EAN-13 or UPC-A
// (95 modules, the symbols that carry add-ons on books and magazines), the
// add-on as 20 modules (2 digits) or 47 (5).
float rightLimitBeforeAddOn(const KiroImageView<float>& signal, float left, float right);
