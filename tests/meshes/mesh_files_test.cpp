// The meshes the build writes, read back by our own reader: every one parses,
// is sound (winding, no degenerate triangle) and within its triangle budget;
// every mesh a rover of either deliverable loads exists, with the groups its
// animation rig moves built around the rig's pivots, so that every animated
// part stays on the body at any state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_reader.h"
#include "sim/world.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using meshfile::Vec;

constexpr int kBodyBudget = 6000;    // triangles of a rover body
constexpr int kFigureBudget = 1500;  // triangles of a seated figure or a suit
constexpr double kPi = 3.14159265358979323846;

std::string readFile(const fs::path &path) {
    std::ifstream in(path);
    if (!in) return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string meshPath(const std::string &name) { return testsupport::runtimeDir() + "/Meshes/" + name + ".msh"; }

const std::string kGoodMesh =
    "MSHX1\nGROUPS 1\nLABEL a plate\nMATERIAL 1\nTEXTURE 0\nGEOM 3 1\n"
    "0 0 0 0 0 -1\n0 1 0 0 0 -1 0.5 0.5\n1 0 0 0 0 -1\n0 1 2\n"
    "MATERIALS 1\npaint\nMATERIAL paint\n1 0.5 0 1\n1 0.5 0 1\n0.3 0.3 0.3 1 20\n0.2 0.1 0 1\nTEXTURES 0\n";

// kGoodMesh with one piece of text replaced.
std::string goodWith(const std::string &from, const std::string &to) {
    std::string text = kGoodMesh;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(MeshReader, ReadsAWellFormedMeshAndRefusesBrokenOnes) {
    meshfile::Mesh mesh;
    std::string fault;
    ASSERT_TRUE(meshfile::parse(kGoodMesh, mesh, fault)) << fault;
    ASSERT_EQ(mesh.groups.size(), 1u);
    EXPECT_EQ(mesh.groups[0].label, "a plate");
    EXPECT_EQ(mesh.groups[0].material, 1);
    EXPECT_EQ(mesh.triangleCount(), 1);
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].diffuse[1], 0.5);
    EXPECT_EQ(mesh.materials[0].power, 20);
    EXPECT_EQ(mesh.materials[0].emissive[0], 0.2);
    // Without materials and textures, as the host reads too.
    EXPECT_TRUE(meshfile::parse("MSHX1\nGROUPS 1\nGEOM 3 1\n0 0 0 0 0 -1\n0 1 0 0 0 -1\n1 0 0 0 0 -1\n0 1 2\n", mesh,
                                fault))
        << fault;

    const struct {
        const char *what;
        std::string text;
    } broken[] = {
        {"header", goodWith("MSHX1", "MSHX2")},
        {"group count", goodWith("GROUPS 1", "GROUPS 2")},
        {"vertex count", goodWith("GEOM 3 1", "GEOM 4 1")},
        {"short vertex", goodWith("0 0 0 0 0 -1\n", "0 0 0 0 0\n")},
        {"index", goodWith("0 1 2\n", "0 1 3\n")},
        {"material out of range", goodWith("MATERIAL 1\n", "MATERIAL 2\n")},
        {"material block missing", goodWith("MATERIAL paint\n", "MATERIAL other\n")},
        {"short colour line", goodWith("0.2 0.1 0 1\n", "0.2 0.1 0\n")},
        {"unknown group line", goodWith("TEXTURE 0\n", "SHINY 1\n")},
        {"trailing text", kGoodMesh + "0 1 2\n"},
    };
    for (const auto &b : broken) EXPECT_FALSE(meshfile::parse(b.text, mesh, fault)) << b.what;
}

TEST(MeshReader, FindsTrianglesWoundBackwardsDegenerateOrWithBadNormals) {
    const struct {
        const char *what;
        std::string text;
        const char *fault;  // the fault's words, or "" for none
    } cases[] = {
        {"sound", kGoodMesh, ""},
        {"wound backwards", goodWith("0 1 2\nMATERIALS", "0 2 1\nMATERIALS"), "wound against its normals"},
        {"all normals inward", goodWith("0 0 0 0 0 -1\n0 1 0 0 0 -1 0.5 0.5\n1 0 0 0 0 -1\n",
                                        "0 0 0 0 0 1\n0 1 0 0 0 1 0.5 0.5\n1 0 0 0 0 1\n"),
         "wound against its normals"},
        {"degenerate", goodWith("1 0 0 0 0 -1\n", "0 2 0 0 0 -1\n"), "degenerate"},
        {"normal not unit", goodWith("1 0 0 0 0 -1\n", "1 0 0 0 0 -2\n"), "unit length"},
    };
    for (const auto &c : cases) {
        meshfile::Mesh mesh;
        std::string fault;
        ASSERT_TRUE(meshfile::parse(c.text, mesh, fault)) << c.what << ": " << fault;
        const auto faults = meshfile::triangleFaults(mesh);
        if (std::string(c.fault).empty()) {
            EXPECT_TRUE(faults.empty()) << c.what << ": " << (faults.empty() ? "" : faults[0]);
        } else {
            ASSERT_EQ(faults.size(), 1u) << c.what;
            EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.what << ": " << faults[0];
        }
    }
}

