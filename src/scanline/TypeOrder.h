#pragma once

#include "symbology/BCDTypes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// The types to try: a list with the expected type moved to the front and the
// others in their order; a type not in the list changes nothing. A view of
// the list, so that ordering allocates nothing.
class TypeOrder {
public:
    TypeOrder(const std::vector<BCDTypes>& listed, BCDTypes expected)
        : listed_(listed), front_(std::size_t(std::find(listed.begin(), listed.end(), expected) - listed.begin())) {}

    std::size_t size() const { return listed_.size(); }

    BCDTypes operator[](std::size_t i) const {
        if (front_ == listed_.size()) return listed_[i];
        if (i == 0) return listed_[front_];
        return listed_[i <= front_ ? i - 1 : i];
    }

private:
    const std::vector<BCDTypes>& listed_;
    std::size_t front_;
};
