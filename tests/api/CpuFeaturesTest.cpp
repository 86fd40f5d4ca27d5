/*
 * Checks isScanRecommended against a table of family and feature pairs, then checks what
 * android_getCpuFamily and android_getCpuFeatures answer for the target being built. The table
 * gives the same result on every target, while the second test picks its expectations with the
 * preprocessor.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "api/CpuFeatures.h"

TEST(CpuFeatures, ScanRecommendedForEveryFamily) {
    struct Case {
        AndroidCpuFamily family;
        uint64_t features;
        bool recommended;
    };
    // x86 is recommended whatever its bits, ARM only with the ARMv7 bit, and extra bits such as
    // 0xF0 change nothing. The last three rows show that the ARMv7 bit does not help another
    // family.
    const Case cases[] = {
        {ANDROID_CPU_FAMILY_X86, 0, true},
        {ANDROID_CPU_FAMILY_X86, ~uint64_t(0), true},
        {ANDROID_CPU_FAMILY_ARM, ANDROID_CPU_ARM_FEATURE_ARMv7, true},
        {ANDROID_CPU_FAMILY_ARM, ANDROID_CPU_ARM_FEATURE_ARMv7 | 0xF0, true},
        {ANDROID_CPU_FAMILY_ARM, 0, false},    // ARMv6
        {ANDROID_CPU_FAMILY_ARM, 0xFE, false}, // other features, but not ARMv7
        {ANDROID_CPU_FAMILY_UNKNOWN, ANDROID_CPU_ARM_FEATURE_ARMv7, false},
        {static_cast<AndroidCpuFamily>(3), 0, false},
        {static_cast<AndroidCpuFamily>(-1), ~uint64_t(0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isScanRecommended(c.family, c.features), c.recommended)
            << "family " << c.family << ", features " << c.features;
}

TEST(CpuFeatures, AnswersFromTheBuildTarget) {
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(android_getCpuFamily(), ANDROID_CPU_FAMILY_X86);
    EXPECT_EQ(android_getCpuFeatures(), 0u);
#elif defined(__aarch64__) || (defined(__arm__) && __ARM_ARCH >= 7)
    EXPECT_EQ(android_getCpuFamily(), ANDROID_CPU_FAMILY_ARM);
    // Masked, because other feature bits may be set as well.
    EXPECT_EQ(android_getCpuFeatures() & ANDROID_CPU_ARM_FEATURE_ARMv7, ANDROID_CPU_ARM_FEATURE_ARMv7);
#elif defined(__arm__)
    EXPECT_EQ(android_getCpuFamily(), ANDROID_CPU_FAMILY_ARM);
    EXPECT_EQ(android_getCpuFeatures() & ANDROID_CPU_ARM_FEATURE_ARMv7, 0u);
#else
    EXPECT_EQ(android_getCpuFamily(), ANDROID_CPU_FAMILY_UNKNOWN);
#endif
}
