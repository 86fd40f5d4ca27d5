/*
 * Walks a view's pixels along one axis. Row iterators advance by one element and column iterators
 * by the view's stride, each in a writable and a read-only form. None stores an end position, so
 * the caller has to count steps against the view's width or height, and the pixels must outlive
 * the iterator.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/KiroImageView.h"

// Iterators over the pixels of one row (left to right) or one column (top to
// bottom) of a view. They hold a pointer into the view's pixels and never own
// anything.

template <typename T>
class KiroImageRowIterator {
public:
    // Null after default construction; assign an iterator built from a view before dereferencing
    // or indexing.
    T* ptr = nullptr;

    KiroImageRowIterator() = default;
    // Starts at the first pixel of row y.
    KiroImageRowIterator(const KiroImageView<T>& view, uint32_t y) : ptr(view.row(y)) {}
    KiroImageRowIterator(const KiroImageRowIterator&) = default;
    KiroImageRowIterator& operator=(const KiroImageRowIterator&) = default;
    virtual ~KiroImageRowIterator() = default;

    T& operator*() const { return *ptr; }
    // Counts from the current position, not from the start of the row: after two increments, index
    // 1 is column 3.
    T& operator[](std::size_t i) const { return ptr[i]; }
    KiroImageRowIterator& operator++() {
        ++ptr;
        return *this;
    }
};

template <typename T>
class KiroImageRowIteratorConst {
public:
    const T* ptr = nullptr;

    KiroImageRowIteratorConst() = default;
    KiroImageRowIteratorConst(const KiroImageViewConst<T>& view, uint32_t y) : ptr(view.row(y)) {}
    KiroImageRowIteratorConst(const KiroImageRowIteratorConst&) = default;
    KiroImageRowIteratorConst& operator=(const KiroImageRowIteratorConst&) = default;
    virtual ~KiroImageRowIteratorConst() = default;

    const T& operator*() const { return *ptr; }
    const T& operator[](std::size_t i) const { return ptr[i]; }
    KiroImageRowIteratorConst& operator++() {
        ++ptr;
        return *this;
    }
};

template <typename T>
class KiroImageColumnIterator {
public:
    T* ptr = nullptr;
    // Elements, not bytes, from one row to the next, copied at construction; it can exceed the
    // view's width when the view lies inside a larger image.
    uint32_t stride = 0;

    KiroImageColumnIterator() = default;
    // Starts at the top pixel of column x.
    KiroImageColumnIterator(const KiroImageView<T>& view, uint32_t x)
        : ptr(view.data + x), stride(view.stride) {}
    KiroImageColumnIterator(const KiroImageColumnIterator&) = default;
    KiroImageColumnIterator& operator=(const KiroImageColumnIterator&) = default;
    virtual ~KiroImageColumnIterator() = default;

    T& operator*() const { return *ptr; }
    // With stride 640, index 2 reads 1280 elements further on, two rows down in the same column.
    T& operator[](std::size_t i) const { return ptr[i * stride]; }
    KiroImageColumnIterator& operator++() {
        ptr += stride;
        return *this;
    }
};

template <typename T>
class KiroImageColumnIteratorConst {
public:
    const T* ptr = nullptr;
    uint32_t stride = 0;

    KiroImageColumnIteratorConst() = default;
    // The column is not checked here, so x must be below the view's width.
    KiroImageColumnIteratorConst(const KiroImageViewConst<T>& view, uint32_t x)
        : ptr(view.data + x), stride(view.stride) {}
    KiroImageColumnIteratorConst(const KiroImageColumnIteratorConst&) = default;
    KiroImageColumnIteratorConst& operator=(const KiroImageColumnIteratorConst&) = default;
    virtual ~KiroImageColumnIteratorConst() = default;

    const T& operator*() const { return *ptr; }
    const T& operator[](std::size_t i) const { return ptr[i * stride]; }
    KiroImageColumnIteratorConst& operator++() {
        ptr += stride;
        return *this;
    }
};
