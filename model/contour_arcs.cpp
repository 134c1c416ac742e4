#include "model/contour_arcs.h"

#include <cmath>

namespace zix::model {

namespace {

constexpr double kSame = 0.0002;      // points closer in both u and v coincide
constexpr double kLevel = 2.0e-6;     // a nearly horizontal stretch
constexpr double kStraight = -0.999;  // cos of a turn taken as none

bool near(const SectionPoint& a, const SectionPoint& b) {
    return std::fabs(a[0] - b[0]) < kSame && std::fabs(a[1] - b[1]) < kSame;
}

// The circle of the current triple and the turn at its middle point.
struct Bend {
    double phi = 999.0;
    SectionPoint centre{};
    double r = 0.0;
};

// The six chords from p0 to p1 along the circle.
void arc(PenPath& path, const SectionPoint& p0, const SectionPoint& p1, const Bend& b) {
    for (int t = 1; t <= 6; ++t) {
        const double qu = p0[0] + t * (p1[0] - p0[0]) / 6.0, qv = p0[1] + t * (p1[1] - p0[1]) / 6.0;
        const double du = qu - b.centre[0], dv = qv - b.centre[1];
        const double d = std::sqrt(du * du + dv * dv);
        if (d <= 0.0) {
            path.to.push_back({qu, qv});
            continue;
        }
        path.to.push_back({b.centre[0] + du * b.r / d, b.centre[1] + dv * b.r / d});
    }
}

// The bend of the triple p0, p1, p2; phi stays 999 where the stretch p0-p1
// is to be drawn straight without one.
Bend bendOf(const SectionPoint& p0, const SectionPoint& p1, const SectionPoint& p2) {
    Bend b;
    const double d1u = p1[0] - p0[0], d1v = p1[1] - p0[1];
    const double d2u = p2[0] - p1[0], d2v = p2[1] - p1[1];
    const bool su1 = std::fabs(d1u) < kSame, sv1 = std::fabs(d1v) < kSame;
    const bool su2 = std::fabs(d2u) < kSame, sv2 = std::fabs(d2v) < kSame;
    if ((su1 && su2) || (sv1 && sv2) || (su1 && sv2) || (sv1 && su2)) return b;
    const double m1u = (p0[0] + p1[0]) / 2, m1v = (p0[1] + p1[1]) / 2;
    const double m2u = (p1[0] + p2[0]) / 2, m2v = (p1[1] + p2[1]) / 2;
    double cu = 0.0, cv = 0.0;
    if (std::fabs(d1v) < kLevel) {
        cu = m1u;
        cv = m2v + (m2u - cu) * d2u / d2v;
    } else if (std::fabs(d2v) < kLevel) {
        cu = m2u;
        cv = m1v + (m1u - cu) * d1u / d1v;
    } else {
        const double k = d2u / d2v - d1u / d1v;
        if (std::fabs(k) < kSame) return b;
        cu = (m2u * d2u / d2v - m1u * d1u / d1v + (p2[1] - p0[1]) / 2) / k;
        cv = m1v + (m1u - cu) * d1u / d1v;
    }
    const double l1 = std::sqrt(d1u * d1u + d1v * d1v), l2 = std::sqrt(d2u * d2u + d2v * d2v);
    const double c = -(d1u * d2u + d1v * d2v) / (l1 * l2);
    b.phi = c < kStraight ? 180.0 : std::acos(std::fmin(1.0, c)) * 180.0 / M_PI;
    b.centre = {cu, cv};
    b.r = std::hypot(p0[0] - cu, p0[1] - cv);
    return b;
}

}  // namespace

PenPath contourArcs(std::span<const SectionPoint> points, int mode) {
    PenPath path;
    const size_t n = points.size();
    if (n == 0) return path;
    SectionPoint p0 = points[0];
    path.start = p0;
    size_t next = 1;
    while (next < n && near(points[next], p0)) ++next;
    if (next >= n) return path;
    SectionPoint p1 = points[next++];
    Bend last;
    while (next < n) {
        while (next < n && near(points[next], p1)) ++next;
        if (next >= n) {
            path.to.push_back(p1);
            return path;
        }
        const SectionPoint p2 = points[next++];
        last = bendOf(p0, p1, p2);
        if (last.phi >= 90.0 && last.phi <= 178.0)
            arc(path, p0, p1, last);
        else
            path.to.push_back(p1);
        p0 = p1;
        p1 = p2;
    }
    if (mode == 1) {
        if (last.phi >= 90.0 && last.phi <= 179.0)
            arc(path, p0, p1, last);
        else
            path.to.push_back(p1);
    }
    return path;
}

}  // namespace zix::model
