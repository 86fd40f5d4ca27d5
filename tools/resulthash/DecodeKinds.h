#pragma once
// The kinds of decode the result hash covers, each a line of text per frame
// that holds every field of its results, floats as their bits.

#include "resulthash/Corpus.h"

#include <memory>
#include <string>
#include <vector>

namespace resulthash {

struct Models {
    std::string templates;
    std::string blurModel;
};

// Every decoder a thread needs, built once and kept between frames as an
// app keeps them.
class DecodeKinds {
public:
    explicit DecodeKinds(const Models& models);
    ~DecodeKinds();
    DecodeKinds(const DecodeKinds&) = delete;
    DecodeKinds& operator=(const DecodeKinds&) = delete;

    static const std::vector<std::string>& names();
    // One line per kind, in the order of names().
    std::vector<std::string> decode(const CorpusFrame& frame);

private:
    struct Decoders;
    std::unique_ptr<Decoders> d;
};

} // namespace resulthash
