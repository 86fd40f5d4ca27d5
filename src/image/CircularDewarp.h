#pragma once

#include "image/KiroImage.h"

// Straightens a range of columns of a symbol printed on a cylinder.
//
// For destination columns destFirst ... destLast (1-based, the same numbering
// as centre) the viewing angle runs from firstAngle in steps of angleStep; each
// column's position along the surface is mapped to its chord position
// (x - centre) * sin(theta) / theta, rescaled so that destFirst lands on source
// column sourceFirst - 1 and destLast on sourceFirst + sourceCount - 2
// (0-based), and interpolated linearly between the two nearest source columns,
// limited to 0 ... sourceWidth - 1. A column whose angle is exactly 0 is copied
// from the same source column. rows rows are processed; nothing else of the
// destination is written. Two arguments are accepted and not used.
//
// Source positions that are not a number (a zero end angle gives 0/0) read
// column 0. Columns, rows and source positions are kept inside both views,
// whatever the arguments say.
template <typename T>
void dewarpImageCircularCenteredHelper(const KiroViewConstArg<T>& source, short rows, short sourceWidth,
                                       float centre, float firstAngle, float lastAngle, float angleStep,
                                       short sourceFirst, short sourceCount, short unused1, short destFirst,
                                       short destLast, short unused2, const KiroImageView<T>& destination);
