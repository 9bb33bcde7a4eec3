/*
 * Turns mesh text into groups and materials in one forward pass, and holds the geometric checks
 * made on the result. parse takes the groups first, each with its vertices and then its triangles,
 * then the material blocks and texture names, and gives up at the first line that does not fit.
 * The material count comes after the groups, so their material numbers can only be checked at the
 * end. triangleFaults indexes vertices without range checks and so relies on those parse has made.
 * distanceToTriangle shares the vector helpers but needs no Mesh.
 */
#include "mesh_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace meshfile {

namespace {

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec a) { return std::sqrt(dot(a, a)); }

// Reads n numbers from the line; false when there are fewer, more or others.
bool numbers(const std::string &line, size_t n, std::vector<double> &out, size_t optional = 0) {
    std::istringstream in(line);
    out.clear();
    for (double x; in >> x;) out.push_back(x);
    // A stray word stops the loop before the end of the text, as in "1 2 abc", so eof is not set
    // and the line is refused. Trailing blanks do no harm, because the last failed read runs
    // through them to the end.
    if (!in.eof()) return false;
    for (double x : out)
        if (!std::isfinite(x)) return false;
    // Nothing between the two counts passes: a vertex line asks for 6 with 2 optional, so 6 or 8
    // numbers are accepted and 7 are not.
    return out.size() == n || (optional > 0 && out.size() == n + optional);
}

bool keyword(const std::string &line, const char *word, std::string &rest) {
    const size_t n = std::char_traits<char>::length(word);
    // The word must end the line or be followed by a space. That keeps "MATERIALS 3" from being
    // taken for "MATERIAL", since position 8 holds an S. On a mismatch rest keeps its old value.
    if (line.compare(0, n, word) != 0 || (line.size() > n && line[n] != ' ')) return false;
    rest = line.size() > n ? line.substr(n + 1) : "";
    return true;
}

}  // namespace

int Mesh::triangleCount() const {
    int n = 0;
    for (const Group &g : groups) n += static_cast<int>(g.triangles.size());
    return n;
}

