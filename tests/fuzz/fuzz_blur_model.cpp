// Feeds arbitrary bytes to the blur model file reader; see
// BlurModelFuzzInput.h.
#include "BlurModelFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzinput::runBlurModelFile(data, size);
    return 0;
}
