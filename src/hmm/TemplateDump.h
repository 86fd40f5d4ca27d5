#pragma once

#include "models/SymbolTemplateSet.h"

#include <string>

// Writes, for each template of the set, a greyscale PGM image of its
// per-sample distributions (one column per sample, one row per bin, the
// lowest value at the bottom, darker = more probable) to prefix + the
// template's name + "_blur" + its blur level + ".pgm". Returns the number of
// images written; an empty prefix writes nothing.
int dump_template_distributions(const SymbolTemplateSet<float>& set, const std::string& prefix);
