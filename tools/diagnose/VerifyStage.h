#pragma once
// Stage 6 of the diagnosis: the HMM decoder's candidates of each type fitted
// to the rows it read as whole symbols, as the reader checks them.

#include "diagnose/Diagnosis.h"
#include "diagnose/Settings.h"

namespace diagnose {

VerifyStage verifyStage(const ColourFrame& frame, int rowOffset, const std::vector<TypeDecode>& types);

} // namespace diagnose
