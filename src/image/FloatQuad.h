#pragma once

// Four float sums side by side. As four plain fields they stay in registers
// (one vector register on most targets), where a float array indexed in a
// loop is kept in memory and every addition waits on a store and a load.
// Each field is a sum of its own, so every lane keeps the order of its
// additions: a loop over four lanes and one over a FloatQuad give the same
// bits.
struct FloatQuad {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    // Each lane becomes w times its value at s.
    static FloatQuad scaled(float w, const float* s) { return {w * s[0], w * s[1], w * s[2], w * s[3]}; }

    // Each lane adds w times its value at s (the product rounded first).
    void addScaled(float w, const float* s) {
        a += w * s[0];
        b += w * s[1];
        c += w * s[2];
        d += w * s[3];
    }

    void add(const FloatQuad& q) {
        a += q.a;
        b += q.b;
        c += q.c;
        d += q.d;
    }

    void store(float* out) const {
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = d;
    }
};
