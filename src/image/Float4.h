#pragma once
// Four floats at a time, for loops whose entries are independent: SSE2 on
// x86-64, NEON on ARM, plain floats elsewhere. Each lane is one IEEE single
// precision multiply or add, the same operation as the scalar code, so a loop
// moved onto Float4 without changing its order of additions gives the same
// floats. There is deliberately no fused multiply-add.

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#include <xmmintrin.h>
#define VEXO_FLOAT4_SSE2 1
#elif defined(__ARM_NEON) || defined(__ARM_NEON__)
#include <arm_neon.h>
#define VEXO_FLOAT4_NEON 1
#endif

struct Float4 {
    static constexpr unsigned lanes = 4;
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
    friend Float4 operator/(Float4 a, Float4 b) {
        return {_mm_div_ps(a.v, b.v)};
    }
    // The lanes x0 (lowest) to x3.
    static Float4 make(float x0, float x1, float x2, float x3) {
        return {_mm_setr_ps(x0, x1, x2, x3)};
    }
    // Lane L in every lane.
    template <int L>
    Float4 broadcast() const {
        return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(L, L, L, L))};
    }
    // The 4 x 4 matrix whose rows are a, b, c, d, transposed in place.
    static void transpose(Float4& a, Float4& b, Float4& c, Float4& d) {
        _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v);
    }
    // a < b ? a : b and a > b ? a : b in each lane: b where either is NaN.
    friend Float4 min(Float4 a, Float4 b) {
        return {_mm_min_ps(a.v, b.v)};
    }
    friend Float4 max(Float4 a, Float4 b) {
        return {_mm_max_ps(a.v, b.v)};
    }
    // Each lane truncated toward zero, for lanes that fit in 32 bits.
    void store_truncated(int32_t* p) const {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_cvttps_epi32(v));
    }
    // The first n floats at p (n below 4) in the low lanes, 0 in the others;
    // nothing past p + n is read.
    static Float4 load_first(const float* p, unsigned n) {
        if (n == 0) return {_mm_setzero_ps()};
        if (n == 1) return {_mm_load_ss(p)};
        // Two floats through the unaligned 64-bit integer load (p need not be
        // 8-byte aligned).
        const __m128 two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        return {n == 2 ? two : _mm_movelh_ps(two, _mm_load_ss(p + 2))};
    }
    // Stores the low n lanes (n below 4) at p; nothing past p + n is written.
    void store_first(float* p, unsigned n) const {
        if (n == 1 || n == 3) _mm_store_ss(p + n - 1, n == 1 ? v : _mm_movehl_ps(v, v));
        if (n >= 2) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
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
    friend Float4 operator/(Float4 a, Float4 b) {
#if defined(__aarch64__) || defined(_M_ARM64)
        return {vdivq_f32(a.v, b.v)};
#else
        // 32-bit NEON has no vector division; each lane is divided alone.
        float x[4], y[4];
        vst1q_f32(x, a.v);
        vst1q_f32(y, b.v);
        for (int i = 0; i < 4; ++i) x[i] /= y[i];
        return {vld1q_f32(x)};
#endif
    }
    static Float4 make(float x0, float x1, float x2, float x3) {
        const float x[4] = {x0, x1, x2, x3};
        return {vld1q_f32(x)};
    }
    template <int L>
    Float4 broadcast() const {
        return {vdupq_n_f32(vgetq_lane_f32(v, L))};
    }
    static void transpose(Float4& a, Float4& b, Float4& c, Float4& d) {
        const float32x4x2_t ab = vtrnq_f32(a.v, b.v), cd = vtrnq_f32(c.v, d.v);
        a.v = vcombine_f32(vget_low_f32(ab.val[0]), vget_low_f32(cd.val[0]));
        b.v = vcombine_f32(vget_low_f32(ab.val[1]), vget_low_f32(cd.val[1]));
        c.v = vcombine_f32(vget_high_f32(ab.val[0]), vget_high_f32(cd.val[0]));
        d.v = vcombine_f32(vget_high_f32(ab.val[1]), vget_high_f32(cd.val[1]));
    }
    friend Float4 min(Float4 a, Float4 b) {
        return {vbslq_f32(vcltq_f32(a.v, b.v), a.v, b.v)};
    }
    friend Float4 max(Float4 a, Float4 b) {
        return {vbslq_f32(vcgtq_f32(a.v, b.v), a.v, b.v)};
    }
    void store_truncated(int32_t* p) const {
        vst1q_s32(p, vcvtq_s32_f32(v));
    }
    static Float4 load_first(const float* p, unsigned n) {
        float32x4_t v = vdupq_n_f32(0.0f);
        if (n >= 1) v = vld1q_lane_f32(p, v, 0);
        if (n >= 2) v = vld1q_lane_f32(p + 1, v, 1);
        if (n >= 3) v = vld1q_lane_f32(p + 2, v, 2);
        return {v};
    }
    void store_first(float* p, unsigned n) const {
        if (n >= 1) vst1q_lane_f32(p, v, 0);
        if (n >= 2) vst1q_lane_f32(p + 1, v, 1);
        if (n >= 3) vst1q_lane_f32(p + 2, v, 2);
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
    friend Float4 operator/(Float4 a, Float4 b) {
        return {{a.v[0] / b.v[0], a.v[1] / b.v[1], a.v[2] / b.v[2], a.v[3] / b.v[3]}};
    }
    static Float4 make(float x0, float x1, float x2, float x3) {
        return {{x0, x1, x2, x3}};
    }
    template <int L>
    Float4 broadcast() const {
        return splat(v[L]);
    }
    static void transpose(Float4& a, Float4& b, Float4& c, Float4& d) {
        Float4* rows[4] = {&a, &b, &c, &d};
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) {
                const float t = rows[i]->v[j];
                rows[i]->v[j] = rows[j]->v[i];
                rows[j]->v[i] = t;
            }
    }
    friend Float4 min(Float4 a, Float4 b) {
        Float4 r;
        for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] < b.v[i] ? a.v[i] : b.v[i];
        return r;
    }
    friend Float4 max(Float4 a, Float4 b) {
        Float4 r;
        for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
        return r;
    }
    void store_truncated(int32_t* p) const {
        for (int i = 0; i < 4; ++i) p[i] = int32_t(v[i]);
    }
    static Float4 load_first(const float* p, unsigned n) {
        Float4 r{{0, 0, 0, 0}};
        for (unsigned k = 0; k < n && k < 4; ++k) r.v[k] = p[k];
        return r;
    }
    void store_first(float* p, unsigned n) const {
        for (unsigned k = 0; k < n && k < 4; ++k) p[k] = v[k];
    }
#endif
    // row[index[q]] in lane q.
    static Float4 gather(const float* row, const int32_t* index) {
        return make(row[index[0]], row[index[1]], row[index[2]], row[index[3]]);
    }
};
