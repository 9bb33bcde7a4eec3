// Writes the rover's meshes in the host's mesh text format: its two bodies
// (one per deliverable, in their own liveries), the eight seated crew figures
// and the suits a crew member wears on EVA, and the crew vessel meshes the
// crew add-on stand-in may be given. The build runs it, so the meshes are
// reviewable as this source.
//
//   make_meshes OUTDIR KIND:NAME...   writes OUTDIR/NAME.msh for each
//
// KIND is "body.LIVERY" (the rover's main mesh; LIVERY orange or blue),
// "seated.ROLE" (a figure in the seat) or "suit.ROLE" (a standing crew
// member); ROLE is one of the role marks in roleColour().
//
// Format: "MSHX1"; "GROUPS n"; per group "LABEL text", "MATERIAL m" (1-based,
// into the material list), "TEXTURE 0", "GEOM nv nt", nv lines
// "x y z nx ny nz", nt lines of three vertex indices; then "MATERIALS n", the
// n names, and per material "MATERIAL name" and four lines of red, green,
// blue, alpha: diffuse, ambient, specular (and its power), emissive; then
// "TEXTURES 0". Triangles are wound clockwise seen from outside in the host's
// left-handed frame (x right, y up, z forward): (b - a) x (c - a) points along
// the vertex normals. The host draws only that side.
//
// Budgets, so that a hundred rovers draw cheaply: 6,000 triangles a body,
// 1,500 a figure or suit (checked by tests/meshes).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 unit(V3 a) { return a * (1.0 / length(a)); }

constexpr V3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

struct Colour {
    double r, g, b;
};

struct Material {
    std::string name;
    Colour diffuse;
    double specular;  // grey level of the highlight
    double power;     // highlight sharpness
    double glow;      // emissive share of the diffuse colour, so shaded sides still read
};

// The host lights a mesh by its sun and a faint ambient only: on an airless
// body the side away from the sun would draw black. Every material carries a
// small emissive share of its own colour for that; lamps carry their whole.
constexpr double kShadeGlow = 0.22;
constexpr double kLampGlow = 1.0;

struct Group {
    std::string label;
    int material = 0;  // 1-based in the mesh's list
    std::vector<V3> positions, normals;
    std::vector<int> indices;

