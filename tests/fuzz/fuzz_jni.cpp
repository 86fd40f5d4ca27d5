// libFuzzer target over the JNI bridge; see JniFuzzInput.h. A failed check
// aborts with its message, so that libFuzzer keeps the input.
#include "FuzzModels.h"
#include "JniFuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace {

const jnifuzz::JniModels* models = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const jnifuzz::JniModels chosen =
        fuzzinput::chooseModels<jnifuzz::JniModels>("fuzz_jni_tiny_templates.bin");
    models = &chosen;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        jnifuzz::runJniInput(data, size, *models);
    } catch (const jnifuzz::JniFault& fault) {
        std::fprintf(stderr, "fuzz_jni: %s\n", fault.what());
        std::abort();
    }
    return 0;
}