TEST(MeshReader, MeasuresTheDistanceToATriangle) {
    const Vec a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    const struct {
        Vec p;
        double distance;
    } cases[] = {
        {{0.2, 0.2, 0.5}, 0.5},           // above the inside
        {{0.2, 0.2, 0}, 0},               // on it
        {{0.5, -0.3, 0.4}, 0.5},          // beyond an edge
        {{-0.3, -0.4, 0}, 0.5},           // beyond a corner
        {{1, 1, 0}, std::sqrt(0.5)},      // beyond the long edge
    };
    for (const auto &k : cases)
        EXPECT_NEAR(meshfile::distanceToTriangle(k.p, a, b, c), k.distance, 1e-12) << k.p.x << " " << k.p.y;
}

// Every mesh file the build writes, for the runtime and for the port's
// install (the crew add-on stand-in's own), found by listing the folders.
std::vector<fs::path> everyMeshWritten() {
    std::vector<fs::path> files;
    std::vector<fs::path> dirs{fs::path(testsupport::runtimeDir()) / "Meshes"};
#ifdef ROVER_CREW_ADDON_MESH_DIR
    dirs.push_back(ROVER_CREW_ADDON_MESH_DIR);
#endif
    for (const fs::path &dir : dirs)
        for (const auto &entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == ".msh") files.push_back(entry.path());
    return files;
}

TEST(EveryMesh, ParsesIsSoundAndKeepsItsBudget) {
    const std::set<std::string> bodies{"DUSTRIDER1", "RIDER1"};
    const auto files = everyMeshWritten();
    // Two bodies, eight seated figures, nine suits; the crew add-on's two.
    // Windows ignores letter case: there the two suits whose names differ
    // only in it are one file.
#ifdef _WIN32
    size_t expected = 18;
#else
    size_t expected = 19;
#endif
#ifdef ROVER_CREW_ADDON_MESH_DIR
    expected += 2;
#endif
    EXPECT_EQ(files.size(), expected);
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.string());
        meshfile::Mesh mesh;
        std::string fault;
        ASSERT_TRUE(meshfile::parse(readFile(file), mesh, fault)) << fault;
        const auto faults = meshfile::triangleFaults(mesh);
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults[0];
        const bool body = bodies.count(file.stem().string()) > 0;
        EXPECT_LE(mesh.triangleCount(), body ? kBodyBudget : kFigureBudget);
        // Every part is drawn in a colour of its own choosing.
        for (size_t g = 0; g < mesh.groups.size(); ++g)
            EXPECT_GE(mesh.groups[g].material, 1) << "group " << g << " (" << mesh.groups[g].label << ")";
    }
}

// ---------------------------------------------------------------- the rig

struct Rotation {
    std::vector<UINT> groups;
    Vec ref, axis;   // axis of unit length
    double angle;    // rad, at state 1
};