    int vertex(V3 p, V3 n) {
        positions.push_back(p);
        normals.push_back(unit(n));
        return static_cast<int>(positions.size()) - 1;
    }
    // Wound to the front face its vertex normals give; a triangle of no area
    // (the pole of a revolved shape) is left out.
    void triangle(int a, int b, int c) {
        const V3 face = cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (length(face) < 1e-9) return;
        if (dot(face, normals[a] + normals[b] + normals[c]) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    void quad(int a, int b, int c, int d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // A flat face (convex polygon, corners in order) facing along n.
    void face(const std::vector<V3> &corners, V3 n) {
        std::vector<int> v;
        for (V3 p : corners) v.push_back(vertex(p, n));
        for (size_t i = 1; i + 1 < v.size(); ++i) triangle(v[0], v[i], v[i + 1]);
    }

    // A box: centre, three orthogonal unit axes, half extents along them (m);
    // without its face towards -w when that face is buried (a tread block's).
    void box(V3 c, V3 u, V3 v, V3 w, V3 h, bool buried = false) {
        const V3 axes[3] = {u * h.x, v * h.y, w * h.z};
        for (int a = 0; a < 3; ++a)
            for (int side : {-1, 1}) {
                if (buried && a == 2 && side < 0) continue;
                const V3 n = axes[a] * side, p = axes[(a + 1) % 3], q = axes[(a + 2) % 3];
                const V3 f = c + n;
                face({f - p - q, f + p - q, f + p + q, f - p + q}, n);
            }
    }
    void box(V3 c, V3 h) { box(c, kX, kY, kZ, h); }

    // A convex outline in the y-z plane (as (y, z) pairs), extruded across x
    // from x0 to x1: side panels, wedges.
    void slab(const std::vector<std::pair<double, double>> &yz, double x0, double x1) {
        std::vector<V3> left, right;
        for (auto [y, z] : yz) {
            left.push_back({x0, y, z});
            right.push_back({x1, y, z});
        }
        face(left, kX * -1);
        face(right, kX);
        for (size_t i = 0; i < yz.size(); ++i) {
            const size_t j = (i + 1) % yz.size();
            const V3 edge = left[j] - left[i];
            V3 n = unit(cross(kX, edge));
            const V3 centre = (left[0] + left[yz.size() / 2]) * 0.5;  // inside a convex outline
            if (dot(n, left[i] - centre) < 0) n = n * -1;
            face({left[i], left[j], right[j], right[i]}, n);
        }
    }

    // A surface of revolution about the axis through o along unit a, from
    // the angle a0 to a1 (radians, measured from u towards a x u). The
    // profile is a list of smooth strands; each point is (radius, distance
    // along the axis); the normals are the strand's own, so a strand is
    // smooth and the joins between strands are creases. sx, sy stretch the
    // cross-section along u and a x u into an ellipse.
    struct Point {
        double r, h;
    };
    void revolve(V3 o, V3 a, V3 u, const std::vector<std::vector<Point>> &strands, int segments,
                 double a0 = 0, double a1 = 2 * kPi, double sx = 1, double sy = 1) {
        a = unit(a);
        u = unit(u - a * dot(u, a));
        const V3 v = cross(a, u);
        const bool closed = std::fabs(a1 - a0 - 2 * kPi) < 1e-9;
        for (const auto &strand : strands) {
            const int n = static_cast<int>(strand.size());
            // Profile normals in (radial, axial), averaged at inner points.
            std::vector<Point> pn(n);
            for (int i = 0; i < n; ++i) {
                double nr = 0, nh = 0;
                for (int j : {i - 1, i}) {
                    if (j < 0 || j + 1 >= n) continue;
                    const double dr = strand[j + 1].r - strand[j].r, dh = strand[j + 1].h - strand[j].h;
                    const double l = std::hypot(dr, dh);
                    nr += dh / l;  // the edge turned a quarter: outward for a strand running +h at r > 0
                    nh += -dr / l;
                }
                pn[i] = {nr, nh};
            }
            const int columns = closed ? segments : segments + 1;
            std::vector<std::vector<int>> ring(n, std::vector<int>(columns));
            for (int i = 0; i < n; ++i)
                for (int s = 0; s < columns; ++s) {
                    const double t = a0 + (a1 - a0) * s / segments;
                    const double c = std::cos(t), sn = std::sin(t);
                    const V3 radial = u * (c * sx) + v * (sn * sy);
                    const V3 nradial = u * (c / sx) + v * (sn / sy);  // the stretch's inverse
                    ring[i][s] = vertex(o + radial * strand[i].r + a * strand[i].h,
                                        nradial * pn[i].r + a * pn[i].h);
                }
            for (int i = 0; i + 1 < n; ++i)
                for (int s = 0; s < segments; ++s) {
                    const int s1 = (s + 1) % columns;
                    quad(ring[i][s], ring[i][s1], ring[i + 1][s1], ring[i + 1][s]);
                }
        }
    }
    // A closed cylinder from p to q of radius r (ends flat), any direction.
    void cylinder(V3 p, V3 q, double r, int segments, double rq = -1) {
        if (rq < 0) rq = r;
        const V3 a = q - p;
        const double l = length(a);
        const V3 u = std::fabs(unit(a).y) < 0.9 ? kY : kX;
        revolve(p, a, cross(u, a), {{{0, 0}, {r, 0}}, {{r, 0}, {rq, l}}, {{rq, l}, {0, l}}}, segments);
    }
    // A capsule-like limb: a cylinder from p to q with round ends.
    void limb(V3 p, V3 q, double r, int segments) {
        const V3 a = q - p;
        const double l = length(a);
        const V3 u = std::fabs(unit(a).y) < 0.9 ? kY : kX;
        std::vector<Point> strand;
        const int cap = 2;  // rings of each round end
        for (int i = 0; i <= cap; ++i) {
            const double t = -kPi / 2 + kPi / 2 * i / cap;
            strand.push_back({r * std::cos(t), r * std::sin(t)});
        }
        for (int i = 0; i <= cap; ++i) {
            const double t = kPi / 2 * i / cap;
            strand.push_back({r * std::cos(t), l + r * std::sin(t)});
        }
        revolveSmooth(p, a, cross(u, a), strand, segments);
    }
    // A sphere (or spheroid: radii sx, sy across, rh along a) about c.
    void sphere(V3 c, V3 a, V3 u, double r, int segments, int rings, double sx = 1, double sy = 1,
                double a0 = 0, double a1 = 2 * kPi, double lat0 = -kPi / 2, double lat1 = kPi / 2) {
        std::vector<Point> strand;
        for (int i = 0; i <= rings; ++i) {
            const double t = lat0 + (lat1 - lat0) * i / rings;
            strand.push_back({r * std::cos(t), r * std::sin(t)});
        }
        revolveSmooth(c, a, u, strand, segments, a0, a1, sx, sy);
    }
    // As revolve, one strand whose normals are those of a round surface
    // through its points (the profile's own, not the chords').
    void revolveSmooth(V3 o, V3 a, V3 u, const std::vector<Point> &strand, int segments, double a0 = 0,
                       double a1 = 2 * kPi, double sx = 1, double sy = 1) {
        revolve(o, a, u, {strand}, segments, a0, a1, sx, sy);
    }
};

struct Mesh {
    std::vector<Material> materials;
    std::deque<Group> groups;  // grows without moving the groups already taken

    int material(const Material &m) {
        for (size_t i = 0; i < materials.size(); ++i)
            if (materials[i].name == m.name) return static_cast<int>(i) + 1;
        materials.push_back(m);
        return static_cast<int>(materials.size());
    }
    Group &group(size_t index, const std::string &label, const Material &m) {
        if (groups.size() <= index) groups.resize(index + 1);
        Group &g = groups[index];
        g.label = label;
        g.material = material(m);
        return g;
    }
    // The next group no part has taken.
    Group &next(const std::string &label, const Material &m, const std::vector<size_t> &reserved) {
        size_t i = 0;
        while ((i < groups.size() && !groups[i].label.empty()) ||
               std::find(reserved.begin(), reserved.end(), i) != reserved.end())
            ++i;
        return group(i, label, m);
    }
};

Material paint(const std::string &name, Colour c, double specular = 0.35, double power = 20) {
    return {name, c, specular, power, kShadeGlow};
}

// ---------------------------------------------------------------- the body

// Where the rover's animation rig moves parts of its body: group numbers,
// pivots (m) and axles. These are the rig's own figures (vessel/animation_rig.cpp);
// tests/meshes checks the written meshes against the rig as loaded.
constexpr size_t kGroupMast = 25;
constexpr size_t kGroupLeverRight = 40, kGroupLeverLeft = 41, kGroupGripRight = 62, kGroupGripLeft = 63;
constexpr V3 kMastFoot{-0.532, 0.23, -1.038};
constexpr double kLeverPivotX = 0.105, kLeverPivotY = 0.111, kLeverPivotZ = 0.621;
constexpr double kAxleY = -0.576;  // m: every wheel's axle height
struct WheelPlace {
    size_t group;
    double side;  // +1 right, -1 left
    double z;     // m
    const char *label;
};
constexpr WheelPlace kWheels[] = {
    {43, 1, 0.399, "wheel right front"}, {45, 1, -0.157, "wheel right middle"},
    {47, 1, -0.701, "wheel right rear"}, {49, -1, -0.701, "wheel left rear"},
    {51, -1, -0.157, "wheel left middle"}, {53, -1, 0.399, "wheel left front"}};
constexpr size_t kBodyGroups = 64;  // the rig addresses groups up to 63

// Wheel: the tyre's outer radius meets the ground (touchdown points at
// y = -0.787 m) under the axle.
constexpr double kTyreRadius = 0.21, kTreadDepth = 0.012, kWheelHalfWidth = 0.08;  // m
constexpr double kWheelCentreX = 0.68;                                              // m, either side
constexpr double kHubRadius = 0.075, kStubRadius = 0.035;                           // m

void wheel(Group &g, double side, double z) {
    const V3 c{side * kWheelCentreX, kAxleY, z};
    const double w = kWheelHalfWidth, r = kTyreRadius - kTreadDepth;
    const int segments = 16;
    // The tyre's profile from the inner to the outer rim, rounded shoulders:
    // inner side wall, tread face, outer side wall (smooth, one strand).
    std::vector<Group::Point> tyre;
    const double rim = 0.13;  // m
    tyre.push_back({rim, -w});
    for (int i = 0; i <= 2; ++i) {
        const double t = kPi / 2 * i / 2;  // shoulder
        tyre.push_back({r - 0.035 + 0.035 * std::sin(t), -w + 0.035 - 0.035 * std::cos(t)});
    }
    for (int i = 0; i <= 2; ++i) {
        const double t = kPi / 2 * i / 2;
        tyre.push_back({r - 0.035 + 0.035 * std::cos(t), w - 0.035 + 0.035 * std::sin(t)});
    }
    tyre.push_back({rim, w});
    g.revolveSmooth(c, kX, kY, tyre, segments);
    // Rim well and the hub's dish, set in from the outer face; then its inner
    // face, closed over the axle stub.
    const double out = side, dish = w - 0.025;
    g.revolve(c, kX * out, kY, {{{rim, w}, {rim, dish}}}, segments);
    g.revolve(c, kX * out, kY, {{{rim, dish}, {kHubRadius, dish - 0.02}, {0, dish - 0.02}}}, segments);
    g.revolve(c, kX * -out, kY, {{{rim, w}, {0, w}}}, segments);
    // Five spokes from the hub to the rim on the outer face.
    for (int i = 0; i < 5; ++i) {
        const double t = 2 * kPi * i / 5;
        const V3 radial{0, std::cos(t), std::sin(t)};
        const V3 tangent{0, -std::sin(t), std::cos(t)};
        const double mid = (kHubRadius + rim) / 2;
        g.box(c + kX * (out * (dish - 0.01)) + radial * mid, radial, tangent, kX, {(rim - kHubRadius) / 2 + 0.005, 0.012, 0.012});
    }
    // Chevron tread blocks around the tyre: two staggered rows.
    const int blocks = 8;  // a row
    for (int i = 0; i < blocks; ++i)
        for (int row : {-1, 1}) {
            const double t = 2 * kPi * (i + (row > 0 ? 0.5 : 0)) / blocks;
            const V3 radial{0, std::cos(t), std::sin(t)};
            const V3 tangent{0, -std::sin(t), std::cos(t)};
            const V3 along = unit(kX + tangent * (0.5 * row));  // the chevron's slant
            const V3 across = unit(cross(radial, along));
            g.box(c + kX * (row * w * 0.45) + radial * (r + kTreadDepth / 2), along, across, radial,
                  {w * 0.42, 0.014, kTreadDepth / 2}, true);
        }
}

struct Livery {
    Colour paint, trim;
};

Mesh body(const Livery &livery) {
    const Material panel = paint("livery", livery.paint, 0.4, 25);
    const Material trim = paint("trim", livery.trim, 0.3, 20);
    const Material deck = paint("deck", {0.82, 0.82, 0.78}, 0.25, 15);
    const Material frame = paint("frame", {0.58, 0.6, 0.63}, 0.7, 40);
    const Material dark = paint("dark", {0.26, 0.26, 0.28}, 0.2, 10);
    const Material rubber = paint("tyre", {0.2, 0.2, 0.21}, 0.15, 8);
    const Material grip = paint("grip", {0.12, 0.12, 0.13}, 0.3, 10);
    const Material metal = paint("hub", {0.75, 0.76, 0.78}, 0.9, 60);
    const Material marking = paint("airlock marking", {0.98, 0.8, 0.08}, 0.3, 20);
    const Material seat = paint("seat", {0.3, 0.32, 0.36}, 0.15, 8);
    const Material mast = paint("mast", {0.9, 0.9, 0.88}, 0.6, 40);
    const Material lamp{"lamp", {1.0, 0.96, 0.82}, 1.0, 80, kLampGlow};
    const Material tail{"tail lamp", {0.95, 0.1, 0.06}, 0.8, 60, kLampGlow};
    const Material screen{"display", {0.2, 0.85, 0.45}, 0.8, 60, 0.7};

    Mesh m;
    m.groups.resize(kBodyGroups);
    std::vector<size_t> rig{kGroupMast, kGroupLeverRight, kGroupLeverLeft, kGroupGripRight, kGroupGripLeft};
    for (const auto &w : kWheels) rig.push_back(w.group);
    auto part = [&](const std::string &label, const Material &mat) -> Group & { return m.next(label, mat, rig); };

    // Chassis: a dark frame between the wheels, a light deck on it.
    const double zRear = -1.0, zFront = 0.72;
    part("chassis frame", dark).box({0, -0.40, -0.14}, {0.47, 0.09, 0.86});
    part("deck", deck).box({0, -0.29, -0.14}, {0.5, 0.02, 0.86});
    part("rear platform", dark).box({-0.1, -0.36, -1.04}, {0.5, 0.05, 0.12});
    part("front bumper", frame).cylinder({-0.45, -0.42, 0.78}, {0.45, -0.42, 0.78}, 0.03, 10);
    part("rear bumper", frame).cylinder({-0.45, -0.38, -1.18}, {0.45, -0.38, -1.18}, 0.03, 10);
    // The nose: a sloped wedge in the livery, its lamps in front.
    part("nose", panel).slab({{-0.31, 0.58}, {-0.31, zFront + 0.02}, {-0.40, 0.76}, {-0.49, 0.72}, {-0.49, 0.58}},
                              -0.47, 0.47);
    for (double x : {-0.34, 0.34}) {
        part(x < 0 ? "headlamp left" : "headlamp right", lamp)
            .revolve({x, -0.40, 0.76}, {0, -0.15, 1}, kY, {{{0.045, 0}, {0.04, 0.02}, {0, 0.025}}}, 12);
        part(x < 0 ? "tail lamp left" : "tail lamp right", tail).box({x, -0.38, zRear - 0.155}, {0.05, 0.025, 0.01});
    }
    // Side skirts in the livery along each side, above the wheels' axles.
    for (double s : {-1.0, 1.0}) {
        part(s < 0 ? "skirt left" : "skirt right", panel)
            .slab({{-0.48, -0.9}, {-0.31, -0.96}, {-0.31, 0.66}, {-0.48, 0.60}}, s * 0.47, s * 0.51);
        // Axle stubs out of the frame to each wheel's inner face.
        for (const auto &w : kWheels) {
            if (w.side != s) continue;
            part(std::string("axle ") + w.label, frame)
                .cylinder({s * 0.44, kAxleY, w.z}, {s * (kWheelCentreX - kWheelHalfWidth), kAxleY, w.z}, kStubRadius, 10);
            // A strut from the frame down to the stub.
            part(std::string("strut ") + w.label, frame).box({s * 0.455, -0.53, w.z}, {0.02, 0.06, 0.03});
            // The fender: a band over the top of the wheel.
            part(std::string("fender ") + w.label, panel)
                .revolve({s * kWheelCentreX, kAxleY, w.z}, kX, kZ * -1,
                         {{{kTyreRadius + 0.03, -0.1}, {kTyreRadius + 0.03, 0.1}},
                          {{kTyreRadius + 0.03, 0.1}, {kTyreRadius + 0.02, 0.1}},
                          {{kTyreRadius + 0.02, 0.1}, {kTyreRadius + 0.02, -0.1}},
                          {{kTyreRadius + 0.02, -0.1}, {kTyreRadius + 0.03, -0.1}}},
                         6, kPi * 0.22, kPi * 0.78);
            // The hub cap, still while the wheel turns about it.
            part(std::string("hub ") + w.label, metal)
                .revolve({s * kWheelCentreX, kAxleY, w.z}, kX * s, kY,
                         {{{kHubRadius * 0.8, kWheelHalfWidth - 0.045}, {kHubRadius * 0.7, kWheelHalfWidth - 0.01},
                           {0.02, kWheelHalfWidth}, {0, kWheelHalfWidth}}},
                         10);
        }
    }
    // The airlock side (left, where a crew member steps out): a yellow step
    // on the middle fender, a frame of stripes on the skirt, a grab handle.
    part("airlock step", marking).box({-0.70, -0.33, -0.157}, {0.1, 0.012, 0.14});
    Group &hatch = part("airlock frame", marking);
    hatch.box({-0.515, -0.40, -0.157}, {0.006, 0.065, 0.01});
    hatch.box({-0.515, -0.40, -0.157 - 0.3}, {0.006, 0.065, 0.01});
    hatch.box({-0.515, -0.40, -0.157 + 0.3}, {0.006, 0.065, 0.01});
    hatch.box({-0.515, -0.34, -0.157}, {0.006, 0.008, 0.31});
    hatch.box({-0.515, -0.46, -0.157}, {0.006, 0.008, 0.31});
    // Seat: a pedestal on the deck, pan, back and head rest.
    part("seat pedestal", frame).box({0, -0.11, -0.2}, {0.12, 0.16, 0.14});
    part("seat pan", seat).box({0, 0.05, -0.25}, {0.25, 0.035, 0.31});
    part("seat back", seat).slab({{0.08, -0.6}, {0.08, -0.56}, {0.66, -0.565}, {0.66, -0.6}}, -0.25, 0.25);
    part("head rest", seat).box({0, 0.75, -0.58}, {0.14, 0.08, 0.03});
    part("seat frame", frame).box({0, 0.37, -0.615}, {0.2, 0.3, 0.015});
    part("footrest", dark).box({0, -0.262, 0.36}, {0.3, 0.008, 0.16});
    // Controls: a console in front of the seat; the levers pivot on its top.
    part("console", trim).box({0, (-0.27 + kLeverPivotY) / 2, kLeverPivotZ}, {0.17, (kLeverPivotY + 0.27) / 2, 0.07});
    part("display", screen).box({0, 0.02, kLeverPivotZ - 0.072}, {0.09, 0.04, 0.003});
    for (double s : {-1.0, 1.0}) {
        const V3 pivot{s * kLeverPivotX, kLeverPivotY, kLeverPivotZ};
        part(s < 0 ? "lever boot left" : "lever boot right", grip)
            .sphere(pivot, kY, kX, 0.03, 10, 3, 1, 1, 0, 2 * kPi, 0, kPi / 2);
        Group &lever = m.group(s < 0 ? kGroupLeverLeft : kGroupLeverRight, s < 0 ? "lever left" : "lever right", frame);
        lever.sphere(pivot, kY, kX, 0.02, 10, 4);
        lever.cylinder(pivot, pivot + V3{0, 0.23, 0}, 0.011, 8);
        Group &g = m.group(s < 0 ? kGroupGripLeft : kGroupGripRight, s < 0 ? "grip left" : "grip right", grip);
        g.limb(pivot + V3{0, 0.22, 0}, pivot + V3{0, 0.29, 0}, 0.022, 8);
    }
    // Roll frame: a hoop behind the seat, braced to the rear platform, and
    // two rails forward over the driver.
    const double hoopZ = -0.62, hoopX = 0.45, hoopTop = 0.98, base = -0.27;
    Group &hoop = part("roll frame", frame);
    const int tube = 8;
    for (double s : {-1.0, 1.0}) {
        hoop.cylinder({s * hoopX, base, hoopZ}, {s * hoopX, hoopTop - 0.08, hoopZ}, 0.028, tube);
        hoop.limb({s * hoopX, hoopTop - 0.08, hoopZ}, {s * (hoopX - 0.08), hoopTop, hoopZ}, 0.028, tube);
        hoop.cylinder({s * hoopX, hoopTop - 0.08, hoopZ}, {s * 0.43, 0.05, 0.55}, 0.022, tube);
        hoop.cylinder({s * 0.43, 0.05, 0.55}, {s * 0.43, base, 0.62}, 0.022, tube);
    }
    hoop.cylinder({-(hoopX - 0.08), hoopTop, hoopZ}, {hoopX - 0.08, hoopTop, hoopZ}, 0.028, tube);
    Group &brace = part("roll frame braces", frame);
    for (double s : {-1.0, 1.0})
        brace.cylinder({s * hoopX, 0.6, hoopZ - 0.02}, {s * 0.3, base, -0.98}, 0.02, tube);
    part("grab handle", marking).limb({-hoopX - 0.03, 0.1, hoopZ + 0.03}, {-hoopX - 0.03, 0.55, hoopZ + 0.03}, 0.018, 8);
    // Cargo: a box between the hoop and the tail, batteries under the deck.
    part("cargo box", trim).box({0.1, -0.06, -0.84}, {0.3, 0.21, 0.17});
    part("cargo lid", panel).box({0.1, 0.16, -0.84}, {0.31, 0.012, 0.18});
    part("battery left", dark).box({-0.25, -0.5, 0.2}, {0.15, 0.04, 0.3});
    part("battery right", dark).box({0.25, -0.5, 0.2}, {0.15, 0.04, 0.3});
    // The mast's foot: a post from the rear platform up to the hinge.
    part("mast post", frame).cylinder({kMastFoot.x, -0.31, kMastFoot.z}, {kMastFoot.x, kMastFoot.y - 0.02, kMastFoot.z}, 0.03, 10);
    part("mast hinge", dark).box(kMastFoot + V3{0, -0.01, 0}, {0.045, 0.025, 0.035});
    // The mast: a pole from the hinge with a dish and a whip at its top.
    Group &mastGroup = m.group(kGroupMast, "mast", mast);
    const double mastTop = 0.95;
    mastGroup.cylinder(kMastFoot + V3{0, -0.01, 0}, {kMastFoot.x, mastTop, kMastFoot.z}, 0.022, 10);
    // The dish faces forward and up, its back on the pole's top; both its
    // faces drawn (the inner one a hair inside).
    const V3 top{kMastFoot.x, mastTop, kMastFoot.z}, aim = unit({0, 0.5, 1});
    const double dish = 0.14;  // m, radius of its sphere
    mastGroup.sphere(top + aim * dish, aim, kX, dish, 12, 3, 1, 1, 0, 2 * kPi, -kPi / 2, -kPi / 6);
    mastGroup.sphere(top + aim * (dish + 0.004), aim, kX, dish, 12, 3, 1, 1, 0, 2 * kPi, -kPi / 6, -kPi / 2);
    mastGroup.cylinder(top, top + aim * 0.1, 0.008, 6);  // the feed
    mastGroup.cylinder({kMastFoot.x, 0.75, kMastFoot.z}, {kMastFoot.x - 0.08, 1.15, kMastFoot.z - 0.05}, 0.006, 6);

    for (const auto &w : kWheels) wheel(m.group(w.group, w.label, rubber), w.side, w.z);
    return m;
}

// ---------------------------------------------------------------- crew

// A role's mark: the colour of its bands, helmet stripe and shoulder patches.
bool roleColour(const std::string &role, Colour &c) {
    static const std::map<std::string, Colour> marks = {
        {"crew", {0.15, 0.35, 0.9}},     // no role, or Ast: blue
        {"capt", {0.95, 0.72, 0.1}},     // Capt: gold
        {"sec", {0.85, 0.1, 0.1}},       // Sec: red
        {"vip", {0.55, 0.15, 0.75}},     // Vip: purple
        {"med", {0.1, 0.7, 0.3}},        // Med, Doc: green
        {"sci", {0.1, 0.7, 0.8}},        // the sciences: cyan
        {"tech", {0.95, 0.45, 0.05}},    // Eng, Min, Tech, Spe: orange
        {"regolith", {0.2, 0.2, 0.22}},  // RG09: a dust-coloured suit, dark bands
        {"mmu", {0.15, 0.35, 0.9}},      // the crew vessel's plain suit with its manoeuvring pack
    };
    auto it = marks.find(role);
    if (it == marks.end()) return false;
    c = it->second;
    return true;
}

struct Pose {
    V3 hip[2], knee[2], ankle[2];
    V3 shoulder[2], elbow[2], hand[2];
    V3 chest;         // the torso's centre
    V3 torsoUp;       // unit, the spine
    double torsoHalf; // m, half its height
    V3 head;          // the helmet's centre
};

// Standing, the origin at the hips, feet on y = -0.9 m (the crew vessel's
// touchdown points), facing +z.
Pose standing() {
    Pose p{};
    for (int i = 0; i < 2; ++i) {
        const double s = i == 0 ? -1 : 1;
        p.hip[i] = {s * 0.1, -0.05, 0};
        p.knee[i] = {s * 0.11, -0.46, 0.02};
        p.ankle[i] = {s * 0.115, -0.80, 0};
        p.shoulder[i] = {s * 0.25, 0.46, 0};
        p.elbow[i] = {s * 0.30, 0.17, 0.02};
        p.hand[i] = {s * 0.31, -0.08, 0.06};
    }
    p.chest = {0, 0.25, 0};
    p.torsoUp = kY;
    p.torsoHalf = 0.29;
    p.head = {0, 0.67, 0.01};
    return p;
}

// In the rover's seat (its frame): hips on the pan, thighs forward, feet on
// the footrest, hands forward toward the levers, eyes near the driver's
// camera.
Pose seatedPose() {
    Pose p{};
    for (int i = 0; i < 2; ++i) {
        const double s = i == 0 ? -1 : 1;
        p.hip[i] = {s * 0.11, 0.17, -0.28};
        p.knee[i] = {s * 0.13, 0.2, 0.17};
        p.ankle[i] = {s * 0.14, -0.155, 0.33};
        p.shoulder[i] = {s * 0.25, 0.66, -0.26};
        p.elbow[i] = {s * 0.29, 0.42, -0.1};
        p.hand[i] = {s * 0.2, 0.36, 0.2};
    }
    p.chest = {0, 0.44, -0.27};
    p.torsoUp = unit({0, 1, 0.08});
    p.torsoHalf = 0.27;
    p.head = {0, 0.84, -0.24};
    return p;
}

Mesh figure(const Pose &p, const std::string &role) {
    Colour band{};
    roleColour(role, band);
    const bool regolith = role == "regolith", mmu = role == "mmu";
    const Material suit = paint(regolith ? "regolith suit" : "suit",
                                regolith ? Colour{0.72, 0.6, 0.45} : Colour{0.92, 0.92, 0.9}, 0.25, 12);
    const Material visor{"visor", {0.75, 0.55, 0.15}, 1.0, 90, 0.12};
    const Material mark = paint("role " + role, band, 0.3, 20);
    const Material gear = paint("gear", {0.38, 0.39, 0.42}, 0.35, 20);

    Mesh m;
    m.groups.resize(4);
    Group &body = m.group(0, "suit", suit);
    Group &helmetVisor = m.group(1, "visor", visor);
    Group &marks = m.group(2, "role marks", mark);
    Group &kit = m.group(3, "pack, gloves and boots", gear);

    // Torso: an elliptic barrel along the spine, with the pack behind.
    const V3 up = p.torsoUp, fwd = unit(cross(kX, up));
    const V3 bottom = p.chest - up * p.torsoHalf;
    const double tx = 0.2, tz = 0.13;  // m: half width, half depth
    std::vector<Group::Point> barrel;
    for (int i = 0; i <= 6; ++i) {
        const double t = -kPi / 2 + kPi * i / 6;
        const double h = p.torsoHalf * (1 + std::sin(t) * 1.0);
        barrel.push_back({std::cos(t) * 0.4 + 0.6, h});
    }
    barrel.front().r = 0;
    barrel.back().r = 0;
    body.revolveSmooth(bottom, up, kX, barrel, 14, 0, 2 * kPi, tx, tz);
    // Chest band in the role's colour, a little proud of the barrel.
    marks.revolve(p.chest + up * 0.05, up, kX, {{{1.02, -0.04}, {1.02, 0.04}}}, 14, 0, 2 * kPi, tx, tz);
    const double packDepth = mmu ? 0.11 : 0.08;
    kit.box(p.chest - fwd * (tz + packDepth), kX, up, fwd, {mmu ? 0.22 : 0.17, 0.25, packDepth});
    if (mmu)  // the manoeuvring unit's arm rests
        for (double s : {-1.0, 1.0})
            kit.box(p.chest + kX * (s * 0.3) - up * 0.1, kX, up, fwd, {0.03, 0.03, 0.18});
    // Helmet with its visor, the role's stripe over the crown, a neck ring.
    const double hr = 0.16;
    body.sphere(p.head, kY, kX, hr, 14, 7);
    // Angles run from +x towards -z: -pi/2 faces forward.
    helmetVisor.sphere(p.head, kY, kX, hr + 0.006, 10, 4, 1, 1, -kPi / 2 - 0.9, -kPi / 2 + 0.9, -0.45, 0.55);
    marks.sphere(p.head, kY, kX, hr + 0.004, 2, 5, 1, 1, -kPi / 2 - 0.12, -kPi / 2 + 0.12, 0.65, kPi / 2 - 0.02);
    marks.sphere(p.head, kY, kX, hr + 0.004, 2, 8, 1, 1, kPi / 2 - 0.12, kPi / 2 + 0.12, -0.3, kPi / 2 - 0.02);
    kit.cylinder(p.head - V3{0, hr, 0}, p.head - V3{0, hr * 0.55, 0}, 0.12, 14);
    // Arms and legs, round, with shoulder patches, gloves and boots.
    for (int i = 0; i < 2; ++i) {
        body.limb(p.shoulder[i], p.elbow[i], 0.06, 10);
        body.limb(p.elbow[i], p.hand[i], 0.052, 10);
        marks.sphere(p.shoulder[i], kY, kX, 0.068, 10, 3, 1, 1, 0, 2 * kPi, 0, kPi / 2);
        kit.sphere(p.hand[i] + unit(p.hand[i] - p.elbow[i]) * 0.05, kY, kX, 0.05, 8, 4);
        body.limb(p.hip[i], p.knee[i], 0.082, 10);
        body.limb(p.knee[i], p.ankle[i], 0.07, 10);
        kit.box(p.ankle[i] + V3{0, -0.05, 0.05}, {0.065, 0.05, 0.13});
    }
    return m;
}

Mesh make(const std::string &kind) {
    const size_t dot = kind.find('.');
    const std::string what = kind.substr(0, dot), variant = dot == std::string::npos ? "" : kind.substr(dot + 1);
    if (what == "body") {
        if (variant == "orange") return body({{0.93, 0.42, 0.1}, {0.35, 0.37, 0.4}});
        if (variant == "blue") return body({{0.16, 0.38, 0.82}, {0.85, 0.85, 0.82}});
        return {};
    }
    Colour unused;
    if (!roleColour(variant, unused)) return {};
    if (what == "seated") return figure(seatedPose(), variant);
    if (what == "suit") return figure(standing(), variant);
    return {};
}

void rgba(std::FILE *f, Colour c, double scale, double alpha = 1) {
    std::fprintf(f, "%.3f %.3f %.3f %.3f", c.r * scale, c.g * scale, c.b * scale, alpha);
}

bool write(const std::filesystem::path &file, const Mesh &mesh) {
    std::filesystem::create_directories(file.parent_path());
    std::FILE *f = std::fopen(file.string().c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f, "MSHX1\nGROUPS %zu\n", mesh.groups.size());
    for (const Group &g : mesh.groups) {
        std::fprintf(f, "LABEL %s\nMATERIAL %d\nTEXTURE 0\nGEOM %zu %zu\n", g.label.c_str(), g.material,
                     g.positions.size(), g.indices.size() / 3);
        for (size_t i = 0; i < g.positions.size(); ++i) {
            const V3 &p = g.positions[i], &n = g.normals[i];
            std::fprintf(f, "%.4f %.4f %.4f %.4f %.4f %.4f\n", p.x, p.y, p.z, n.x, n.y, n.z);
        }
        for (size_t i = 0; i < g.indices.size(); i += 3)
            std::fprintf(f, "%d %d %d\n", g.indices[i], g.indices[i + 1], g.indices[i + 2]);
    }
    std::fprintf(f, "MATERIALS %zu\n", mesh.materials.size());
    for (const Material &m : mesh.materials) std::fprintf(f, "%s\n", m.name.c_str());
    for (const Material &m : mesh.materials) {
        std::fprintf(f, "MATERIAL %s\n", m.name.c_str());
        rgba(f, m.diffuse, 1);
        std::fprintf(f, "\n");
        rgba(f, m.diffuse, 1);  // ambient: lit like the diffuse colour
        std::fprintf(f, "\n");
        rgba(f, {m.specular, m.specular, m.specular}, 1);
        std::fprintf(f, " %.1f\n", m.power);
        rgba(f, m.diffuse, m.glow);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "TEXTURES 0\n");
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTDIR KIND:NAME...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t colon = arg.find(':');
        const std::string kind = arg.substr(0, colon), name = colon == std::string::npos ? "" : arg.substr(colon + 1);
        const Mesh mesh = make(kind);
        if (mesh.groups.empty() || name.empty()) {
            std::fprintf(stderr, "%s: not KIND:NAME with KIND body.LIVERY, seated.ROLE or suit.ROLE: %s\n", argv[0],
                         arg.c_str());
            return 2;
        }
        for (size_t g = 0; g < mesh.groups.size(); ++g)
            if (mesh.groups[g].indices.empty()) {
                // The host counts groups by position: a gap would shift none, but
                // an empty group is a part forgotten.
                std::fprintf(stderr, "%s: %s: group %zu has no geometry\n", argv[0], name.c_str(), g);
                return 1;
            }
        if (!write(out / (name + ".msh"), mesh)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (out / (name + ".msh")).string().c_str());
            return 1;
        }
    }
    return 0;
}
