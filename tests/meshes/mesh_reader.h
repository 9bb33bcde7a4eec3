// A reader of the host's mesh text format and the checks every mesh the
// build writes must pass.
//
// Format: "MSHX1"; "GROUPS n"; per group optional "LABEL text",
// "MATERIAL m" (1-based into the material list, 0 none), "TEXTURE t",
// "FLAG f" lines, then "GEOM nv nt", nv vertex lines "x y z nx ny nz"
// (optionally "u v"), nt lines of three vertex indices; then optionally
// "MATERIALS n", n names, and per material "MATERIAL name" and four colour
// lines (diffuse, ambient, specular with an optional power, emissive; red,
// green, blue, alpha each); then optionally "TEXTURES n" and n names.
//
// Winding: the host draws a triangle only from its front, and its front is
// the side from which its corners run clockwise in the host's left-handed
// frame (x right, y up, z forward); there (b - a) x (c - a), computed as
// usual, points out of the front. The host's Linux port shows it: a part
// wound the other way is not drawn from outside. A triangle agrees with its
// normals when that vector and the sum of its corners' normals point the
// same way.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace meshfile {

struct Vec {
    double x, y, z;
};

struct Vertex {
    Vec p, n;
};

struct Group {
    std::string label;
    int material = 0;
    std::vector<Vertex> vertices;
    std::vector<std::array<int, 3>> triangles;
};

struct Material {
    std::string name;
    std::array<double, 4> diffuse{}, ambient{}, specular{}, emissive{};
    double power = 0;
};

struct Mesh {
    std::vector<Group> groups;
    std::vector<Material> materials;
    int triangleCount() const;
};

// Reads a mesh text; on a fault, returns false and says what and where.
bool parse(const std::string &text, Mesh &mesh, std::string &fault);

// The smallest triangle area counted as a surface (m^2): below it a
// triangle is degenerate (the file's 0.1 mm rounding cannot make one).
constexpr double kMinTriangleArea = 1e-8;

// Every triangle's faults: wound against its normals, degenerate, or a
// normal that is not of unit length. Empty when there are none; at most a
// few, with the group and triangle.
std::vector<std::string> triangleFaults(const Mesh &mesh);

// Distance (m) from p to the triangle abc.
double distanceToTriangle(Vec p, Vec a, Vec b, Vec c);

}  // namespace meshfile
