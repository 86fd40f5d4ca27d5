#pragma once
// The scan's first and cheapest reader: the edge reader along lines across a
// grey frame (its rows and columns, and lines across the regions the locator
// finds), each line a few microseconds. A number counts once two lines read
// it; a short symbol (EAN-8, UPC-E) is refused where a longer symbol read on
// a line overlaps it, as a short symbol's pattern turns up inside a long one.
//
//     EdgeLineScan lines;
//     lines.reset(frame);
//     lines.readRow(frame.height / 2);
//     for (const EdgeLineScan::Reading& r : lines.confirmed()) use(r.number);

#include "edge/EdgeFinder.h"
#include "edge/LineProfile.h"
#include "edge/UpcEanLineReader.h"
#include "scan/BarcodeScanner.h"
#include "symbology/BCTypes.h"

#include <array>
#include <string>
#include <vector>

namespace vexo {

class EdgeLineScan {
public:
    // A number that lines of the frame agree on, with where they read it.
    struct Reading {
        BCTypes type = BCT_NONE;
        std::string number;
        std::string addOn; // the add-on two lines or more read beside it, else empty
        int lines = 0;     // lines that read it
        // The box of the bars the lines crossed: the symbol's start at one
        // side of the lines and at the other, then its end at the other side
        // and at the first (as ScannedBarcode's corners).
        std::array<ScanPoint, 4> corners{};
        // The box as the lines measured it: the mean of their guards' outer
        // edges, the bars' slant (pixels along the lines a pixel across
        // them: a tilted symbol read on rows), and the box's sides across
        // the lines from that centre line.
        ScanPoint start, end;
        float slant = 0.0f, lo = 0.0f, hi = 0.0f;
        void placeCorners();
    };

    // Forgets the last frame's sightings; the frame is read from here on.
    void reset(const edge::GreyView& frame);
    // Reads one line of the frame: row y, column x, or the segment from a to
    // b, each sample the mean of a few pixels across the line.
    void readRow(int y);
    void readColumn(int x);
    void readSegment(ScanPoint a, ScanPoint b);

    // The numbers two or more lines read, most lines first; a short symbol
    // inside a longer one's reading is left out.
    const std::vector<Reading>& confirmed();
    // Widens a reading's box across the bars to as far as lines parallel to
    // the ones that read it still cross the same bars (edges where the box's
    // centre line has them): the bars' height, where two neighbouring lines
    // were enough to confirm the number.
    void fitHeight(Reading& reading);
    // Whether a number one line read waits for a second.
    bool pending();
    // Which kind of line read the numbers that wait for a second line:
    // rowLines, columnLines, or 0 when none waits (or both kinds have one).
    static constexpr int rowLines = 1, columnLines = 2;
    int pendingKind() const;
    // Whether a confirmed reading lies at the point: the scan then has no
    // need to read that region with its heavier decoders.
    bool covers(float x, float y) const;

private:
    // One line's reading of a number in frame coordinates, kept with the
    // others of the number.
    struct Sighting {
        BCTypes type = BCT_NONE;
        std::string number;
        std::string addOn;
        ScanPoint start, end; // the outer edges of the guards, on the line
        int kind = 0;         // rowLines, columnLines, or 0 for a segment
    };
    void readProfile(const edge::SampledLine& line, int kind);
    // The add-on two or more lines of `first`'s number agree on, else empty.
    std::string agreedAddOn(const Sighting& first) const;
    // The edges along the segment from a to b, in `out`.
    void probeEdges(ScanPoint a, ScanPoint b, std::vector<double>& out);
    // Whether the segment from a to b crosses the bars of the reference
    // line: most of the reference's edges, moved by `shift` along the line,
    // have one of the segment's within half a module.
    bool continuesBars(ScanPoint a, ScanPoint b, double module, double shift);

    edge::GreyView frame_;
    edge::UpcEanLineReader reader_;
    std::vector<float> profile_;
    std::vector<edge::LineReading> readings_;
    edge::EdgeFinder finder_;
    edge::EdgeList probeEdges_;
    std::vector<double> probe_;     // edges of a height probe
    std::vector<double> reference_; // edges of the box's centre line
    std::vector<Sighting> sightings_;
    std::vector<Reading> confirmed_;
};

} // namespace vexo
