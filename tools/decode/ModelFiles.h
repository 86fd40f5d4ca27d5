#pragma once
// Which decoding algorithm a run uses and which model files it reads.

#include "api/DecodeAlgorithm.h"

#include <string>

namespace decodetool {

// The folder of the default model files: share/vexo/models beside the
// installed executable when it exists, else data/models of the source tree.
std::string defaultModelsDir();

struct AlgorithmChoice {
    DecodeAlgorithm algorithm = DECODE_SCANLINE;
    std::string templates; // model paths handed to the facade; empty for the scan-line algorithm
    std::string blurModel;
    std::string notice; // one line for standard error, or empty
    std::string error;  // a usage error: the run cannot go on
};

// `requested` is "scanline", "hybrid" or "hmm"; an empty path stands for the
// default file. The HMM algorithms need both model files: the default
// "hybrid" falls back to "scanline" with a notice when the default files are
// missing, while "hmm" or a model file named on the command line that cannot
// be read is an error.
AlgorithmChoice chooseAlgorithm(const std::string& requested, const std::string& templates,
                                const std::string& blurModel);

} // namespace decodetool
