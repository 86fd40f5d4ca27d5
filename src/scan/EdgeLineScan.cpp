#include "scan/EdgeLineScan.h"

#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

// Pixels across a line that each sample averages: enough to quieten the
// sensor's noise, few enough that a tilted symbol's bars stay sharp.
constexpr int acrossLine = 3;
// Lines that must read a number before it counts.
constexpr int neededLines = 2;

constexpr float modulesOf(BCTypes type)
{
    return type == BCT_EAN8 ? 67.0f : type == BCT_UPCE ? 51.0f : 95.0f;
}

constexpr bool isShort(BCTypes type) { return type == BCT_EAN8 || type == BCT_UPCE; }

float dot(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

// Distance from p to the segment a-b.
float distanceToSegment(ScanPoint p, ScanPoint a, ScanPoint b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? dot(p.x - a.x, p.y - a.y, dx, dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

ScanPoint midpoint(ScanPoint a, ScanPoint b) { return {0.5f * (a.x + b.x), 0.5f * (a.y + b.y)}; }

} // namespace

void EdgeLineScan::reset(const edge::GreyView& frame)
{
    frame_ = frame;
    sightings_.clear();
    confirmed_.clear();
}

void EdgeLineScan::readRow(int y) { readProfile(edge::sampleRow(frame_, y, acrossLine, profile_), rowLines); }

void EdgeLineScan::readColumn(int x)
{
    readProfile(edge::sampleColumn(frame_, x, acrossLine, profile_), columnLines);
}

void EdgeLineScan::readSegment(ScanPoint a, ScanPoint b)
{
    readProfile(edge::sampleLine(frame_, a.x, a.y, b.x, b.y, acrossLine, profile_), 0);
}

void EdgeLineScan::readProfile(const edge::SampledLine& line, int kind)
{
    if (line.count <= 0) return;
    reader_.read(profile_.data(), std::size_t(line.count), readings_);
    for (const edge::LineReading& r : readings_) {
        Sighting s;
        s.type = r.type;
        s.number = r.text;
        s.addOn = r.addOn;
        s.kind = kind;
        line.pointAt(r.start, s.start.x, s.start.y);
        line.pointAt(r.end, s.end.x, s.end.y);
        sightings_.push_back(std::move(s));
    }
}

std::string EdgeLineScan::agreedAddOn(const Sighting& first) const
{
    // The add-on most lines read beside the number, once two agree on it: a
    // line that misses the add-on's bars, or reads them wrong, decides
    // nothing.
    std::string best;
    int bestCount = 1;
    for (const Sighting& s : sightings_) {
        if (s.number != first.number || s.addOn.empty()) continue;
        const int count = int(std::count_if(sightings_.begin(), sightings_.end(), [&](const Sighting& t) {
            return t.number == s.number && t.addOn == s.addOn;
        }));
        if (count > bestCount) best = s.addOn, bestCount = count;
    }
    return best;
}

const std::vector<EdgeLineScan::Reading>& EdgeLineScan::confirmed()
{
    confirmed_.clear();
    for (std::size_t i = 0; i < sightings_.size(); ++i) {
        const Sighting& first = sightings_[i];
        // Each number once, from its first sighting.
        const auto same = [&](const Sighting& s) { return s.type == first.type && s.number == first.number; };
        if (std::any_of(sightings_.begin(), sightings_.begin() + std::ptrdiff_t(i), same)) continue;
        if (isShort(first.type)) {
            // A short symbol's pattern inside a long symbol that a line read.
            const bool inside = std::any_of(sightings_.begin(), sightings_.end(), [&](const Sighting& s) {
                if (isShort(s.type)) return false;
                const float half = 0.5f * std::hypot(s.end.x - s.start.x, s.end.y - s.start.y);
                return distanceToSegment(midpoint(first.start, first.end), s.start, s.end) < half;
            });
            if (inside) continue;
        }
        // The mean ends of the lines that read the number, and how far the
        // lines lie either side of them across the bars.
        Reading r;
        r.type = first.type;
        r.number = first.number;
        r.addOn = agreedAddOn(first);
        ScanPoint start{}, end{};
        for (const Sighting& s : sightings_) {
            if (!same(s)) continue;
            ++r.lines;
            start.x += s.start.x, start.y += s.start.y, end.x += s.end.x, end.y += s.end.y;
        }
        if (r.lines < neededLines) continue;
        const float n = float(r.lines);
        start = {start.x / n, start.y / n};
        end = {end.x / n, end.y / n};
        const float length = std::hypot(end.x - start.x, end.y - start.y);
        if (!(length > 0.0f)) continue;
        const float ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
        const float vx = -uy, vy = ux; // across the bars, towards their bottom
        const ScanPoint mid = midpoint(start, end);
        // A module either side of the outermost lines: the bars reach past
        // them. The slant: how far the lines' readings move along them with
        // their offset across, fitted by least squares.
        const float module = length / modulesOf(r.type);
        float lo = -module, hi = module, offAlong = 0.0f, offOff = 0.0f;
        for (const Sighting& s : sightings_) {
            if (!same(s)) continue;
            const ScanPoint m = midpoint(s.start, s.end);
            const float off = dot(m.x - mid.x, m.y - mid.y, vx, vy);
            lo = std::min(lo, off - module);
            hi = std::max(hi, off + module);
            offAlong += off * dot(m.x - mid.x, m.y - mid.y, ux, uy);
            offOff += off * off;
        }
        r.start = start;
        r.end = end;
        r.slant = offOff > module * module ? std::clamp(offAlong / offOff, -1.0f, 1.0f) : 0.0f;
        r.lo = lo;
        r.hi = hi;
        r.placeCorners();
        confirmed_.push_back(std::move(r));
    }
    // Most lines first, in the order first seen among equals (an insertion
    // sort: a handful of numbers, and no buffer to allocate).
    for (std::size_t i = 1; i < confirmed_.size(); ++i)
        for (std::size_t j = i; j > 0 && confirmed_[j].lines > confirmed_[j - 1].lines; --j)
            std::swap(confirmed_[j], confirmed_[j - 1]);
    return confirmed_;
}

void EdgeLineScan::probeEdges(ScanPoint a, ScanPoint b, std::vector<double>& out)
{
    // A level or upright probe reads its stretch of the nearest whole row or
    // column (a fraction of a segment's bilinear samples), its positions in
    // pixels along the row or column; any other, in samples from a.
    out.clear();
    std::size_t first = 0, count = 0;
    const auto stretch = [&](const edge::SampledLine& line, float from, float to) {
        if (line.count <= 0) return;
        const float lo = std::max(0.0f, std::floor(std::min(from, to))), hi = std::ceil(std::max(from, to));
        first = std::size_t(std::min(lo, float(line.count)));
        count = std::size_t(std::clamp(hi + 1.0f, float(first), float(line.count))) - first;
    };
    if (a.y == b.y) {
        stretch(edge::sampleRow(frame_, int(std::lround(a.y)), acrossLine, profile_), a.x, b.x);
    } else if (a.x == b.x) {
        stretch(edge::sampleColumn(frame_, int(std::lround(a.x)), acrossLine, profile_), a.y, b.y);
    } else {
        const edge::SampledLine line = edge::sampleLine(frame_, a.x, a.y, b.x, b.y, acrossLine, profile_);
        count = std::size_t(std::max(line.count, 0));
    }
    if (count < 2) return;
    finder_.find(profile_.data() + first, count, probeEdges_);
    for (double p : probeEdges_.pos) out.push_back(p + double(first));
}

bool EdgeLineScan::continuesBars(ScanPoint a, ScanPoint b, double module, double shift)
{
    // The bars go on where most of the centre line's edges have an edge of
    // the probe within half a module.
    probeEdges(a, b, probe_);
    std::size_t matched = 0;
    for (double reference : reference_) {
        const double e = reference + shift;
        const auto near = std::lower_bound(probe_.begin(), probe_.end(), e - 0.5 * module);
        matched += near != probe_.end() && *near <= e + 0.5 * module;
    }
    return !reference_.empty() && 10 * matched >= 7 * reference_.size();
}

void EdgeLineScan::Reading::placeCorners()
{
    const float length = std::hypot(end.x - start.x, end.y - start.y);
    if (!(length > 0.0f)) return;
    const float ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
    // Across the bars (towards their bottom), moved along the lines by the slant.
    const float wx = -uy + slant * ux, wy = ux + slant * uy;
    corners[0] = {start.x + lo * wx, start.y + lo * wy};
    corners[1] = {start.x + hi * wx, start.y + hi * wy};
    corners[2] = {end.x + hi * wx, end.y + hi * wy};
    corners[3] = {end.x + lo * wx, end.y + lo * wy};
}

void EdgeLineScan::fitHeight(Reading& reading)
{
    const ScanPoint start = reading.start, end = reading.end;
    const float length = std::hypot(end.x - start.x, end.y - start.y);
    if (!(length > 0.0f)) return;
    const float ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
    const float vx = -uy, vy = ux;
    const float module = length / modulesOf(reading.type);
    const float step = std::max(2.0f, 6.0f * module);
    // The probes span the bars, a module short of each end, at `off` across
    // the lines and moved along them by the bars' slant.
    const auto probe = [&](float off, ScanPoint& a, ScanPoint& b) {
        const float along = off * reading.slant;
        a = {start.x + module * ux + off * vx + along * ux, start.y + module * uy + off * vy + along * uy};
        b = {end.x - module * ux + off * vx + along * ux, end.y - module * uy + off * vy + along * uy};
        return along;
    };
    // The edges of the bars on the box's centre line, to be met again by
    // the lines parallel to it as far as the bars reach. A level or upright
    // probe gives positions in the frame's pixels, which the slant moves;
    // any other, positions along itself.
    const float centre = 0.5f * (reading.lo + reading.hi);
    ScanPoint a, b;
    const float centreAlong = probe(centre, a, b);
    probeEdges(a, b, reference_);
    const bool aligned = a.y == b.y || a.x == b.x;
    const auto reachesBars = [&](float off) {
        ScanPoint pa, pb;
        const float along = probe(off, pa, pb) - centreAlong;
        const double shift = !aligned ? 0.0 : double(along) * double(pa.y == pb.y ? ux : uy);
        return continuesBars(pa, pb, double(module), shift);
    };
    // Outwards from the outermost line that read, by steps that double while
    // the bars go on; then halved between the last line that met them and
    // the first that did not, down to the step: a few lines for any height.
    const float bound = 2.0f * float(std::max(frame_.width, frame_.height));
    float* side[2] = {&reading.lo, &reading.hi};
    for (int s = 0; s < 2; ++s) {
        const float sign = s == 0 ? -1.0f : 1.0f;
        float good = *side[s] - sign * module, stride = step;
        float bad = good + sign * stride;
        while (std::fabs(bad) < bound && reachesBars(bad)) {
            good = bad;
            stride *= 2.0f;
            bad = good + sign * stride;
        }
        while (std::fabs(bad - good) > step) {
            const float mid = 0.5f * (good + bad);
            (reachesBars(mid) ? good : bad) = mid;
        }
        *side[s] = good + sign * module;
    }
    reading.placeCorners();
}

bool EdgeLineScan::pending()
{
    const std::vector<Reading>& done = confirmed();
    return std::any_of(sightings_.begin(), sightings_.end(), [&](const Sighting& s) {
        return std::none_of(done.begin(), done.end(), [&](const Reading& r) { return r.number == s.number; });
    });
}

int EdgeLineScan::pendingKind() const
{
    int kinds = 0;
    for (const Sighting& s : sightings_) {
        const auto same = [&](const Sighting& t) { return t.number == s.number; };
        if (std::count_if(sightings_.begin(), sightings_.end(), same) == 1) kinds |= s.kind;
    }
    return kinds == rowLines || kinds == columnLines ? kinds : 0;
}

bool EdgeLineScan::covers(float x, float y) const
{
    for (const Reading& r : confirmed_) {
        const ScanPoint start = midpoint(r.corners[0], r.corners[1]), end = midpoint(r.corners[2], r.corners[3]);
        const float half = 0.5f * std::hypot(end.x - start.x, end.y - start.y);
        if (distanceToSegment({x, y}, start, end) < half) return true;
    }
    return false;
}

} // namespace vexo
