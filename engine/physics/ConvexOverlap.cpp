#include "engine/physics/ConvexOverlap.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {

using Kind = ConvexCore::Kind;

btScalar pointSegmentDistance(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    btScalar t = len2 > 0 ? (p - a).dot(ab) / len2 : 0;
    t = std::clamp(t, btScalar(0), btScalar(1));
    return (p - (a + ab * t)).length();
}

/// Closest distance between segments p1-q1 and p2-q2 (clamped closest points).
btScalar segmentSegmentDistance(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    const btScalar eps = btScalar(1e-12);
    if (a <= eps && e <= eps) return r.length();
    if (a <= eps) {
        t = std::clamp(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= eps) {
            s = std::clamp(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length();
}

/// Squared distance from a point (box space) to the box of half extents h.
btScalar pointBoxDistance2(const btVector3& p, const btVector3& h) {
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar v = p[i];
        if (v > h[i])
            d2 += (v - h[i]) * (v - h[i]);
        else if (v < -h[i])
            d2 += (v + h[i]) * (v + h[i]);
    }
    return d2;
}

/// Distance from a segment (box space, p + t d for t in [0, 1]) to the box of half extents h.
/// The squared distance is convex and quadratic between the parameters where the segment
/// crosses a face plane, so its minimum is at one of those or at a stationary point between.
btScalar segmentBoxDistance(const btVector3& p, const btVector3& d, const btVector3& h) {
    btScalar ts[8];
    int n = 0;
    ts[n++] = 0;
    ts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) continue;
        for (btScalar face : {h[i], -h[i]}) {
            const btScalar t = (face - p[i]) / d[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && ts[j] < ts[j - 1]; --j) std::swap(ts[j], ts[j - 1]);
    btScalar best = pointBoxDistance2(p, h);
    for (int k = 0; k + 1 < n; ++k) {
        best = std::min(best, pointBoxDistance2(p + d * ts[k + 1], h));
        const btScalar mid = (ts[k] + ts[k + 1]) * btScalar(0.5);
        // On this piece each axis is inside its slab or beyond one face: sum of (c + d t)^2.
        btScalar num = 0, den = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar v = p[i] + d[i] * mid;
            btScalar c;
            if (v > h[i])
                c = p[i] - h[i];
            else if (v < -h[i])
                c = p[i] + h[i];
            else
                continue;
            num += c * d[i];
            den += d[i] * d[i];
        }
        if (den > 0) {
            const btScalar t = std::clamp(-num / den, ts[k], ts[k + 1]);
            best = std::min(best, pointBoxDistance2(p + d * t, h));
        }
    }
    return std::sqrt(best);
}

/// Core distance of a point or segment (x) to anything but a box pair.
bool coreDistance(const ConvexCore& x, const ConvexCore& y, btScalar& out) {
    if (x.kind == Kind::Box) return coreDistance(y, x, out);
    if (y.kind == Kind::Box) {
        if (x.kind == Kind::Box) return false;
        const btTransform inv = y.pose.inverse();
        const btVector3 p = inv(x.a);
        if (x.kind == Kind::Point) {
            out = std::sqrt(pointBoxDistance2(p, y.half));
        } else {
            out = segmentBoxDistance(p, inv(x.b) - p, y.half);
        }
        return true;
    }
    if (x.kind == Kind::Point && y.kind == Kind::Point)
        out = (x.a - y.a).length();
    else if (x.kind == Kind::Point)
        out = pointSegmentDistance(x.a, y.a, y.b);
    else if (y.kind == Kind::Point)
        out = pointSegmentDistance(y.a, x.a, x.b);
    else
        out = segmentSegmentDistance(x.a, x.b, y.a, y.b);
    return true;
}

} // namespace

ConvexCore coreOf(const btCollisionShape& shape, const btTransform& pose) {
    ConvexCore c;
    switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
        const auto& s = static_cast<const btSphereShape&>(shape);
        c.kind = Kind::Point;
        c.a = pose.getOrigin();
        c.margin = s.getRadius();
        break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& s = static_cast<const btCapsuleShape&>(shape);
        btVector3 axis(0, 0, 0);
        axis[s.getUpAxis()] = s.getHalfHeight();
        c.kind = Kind::Segment;
        c.a = pose(axis);
        c.b = pose(-axis);
        c.margin = s.getRadius();
        break;
    }
    case BOX_SHAPE_PROXYTYPE: {
        const auto& s = static_cast<const btBoxShape&>(shape);
        c.kind = Kind::Box;
        c.pose = pose;
        c.half = s.getHalfExtentsWithoutMargin();
        c.margin = s.getMargin();
        break;
    }
    default: break;
    }
    return c;
}

namespace {

/// The largest gap between two boxes (poses and half extents) along the separating axes of a box
/// pair: the three face normals of each and the nine edge cross products. Positive: apart by at
/// least that much; zero or less: the boxes intersect.
btScalar boxGap(const btTransform& pa, const btVector3& ha, const btTransform& pb, const btVector3& hb) {
    const btMatrix3x3& ra = pa.getBasis();
    const btMatrix3x3& rb = pb.getBasis();
    const btVector3 t = pb.getOrigin() - pa.getOrigin();
    btVector3 axesA[3], axesB[3];
    for (int k = 0; k < 3; ++k) axesA[k] = ra.getColumn(k), axesB[k] = rb.getColumn(k);
    btScalar gap = -BT_LARGE_FLOAT;
    auto along = [&](const btVector3& l) {
        btScalar ra2 = 0, rb2 = 0;
        for (int k = 0; k < 3; ++k) ra2 += ha[k] * btFabs(axesA[k].dot(l)), rb2 += hb[k] * btFabs(axesB[k].dot(l));
        gap = std::max(gap, btFabs(t.dot(l)) - ra2 - rb2);
    };
    for (int k = 0; k < 3; ++k) along(axesA[k]), along(axesB[k]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            btVector3 l = axesA[i].cross(axesB[j]);
            const btScalar len2 = l.length2();
            if (len2 < btScalar(1e-6)) continue; // parallel edges: the face axes cover them
            along(l / btSqrt(len2));
        }
    return gap;
}

/// Two boxes, each a core box grown by its margin (rounded edges and corners), answered only
/// where the answer cannot depend on the rounding: the square boxes that hold them apart by more
/// than a millimetre (no contact), or the cores themselves intersecting (contact: at least the
/// two margins deep). Between those Bullet's test decides.
bool boxesOverlap(const ConvexCore& x, const ConvexCore& y, bool& known) {
    constexpr btScalar kClear = btScalar(1e-3);
    const btVector3 mx(x.margin, x.margin, x.margin), my(y.margin, y.margin, y.margin);
    if (boxGap(x.pose, x.half + mx, y.pose, y.half + my) > kClear) {
        known = true;
        return false;
    }
    if (x.margin + y.margin > kClear && boxGap(x.pose, x.half, y.pose, y.half) <= 0) {
        known = true;
        return true;
    }
    return false;
}

} // namespace

bool coresOverlap(const ConvexCore& x, const ConvexCore& y, bool& known) {
    known = false;
    if (x.kind == Kind::Box && y.kind == Kind::Box) return boxesOverlap(x, y, known);
    if (x.kind == Kind::None || y.kind == Kind::None) return false;
    btScalar d = 0;
    if (!coreDistance(x, y, d)) return false;
    known = true;
    return d - (x.margin + y.margin) < 0;
}

} // namespace engine::physics