Vec rotate(Vec p, const Rotation &r, double angle) {
    const Vec v{p.x - r.ref.x, p.y - r.ref.y, p.z - r.ref.z}, k = r.axis;
    const double c = std::cos(angle), s = std::sin(angle), kv = k.x * v.x + k.y * v.y + k.z * v.z;
    const Vec kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    return {r.ref.x + v.x * c + kxv.x * s + k.x * kv * (1 - c), r.ref.y + v.y * c + kxv.y * s + k.y * kv * (1 - c),
            r.ref.z + v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

struct Box {
    Vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    void add(Vec p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bool near(const Box &o, double margin) const {
        return lo.x <= o.hi.x + margin && o.lo.x <= hi.x + margin && lo.y <= o.hi.y + margin &&
               o.lo.y <= hi.y + margin && lo.z <= o.hi.z + margin && o.lo.z <= hi.z + margin;
    }
};

struct Triangle {
    Vec a, b, c;
    Box box() const {
        Box x;
        x.add(a);
        x.add(b);
        x.add(c);
        return x;
    }
};

// A rover built by the stand-in host, its main mesh as read and the
// rotations its rig declared on that mesh.
struct RoverUnderTest {
    sim::World world;
    const Vessel *vessel = nullptr;
    meshfile::Mesh body;
    std::vector<Rotation> rotations;
};

void loadRover(const char *cls, RoverUnderTest &r, testsupport::ScratchDir &dir) {
    dir.linkRuntime();
    dir.installCrewAddon();
    std::string error;
    OBJHANDLE h = r.world.createVesselFromLines("R", cls, {}, &error);
    ASSERT_NE(h, nullptr) << error;
    r.vessel = r.world.find(h);
    ASSERT_FALSE(r.vessel->meshes.empty());
    std::string fault;
    ASSERT_TRUE(meshfile::parse(readFile(meshPath(r.vessel->meshes[0].name)), r.body, fault)) << fault;
    for (const auto &animation : r.vessel->animations)
        for (const auto &component : animation.components) {
            const MGROUP_TRANSFORM &t = *component->transform;
            ASSERT_EQ(t.mesh, 0u) << "the rig moves the main mesh only";
            ASSERT_EQ(t.Type(), MGROUP_TRANSFORM::ROTATE);
            const auto &rot = static_cast<const MGROUP_ROTATE &>(t);
            const double l = std::sqrt(rot.axis.x * rot.axis.x + rot.axis.y * rot.axis.y + rot.axis.z * rot.axis.z);
            r.rotations.push_back({std::vector<UINT>(t.grp, t.grp + t.ngrp),
                                   {rot.ref.x, rot.ref.y, rot.ref.z},
                                   {rot.axis.x / l, rot.axis.y / l, rot.axis.z / l},
                                   rot.angle});
        }
    ASSERT_FALSE(r.rotations.empty());
}

bool isWheel(const Rotation &r) { return std::fabs(std::fabs(r.angle) - 2 * kPi) < 1e-3; }

class RoverMeshes : public ::testing::TestWithParam<const char *> {};

TEST_P(RoverMeshes, EveryLoadedMeshExistsWithTheGroupsItsRigMovesAroundTheRigsAxles) {
    testsupport::ScratchDir dir;
    RoverUnderTest r;
    ASSERT_NO_FATAL_FAILURE(loadRover(GetParam(), r, dir));
    const Vessel &v = *r.vessel;
    ASSERT_EQ(v.meshes.size(), 9u);  // the body and the eight seated figures
    for (size_t i = 1; i < v.meshes.size(); ++i) {
        meshfile::Mesh m;
        std::string fault;
        EXPECT_TRUE(meshfile::parse(readFile(meshPath(v.meshes[i].name)), m, fault)) << v.meshes[i].name << ": " << fault;
    }

    size_t groupsNeeded = 0;
    for (const Rotation &rot : r.rotations)
        for (UINT g : rot.groups) groupsNeeded = std::max<size_t>(groupsNeeded, g + 1);
    EXPECT_GT(groupsNeeded, 60u) << "the rig moves groups of the main mesh";
    ASSERT_GE(r.body.groups.size(), groupsNeeded);

    // Each wheel's group: centred on its axle, round about it, and reaching
    // down to the ground under the front touchdown point.
    ASSERT_FALSE(v.touchdown.empty());
    const double ground = v.touchdown[0].y;
    int wheels = 0;
    std::set<UINT> checked;
    for (const Rotation &rot : r.rotations) {
        if (!isWheel(rot)) continue;
        EXPECT_NEAR(std::fabs(rot.axis.x), 1.0, 1e-9) << "wheels turn about axles across the rover";
        for (UINT g : rot.groups) {
            if (!checked.insert(g).second) continue;
            ++wheels;
            SCOPED_TRACE("wheel group " + std::to_string(g) + " (" + r.body.groups[g].label + ")");
            Box box;
            for (const auto &vertex : r.body.groups[g].vertices) box.add(vertex.p);
            const double centreY = (box.lo.y + box.hi.y) / 2, centreZ = (box.lo.z + box.hi.z) / 2;
            EXPECT_NEAR(centreY, rot.ref.y, 0.005) << "centred on the axle's height";
            EXPECT_NEAR(centreZ, rot.ref.z, 0.005) << "centred on the axle's place along the rover";
            EXPECT_NEAR(box.hi.y - box.lo.y, box.hi.z - box.lo.z, 0.01) << "round about the axle";
            EXPECT_NEAR(box.lo.y, ground, 0.015) << "standing on the ground";
        }
    }
    EXPECT_EQ(wheels, 6);
}

// Each rotation of the rig drawn at a quarter, half and whole of its
// animation, either way round: every group it moves stays within 2 cm of the
// body that stays (or of the rest of its own part: a grip on its lever),
// and a wheel keeps to the space it fills at rest.
TEST_P(RoverMeshes, AnimatedPartsStayOnTheBodyAtEveryState) {
    constexpr double kAttached = 0.02;  // m
    testsupport::ScratchDir dir;
    RoverUnderTest r;
    ASSERT_NO_FATAL_FAILURE(loadRover(GetParam(), r, dir));
    std::set<UINT> moved;
    for (const Rotation &rot : r.rotations) moved.insert(rot.groups.begin(), rot.groups.end());
    std::vector<Triangle> still;
    for (size_t g = 0; g < r.body.groups.size(); ++g) {
        if (moved.count(static_cast<UINT>(g))) continue;
        const auto &group = r.body.groups[g];
        for (const auto &t : group.triangles)
            still.push_back({group.vertices[t[0]].p, group.vertices[t[1]].p, group.vertices[t[2]].p});
    }

    for (const Rotation &rot : r.rotations)
        for (double state : {0.25, 0.5, 1.0})
            for (double sense : {1.0, -1.0}) {
                const double angle = sense * state * rot.angle;
                // The part as moved: its groups' vertices and triangles.
                std::map<UINT, std::vector<Vec>> points;
                std::map<UINT, std::vector<Triangle>> faces;
                for (UINT g : rot.groups) {
                    const auto &group = r.body.groups[g];
                    for (const auto &vertex : group.vertices) points[g].push_back(rotate(vertex.p, rot, angle));
                    for (const auto &t : group.triangles)
                        faces[g].push_back({points[g][t[0]], points[g][t[1]], points[g][t[2]]});
                }
                for (UINT g : rot.groups) {
                    SCOPED_TRACE("group " + std::to_string(g) + " (" + r.body.groups[g].label + ") at state " +
                                 std::to_string(state) + ", angle " + std::to_string(angle * 180 / kPi) + " deg");
                    Box box;
                    for (Vec p : points[g]) box.add(p);
                    std::vector<const Triangle *> nearby;
                    for (const Triangle &t : still)
                        if (t.box().near(box, kAttached)) nearby.push_back(&t);
                    for (UINT other : rot.groups)
                        if (other != g)
                            for (const Triangle &t : faces[other]) nearby.push_back(&t);
                    double closest = 1e300;
                    for (Vec p : points[g]) {
                        for (const Triangle *t : nearby) {
                            closest = std::min(closest, meshfile::distanceToTriangle(p, t->a, t->b, t->c));
                            if (closest <= kAttached) break;
                        }
                        if (closest <= kAttached) break;
                    }
                    EXPECT_LE(closest, kAttached) << "the moved part came off the body";
                    if (isWheel(rot)) {
                        Box rest;
                        for (const auto &vertex : r.body.groups[g].vertices) rest.add(vertex.p);
                        for (auto [moving, resting] : {std::pair{box.lo.y, rest.lo.y}, {box.hi.y, rest.hi.y},
                                                       {box.lo.z, rest.lo.z}, {box.hi.z, rest.hi.z}})
                            EXPECT_NEAR(moving, resting, 0.005) << "the wheel left the space it turns in";
                    }
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, RoverMeshes, ::testing::Values("DUSTRIDER", "RIDERUMMU"));

TEST(SuitMeshes, EverySuitTheRoleTableNamesExists) {
    // Both spellings of the regolith suit: each deliverable names its own.
    for (const char *name : {"ummu/ummu", "ummu/ummup", "ummu/ummuSEC", "ummu/ummuVIP", "ummu/ummuSCI", "ummu/ummuMED",
                             "ummu/ummuTECH", "ummu/regolith9evab", "ummu/regolith9evaB"}) {
        meshfile::Mesh m;
        std::string fault;
        EXPECT_TRUE(meshfile::parse(readFile(meshPath(name)), m, fault)) << meshPath(name) << ": " << fault;
    }
}

}  // namespace
