// Writes placeholder meshes in the host's mesh text format for every mesh the
// rover names, so that a host that refuses to run without them can run the
// rover; the rover's own art belongs to its original package. Shapes are
// plain (a body, six wheels, a seat, a figure) but sit where the rover's
// animations move them, so every animation can be seen.
//
//   make_meshes OUTDIR KIND:NAME...   writes OUTDIR/NAME.msh for each
//
// KIND is "body" (the rover's main mesh), "seated" (a figure in the seat) or
// "suit" (a standing figure: a crew member on EVA).
//
// Format: "MSHX1"; "GROUPS n"; per group "GEOM nv nt", nv lines
// "x y z nx ny nz", nt lines of three vertex indices. Triangles are wound
// clockwise seen from outside in the host's left-handed frame (x right, y up,
// z forward): (b - a) x (c - a) points along the outward normal.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Group {
    std::vector<V3> positions, normals;
    std::vector<int> indices;

    // A flat triangle facing along n, wound to the host's front face.
    void triangle(V3 a, V3 b, V3 c, V3 n) {
        if (dot(cross(b - a, c - a), n) < 0) std::swap(b, c);
        int base = static_cast<int>(positions.size());
        for (V3 p : {a, b, c}) {
            positions.push_back(p);
            normals.push_back(n);
        }
        for (int i = 0; i < 3; ++i) indices.push_back(base + i);
    }
    void quad(V3 a, V3 b, V3 c, V3 d, V3 n) {
        triangle(a, b, c, n);
        triangle(a, c, d, n);
    }
    // An axis-aligned box: centre and half extents (m).
    void box(V3 c, V3 h) {
        for (int axis = 0; axis < 3; ++axis)
            for (int side : {-1, 1}) {
                double n[3] = {0, 0, 0};
                n[axis] = side;
                V3 normal{n[0], n[1], n[2]};
                // The two other axes span the face.
                double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
                u[(axis + 1) % 3] = 1;
                v[(axis + 2) % 3] = 1;
                V3 hu{u[0] * h.x, u[1] * h.y, u[2] * h.z}, hv{v[0] * h.x, v[1] * h.y, v[2] * h.z};
                V3 f = c + V3{normal.x * h.x, normal.y * h.y, normal.z * h.z};
                quad(f - hu - hv, f + hu - hv, f + hu + hv, f - hu + hv, normal);
            }
    }
    // A wheel: a prism of `sides` faces around an axis parallel to x, so its
    // turning shows. Centre, radius and half width (m).
    void wheel(V3 c, double r, double halfWidth, int sides = 6) {
        const double kPi = 3.14159265358979323846;
        auto rim = [&](int i, double x) {
            double a = 2 * kPi * i / sides;
            return V3{c.x + x, c.y + r * std::cos(a), c.z + r * std::sin(a)};
        };
        for (int i = 0; i < sides; ++i) {
            double mid = 2 * kPi * (i + 0.5) / sides;
            V3 n{0, std::cos(mid), std::sin(mid)};
            quad(rim(i, -halfWidth), rim(i + 1, -halfWidth), rim(i + 1, halfWidth), rim(i, halfWidth), n);
            triangle(c + V3{halfWidth, 0, 0}, rim(i, halfWidth), rim(i + 1, halfWidth), {1, 0, 0});
            triangle(c - V3{halfWidth, 0, 0}, rim(i, -halfWidth), rim(i + 1, -halfWidth), {-1, 0, 0});
        }
    }
};

using Mesh = std::vector<Group>;

