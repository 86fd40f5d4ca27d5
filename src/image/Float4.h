#pragma once
// Four floats at a time, for loops whose entries are independent: SSE2 on
// x86-64, NEON on ARM, plain floats elsewhere. Each lane is one IEEE single
// precision multiply or add, the same operation as the scalar code, so a loop
// moved onto Float4 without changing its order of additions gives the same
// floats. There is deliberately no fused multiply-add.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VEXO_FLOAT4_SSE2 1
#elif defined(__ARM_NEON) || defined(__ARM_NEON__)
#include <arm_neon.h>
#define VEXO_FLOAT4_NEON 1
#endif

struct Float4 {
#if defined(VEXO_FLOAT4_SSE2)
    __m128 v;
    static Float4 load(const float* p) {
        return {_mm_loadu_ps(p)};
    }
    static Float4 splat(float x) {
        return {_mm_set1_ps(x)};
    }
    void store(float* p) const {
        _mm_storeu_ps(p, v);
    }
    friend Float4 operator+(Float4 a, Float4 b) {
        return {_mm_add_ps(a.v, b.v)};
    }
    friend Float4 operator-(Float4 a, Float4 b) {
        return {_mm_sub_ps(a.v, b.v)};
    }
    friend Float4 operator*(Float4 a, Float4 b) {
        return {_mm_mul_ps(a.v, b.v)};
    }
#elif defined(VEXO_FLOAT4_NEON)
    float32x4_t v;
    static Float4 load(const float* p) {
        return {vld1q_f32(p)};
    }
    static Float4 splat(float x) {
        return {vdupq_n_f32(x)};
    }
    void store(float* p) const {
        vst1q_f32(p, v);
    }
    friend Float4 operator+(Float4 a, Float4 b) {
        return {vaddq_f32(a.v, b.v)};
    }
    friend Float4 operator-(Float4 a, Float4 b) {
        return {vsubq_f32(a.v, b.v)};
    }
    friend Float4 operator*(Float4 a, Float4 b) {
        return {vmulq_f32(a.v, b.v)};
    }
#else
    float v[4];
    static Float4 load(const float* p) {
        return {{p[0], p[1], p[2], p[3]}};
    }
    static Float4 splat(float x) {
        return {{x, x, x, x}};
    }
    void store(float* p) const {
        for (int i = 0; i < 4; ++i) p[i] = v[i];
    }
    friend Float4 operator+(Float4 a, Float4 b) {
        return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
    }
    friend Float4 operator-(Float4 a, Float4 b) {
        return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
    }
    friend Float4 operator*(Float4 a, Float4 b) {
        return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
    }
#endif
};
