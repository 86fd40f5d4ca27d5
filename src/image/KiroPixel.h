#pragma once

#include <functional>

// Pixel types of the toolkit besides the plain scalars (unsigned char, float,
// short, bool).

// One pixel of a colour camera frame: three bytes in the order r, g, b, so a
// row of n pixels is 3n bytes.
struct KiroRGB {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
};
static_assert(sizeof(KiroRGB) == 3, "a colour frame row of n pixels is 3n bytes");

inline KiroRGB operator+(KiroRGB a, KiroRGB b) {
    return {static_cast<unsigned char>(a.r + b.r), static_cast<unsigned char>(a.g + b.g),
            static_cast<unsigned char>(a.b + b.b)};
}

// A Lab colour triple.
struct KiroLab {
    float l = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
};

inline KiroLab operator+(KiroLab x, KiroLab y) {
    return {x.l + y.l, x.a + y.a, x.b + y.b};
}

// The neutral element of addition: the pixel whose components are all zero.
template <typename T>
T identity_element(std::plus<T>) {
    return T{};
}
