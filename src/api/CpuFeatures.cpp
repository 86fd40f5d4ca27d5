/*
 * Settles a processor family and a feature mask at compile time and judges from such a pair
 * whether continuous scanning is advisable. The two getters return the constants the preprocessor
 * picked, while isScanRecommended looks at its arguments alone, so it can be asked about a pair
 * other than the build's own.
 */
#include "api/CpuFeatures.h"

namespace {

// The compiler's target macros decide; __ARM_ARCH is the architecture
// version (7 for ARMv7-A, 8 and up for the 64-bit processors).
#if defined(__aarch64__) || defined(_M_ARM64)
constexpr AndroidCpuFamily targetFamily = ANDROID_CPU_FAMILY_ARM;
constexpr uint64_t targetFeatures = ANDROID_CPU_ARM_FEATURE_ARMv7;
#elif defined(__arm__) || defined(_M_ARM)
constexpr AndroidCpuFamily targetFamily = ANDROID_CPU_FAMILY_ARM;
#if (defined(__ARM_ARCH) && __ARM_ARCH >= 7) || defined(_M_ARM)
constexpr uint64_t targetFeatures = ANDROID_CPU_ARM_FEATURE_ARMv7;
#else
constexpr uint64_t targetFeatures = 0;
#endif
#elif defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
constexpr AndroidCpuFamily targetFamily = ANDROID_CPU_FAMILY_X86;
constexpr uint64_t targetFeatures = 0;
#else
constexpr AndroidCpuFamily targetFamily = ANDROID_CPU_FAMILY_UNKNOWN;
constexpr uint64_t targetFeatures = 0;
#endif

} // namespace

AndroidCpuFamily android_getCpuFamily() {
    return targetFamily;
}

uint64_t android_getCpuFeatures() {
    return targetFeatures;
}

bool isScanRecommended(AndroidCpuFamily family, uint64_t features) {
    switch (family) {
    case ANDROID_CPU_FAMILY_X86:
        return true;
    case ANDROID_CPU_FAMILY_ARM:
        // Tests one bit and ignores the rest: a mask of 3 passes, a mask of 2 or 0 does not.
        return (features & ANDROID_CPU_ARM_FEATURE_ARMv7) != 0;
    default:
        return false;
    }
}
