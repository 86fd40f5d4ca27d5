#pragma once

// What the processor offers, asked the way Android code asks it: a family and
// a bit set of features. The answer comes from the target the library was
// compiled for (the ABI an Android application loads), not from the running
// chip: an ARMv7 (or later, 64-bit included) build reports ARM with ARMv7, an
// older ARM build ARM without it, an x86 or x86-64 build x86, and any other
// target an unknown family without features.

#include <cstdint>

enum AndroidCpuFamily : int32_t {
    ANDROID_CPU_FAMILY_UNKNOWN = 0,
    ANDROID_CPU_FAMILY_ARM = 1,
    ANDROID_CPU_FAMILY_X86 = 2,
};

// Feature bit of the ARM family: the processor implements ARMv7-A.
constexpr uint64_t ANDROID_CPU_ARM_FEATURE_ARMv7 = uint64_t(1) << 0;

AndroidCpuFamily android_getCpuFamily();
uint64_t android_getCpuFeatures();

// Whether a processor of this family and these features is fast enough for
// continuous scanning: every x86, and ARM from ARMv7 on.
bool isScanRecommended(AndroidCpuFamily family, uint64_t features);