// The rover's main body. Group numbers are those its animation rig moves.
Mesh body() {
    const int kGroups = 64;  // the rig addresses groups up to 63
    Mesh m(kGroups);
    m[0].box({0, -0.35, -0.1}, {0.55, 0.12, 0.75});  // chassis
    m[1].box({0, -0.18, -0.15}, {0.25, 0.05, 0.25});  // seat
    m[1].box({0, 0.1, -0.38}, {0.25, 0.25, 0.04});    // seat back
    m[25].box({-0.532, 0.48, -1.038}, {0.03, 0.25, 0.03});  // tilting mast, hinged at its foot
    // Control levers (40 right, 41 left) with their grips (62, 63).
    m[40].box({0.105, 0.23, 0.621}, {0.015, 0.12, 0.015});
    m[41].box({-0.105, 0.23, 0.621}, {0.015, 0.12, 0.015});
    m[62].box({0.105, 0.37, 0.621}, {0.03, 0.03, 0.03});
    m[63].box({-0.105, 0.37, 0.621}, {0.03, 0.03, 0.03});
    // Wheels: right front, middle, rear; left rear, middle, front.
    const double kWheelY = -0.576, kRadius = 0.21, kHalfWidth = 0.08, kTrack = 0.68;
    const struct {
        int group;
        double x, z;
    } wheels[] = {{43, kTrack, 0.399},   {45, kTrack, -0.157},  {47, kTrack, -0.701},
                  {49, -kTrack, -0.701}, {51, -kTrack, -0.157}, {53, -kTrack, 0.399}};
    for (const auto &w : wheels) m[w.group].wheel({w.x, kWheelY, w.z}, kRadius, kHalfWidth);
    // Groups nothing addresses: a speck inside the chassis, so every group has geometry.
    for (Group &g : m)
        if (g.positions.empty()) g.triangle({0, -0.35, 0}, {0.001, -0.35, 0}, {0, -0.349, 0}, {0, 0, 1});
    return m;
}

// A crew member sitting in the seat.
Mesh seated() {
    Mesh m(1);
    m[0].box({0, 0.33, -0.22}, {0.18, 0.25, 0.1});   // torso
    m[0].box({0, 0.72, -0.18}, {0.11, 0.12, 0.11});  // helmet
    m[0].box({0, -0.06, 0.05}, {0.15, 0.07, 0.22});  // thighs
    m[0].box({0, -0.3, 0.25}, {0.13, 0.2, 0.07});    // shins
    return m;
}

// A crew member standing, 1.8 m tall, centred on the origin.
Mesh suit() {
    Mesh m(1);
    m[0].box({0, -0.45, 0}, {0.15, 0.45, 0.1});    // legs
    m[0].box({0, 0.25, 0}, {0.22, 0.3, 0.13});     // torso
    m[0].box({0.3, 0.2, 0}, {0.06, 0.3, 0.06});    // right arm
    m[0].box({-0.3, 0.2, 0}, {0.06, 0.3, 0.06});   // left arm
    m[0].box({0, 0.7, 0}, {0.13, 0.15, 0.13});     // helmet
    return m;
}

bool write(const std::filesystem::path &file, const Mesh &mesh) {
    std::filesystem::create_directories(file.parent_path());
    std::FILE *f = std::fopen(file.string().c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f, "MSHX1\nGROUPS %zu\n", mesh.size());
    for (const Group &g : mesh) {
        std::fprintf(f, "GEOM %zu %zu\n", g.positions.size(), g.indices.size() / 3);
        for (size_t i = 0; i < g.positions.size(); ++i) {
            const V3 &p = g.positions[i], &n = g.normals[i];
            std::fprintf(f, "%.4f %.4f %.4f %.4f %.4f %.4f\n", p.x, p.y, p.z, n.x, n.y, n.z);
        }
        for (size_t i = 0; i < g.indices.size(); i += 3)
            std::fprintf(f, "%d %d %d\n", g.indices[i], g.indices[i + 1], g.indices[i + 2]);
    }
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
        Mesh mesh;
        if (kind == "body") mesh = body();
        else if (kind == "seated") mesh = seated();
        else if (kind == "suit") mesh = suit();
        if (mesh.empty() || name.empty()) {
            std::fprintf(stderr, "%s: not KIND:NAME with KIND body, seated or suit: %s\n", argv[0], arg.c_str());
            return 2;
        }
        if (!write(out / (name + ".msh"), mesh)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (out / (name + ".msh")).string().c_str());
            return 1;
        }
    }
    return 0;
}
