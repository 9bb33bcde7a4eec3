// Vector and matrix helpers of the stand-in host.
#include <cmath>

#include "internal.h"

namespace sim {

MATRIX3 identity() { return MATRIX3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

MATRIX3 rotationFromAngles(const VECTOR3 &a) {
    double ca = std::cos(a.x), sa = std::sin(a.x);
    double cb = std::cos(a.y), sb = std::sin(a.y);
    double cg = std::cos(a.z), sg = std::sin(a.z);
    MATRIX3 rx{{1, 0, 0, 0, ca, -sa, 0, sa, ca}};
    MATRIX3 ry{{cb, 0, sb, 0, 1, 0, -sb, 0, cb}};
    MATRIX3 rz{{cg, -sg, 0, sg, cg, 0, 0, 0, 1}};
    return mul(mul(rx, ry), rz);
}

VECTOR3 anglesFromRotation(const MATRIX3 &r) {
    // R = Rx Ry Rz gives m13 = sin b, m23 = -sin a cos b, m33 = cos a cos b,
    // m12 = -cos b sin g, m11 = cos b cos g.
    double sb = r.m13 > 1 ? 1 : (r.m13 < -1 ? -1 : r.m13);
    double b = std::asin(sb);
    if (std::fabs(sb) < 1.0 - 1e-12) return _V(std::atan2(-r.m23, r.m33), b, std::atan2(-r.m12, r.m11));
    // Gimbal lock: only a + g (or a - g) is defined; put it all into a.
    return _V(std::atan2(r.m32, r.m22), b, 0.0);
}

MATRIX3 turned(const MATRIX3 &r, const VECTOR3 &w, double dt) {
    const double rate = length(w);  // rad/s
    const double angle = rate * dt;
    if (angle == 0) return r;
    VECTOR3 k = scale(w, 1.0 / rate);
    double s, t;  // sin(angle), 1 - cos(angle)
    if (angle < 1e-3) {
        // A turn this small, as the moving vessels of most steps make: the
        // series, to terms below double precision.
        const double a2 = angle * angle;
        s = angle * (1 - a2 / 6 * (1 - a2 / 20));
        t = a2 / 2 * (1 - a2 / 12 * (1 - a2 / 30));
    } else {
        s = std::sin(angle);
        t = 1 - std::cos(angle);
    }
    const double c = 1 - t;
    // Rodrigues' rotation about k, applied in the vessel frame: R' = R . K.
    MATRIX3 rot{{t * k.x * k.x + c, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y,
                 t * k.x * k.y + s * k.z, t * k.y * k.y + c, t * k.y * k.z - s * k.x,
                 t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, t * k.z * k.z + c}};
    return mul(r, rot);
}

}  // namespace sim
