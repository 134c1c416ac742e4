// Small vector helpers of the model tests.
#pragma once

#include <cmath>

#include "model/store.h"

namespace zix::model::testvec {

inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double dist(const Vec3& a, const Vec3& b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }
// The angle a-m-b in degrees.
inline double angle(const Vec3& a, const Vec3& m, const Vec3& b) {
    const Vec3 u = sub(a, m), v = sub(b, m);
    return std::acos(dot(u, v) / std::sqrt(dot(u, u) * dot(v, v))) * 180.0 / 3.14159265358979323846;
}

}  // namespace zix::model::testvec