bool parse(const std::string &text, Mesh &mesh, std::string &fault) {
    // Clears what the caller's mesh held, since everything below appends. After a failure the mesh
    // may hold the part read so far.
    mesh = Mesh{};
    std::istringstream in(text);
    std::string line, rest;
    int lineNo = 0;
    auto next = [&]() {
        if (!std::getline(in, line)) return false;
        ++lineNo;
        // Text with CRLF line ends would otherwise fail the exact comparisons below, such as the
        // one with the first line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    auto fail = [&](const std::string &why) {
        fault = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    if (!next() || line != "MSHX1") return fail("no MSHX1 line");
    int groups = -1;
    if (!next() || std::sscanf(line.c_str(), "GROUPS %d", &groups) != 1 || groups < 1) return fail("no GROUPS line");
    std::vector<double> v;
    for (int g = 0; g < groups; ++g) {
        Group group;
        const std::string where = "group " + std::to_string(g) + ": ";
        int nv = -1, nt = -1;
        // Header lines may come in any order, and a repeated LABEL or MATERIAL overrides the
        // earlier one. Only a GEOM line with at least 3 vertices and 1 triangle ends the loop
        // well.
        for (;;) {
            if (!next()) return fail(where + "no GEOM line");
            if (keyword(line, "LABEL", rest)) group.label = rest;
            else if (keyword(line, "MATERIAL", rest)) {
                if (std::sscanf(rest.c_str(), "%d", &group.material) != 1 || group.material < 0)
                    return fail(where + "bad MATERIAL line");
            } else if (keyword(line, "TEXTURE", rest) || keyword(line, "FLAG", rest)) {
                // The value is checked to be a single number but is not kept in the group.
                if (!numbers(rest, 1, v)) return fail(where + "bad line: " + line);
            } else if (std::sscanf(line.c_str(), "GEOM %d %d", &nv, &nt) == 2 && nv >= 3 && nt >= 1) {
                break;
            } else
                return fail(where + "not a group line: " + line);
        }
        for (int i = 0; i < nv; ++i) {
            if (!next()) return fail(where + "vertices missing");
            // A texture coordinate pair is accepted and checked as numbers, then dropped: only the
            // first six values are stored.
            if (!numbers(line, 6, v, 2)) return fail(where + "bad vertex line: " + line);
            group.vertices.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
        }
        for (int t = 0; t < nt; ++t) {
            std::array<int, 3> tri;
            char extra;
            // The final %c catches anything after the third index: "0 1 2 3" converts four items
            // and is refused, while trailing blanks still give three.
            if (!next() || std::sscanf(line.c_str(), "%d %d %d %c", &tri[0], &tri[1], &tri[2], &extra) != 3)
                return fail(where + "bad triangle line");
            // Indices count from 0 within this group's own vertices, so with nv = 4 the valid ones
            // are 0 to 3.
            for (int k : tri)
                if (k < 0 || k >= nv) return fail(where + "index out of range: " + line);
            group.triangles.push_back(tri);
        }
        mesh.groups.push_back(std::move(group));
    }
    // Stays 0 when the text has no MATERIALS section, and then any group that names a material
    // fails the last check.
    int materials = 0;
    bool more = next();
    if (more && keyword(line, "MATERIALS", rest)) {
        if (std::sscanf(rest.c_str(), "%d", &materials) != 1 || materials < 0) return fail("bad MATERIALS line");
        for (int i = 0; i < materials; ++i) {
            if (!next() || line.empty()) return fail("material name missing");
            mesh.materials.push_back({});
            mesh.materials.back().name = line;
        }
        // The blocks must follow in the same order as the names listed above, each repeating its
        // name exactly.
        for (Material &m : mesh.materials) {
            if (!next() || !keyword(line, "MATERIAL", rest) || rest != m.name)
                return fail("no MATERIAL block for " + m.name);
            for (auto *c : {&m.diffuse, &m.ambient, &m.specular, &m.emissive}) {
                // Only the specular line may carry a fifth number, the power; without it power
                // keeps its default of 0.
                const bool specular = c == &m.specular;
                if (!next() || !numbers(line, 4, v, specular ? 1 : 0)) return fail(m.name + ": bad colour line: " + line);
                std::copy(v.begin(), v.begin() + 4, c->begin());
                if (specular && v.size() == 5) m.power = v[4];
            }
        }
        // Leaves the first line after the section in line, which is what the TEXTURES test and the
        // trailing text check expect.
        more = next();
    }
    if (more && keyword(line, "TEXTURES", rest)) {
        int textures = 0;
        if (std::sscanf(rest.c_str(), "%d", &textures) != 1 || textures < 0) return fail("bad TEXTURES line");
        for (int i = 0; i < textures; ++i)
            if (!next()) return fail("texture name missing");
        more = next();
    }
    while (more && line.empty()) more = next();
    if (more) return fail("text after the mesh: " + line);
    // Material numbers start at 1, so a number equal to the count is valid: with 2 materials, 0, 1
    // and 2 pass and 3 fails.
    for (size_t g = 0; g < mesh.groups.size(); ++g)
        if (mesh.groups[g].material > materials)
            return fail("group " + std::to_string(g) + ": material " + std::to_string(mesh.groups[g].material) +
                        " of " + std::to_string(materials));
    return true;
}

std::vector<std::string> triangleFaults(const Mesh &mesh) {
    std::vector<std::string> faults;
    constexpr size_t kShown = 5;
    // The limit is tested between triangles, and one triangle can add two faults, so a list of 4
    // can still grow to 6.
    for (size_t g = 0; g < mesh.groups.size() && faults.size() < kShown; ++g) {
        const Group &group = mesh.groups[g];
        for (size_t t = 0; t < group.triangles.size() && faults.size() < kShown; ++t) {
            const auto &tri = group.triangles[t];
            const Vertex &a = group.vertices[tri[0]], &b = group.vertices[tri[1]], &c = group.vertices[tri[2]];
            const Vec face = cross(b.p - a.p, c.p - a.p);
            const std::string where = "group " + std::to_string(g) + " (" + group.label + ") triangle " +
                                      std::to_string(t) + ": ";
            // The cross product is twice the triangle's area in length: legs of 1 and 1 give 1, an
            // area of 0.5. Winding is judged only above the minimum area, as a vanishing face
            // vector has no usable direction.
            if (length(face) / 2 < kMinTriangleArea) faults.push_back(where + "degenerate");
            else if (dot(face, a.n + b.n + c.n) <= 0) faults.push_back(where + "wound against its normals");
            // Runs for degenerate triangles too, and reports a triangle once however many of its
            // corners are off by more than 0.01.
            for (const Vertex *corner : {&a, &b, &c})
                if (std::fabs(length(corner->n) - 1) > 0.01) {
                    faults.push_back(where + "normal not of unit length");
                    break;
                }
        }
    }
    return faults;
}

double distanceToTriangle(Vec p, Vec a, Vec b, Vec c) {
    // Inside the triangle's prism: the distance to its plane; else to the
    // nearest edge.
    const Vec n = cross(b - a, c - a);
    const double nn = dot(n, n);
    // Zero when the corners lie on one line; there is no plane then, and the edge distances below
    // give the answer.
    if (nn > 0) {
        const Vec edges[3][2] = {{a, b}, {b, c}, {c, a}};
        bool inside = true;
        // For a point on the inner side of an edge the cross product does not point against n. As
        // n comes from the same corner order, the test works for either winding.
        for (const auto &e : edges)
            if (dot(cross(e[1] - e[0], p - e[0]), n) < 0) inside = false;
        // The dot product is the distance times the length of n. For corners (0,0,0), (2,0,0),
        // (0,2,0) and p = (0.5,0.5,3), n is (0,0,4) and the result is 12 / 4 = 3.
        if (inside) return std::fabs(dot(p - a, n)) / std::sqrt(nn);
    }
    double best = 1e300;
    const Vec edges[3][2] = {{a, b}, {b, c}, {c, a}};
    for (const auto &e : edges) {
        const Vec d = e[1] - e[0];
        const double dd = dot(d, d);
        // t is the place of the nearest point along the edge, held to 0..1 so that it stays
        // between the corners. An edge of no length uses its start point, which avoids dividing by
        // zero.
        const double t = dd > 0 ? std::clamp(dot(p - e[0], d) / dd, 0.0, 1.0) : 0.0;
        best = std::min(best, length(p - (e[0] + d * t)));
    }
    return best;
}

}  // namespace meshfile
