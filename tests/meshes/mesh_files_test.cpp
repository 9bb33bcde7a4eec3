// The placeholder meshes the build writes: every mesh a rover of either
// deliverable loads exists in the runtime folder's Meshes/, reads as the
// host's mesh text format, and has every group the rover's animations move;
// so do the suit meshes a crew member on EVA is given.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/world.h"
#include "test_support.h"

namespace {

// A mesh file as read: the vertex and triangle count of each group, or the
// first fault found.
struct MeshFile {
    std::vector<std::pair<int, int>> groups;  // (vertices, triangles)
    std::string fault;                        // empty when the text is a sound mesh
};

// Reads the host's mesh text format: "MSHX1", "GROUPS n", per group
// "GEOM nv nt", nv vertex lines "x y z nx ny nz" (optionally "u v"), nt lines
// of three vertex indices. Each triangle is wound clockwise seen from outside
// in the host's left-handed frame: (b - a) x (c - a) points along its normal.
MeshFile parseMesh(const std::string &text) {
    MeshFile m;
    std::istringstream in(text);
    std::string line;
    auto fail = [&](const std::string &why) {
        m.fault = why;
        return m;
    };
    if (!std::getline(in, line) || line != "MSHX1") return fail("no MSHX1 line");
    int groups = -1;
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "GROUPS %d", &groups) != 1 || groups < 1)
        return fail("no GROUPS line");
    for (int g = 0; g < groups; ++g) {
        int nv = -1, nt = -1;
        if (!std::getline(in, line) || std::sscanf(line.c_str(), "GEOM %d %d", &nv, &nt) != 2 || nv < 3 || nt < 1)
            return fail("group " + std::to_string(g) + ": no GEOM line");
        std::vector<std::vector<double>> v(nv);
        for (auto &vertex : v) {
            if (!std::getline(in, line)) return fail("group " + std::to_string(g) + ": vertices missing");
            std::istringstream fields(line);
            for (double x; fields >> x;) vertex.push_back(x);
            if (!(vertex.size() == 6 || vertex.size() == 8) || !fields.eof())
                return fail("group " + std::to_string(g) + ": bad vertex line: " + line);
            for (double x : vertex)
                if (!std::isfinite(x)) return fail("non-finite vertex");
        }
        for (int t = 0; t < nt; ++t) {
            int i[3];
            char extra;
            if (!std::getline(in, line) || std::sscanf(line.c_str(), "%d %d %d %c", &i[0], &i[1], &i[2], &extra) != 3)
                return fail("group " + std::to_string(g) + ": bad triangle line");
            for (int k : i)
                if (k < 0 || k >= nv) return fail("group " + std::to_string(g) + ": index out of range: " + line);
            const auto &a = v[i[0]], &b = v[i[1]], &c = v[i[2]];
            double e1[3], e2[3], n[3];
            for (int k = 0; k < 3; ++k) {
                e1[k] = b[k] - a[k];
                e2[k] = c[k] - a[k];
                n[k] = a[3 + k] + b[3 + k] + c[3 + k];
            }
            double facing = (e1[1] * e2[2] - e1[2] * e2[1]) * n[0] + (e1[2] * e2[0] - e1[0] * e2[2]) * n[1] +
                            (e1[0] * e2[1] - e1[1] * e2[0]) * n[2];
            if (facing <= 0) return fail("group " + std::to_string(g) + ": triangle wound against its normal: " + line);
        }
        m.groups.push_back({nv, nt});
    }
    if (std::getline(in, line) && !line.empty()) return fail("text after the last group: " + line);
    return m;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    if (!in) return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string meshPath(const std::string &name) { return testsupport::runtimeDir() + "/Meshes/" + name + ".msh"; }

TEST(MeshFormat, ReadsAWellFormedMeshAndRefusesBrokenOnes) {
    const std::string good =
        "MSHX1\nGROUPS 1\nGEOM 3 1\n0 0 0 0 0 1\n1 0 0 0 0 1 0.5 0.5\n0 1 0 0 0 1\n0 1 2\n";
    MeshFile ok = parseMesh(good);
    EXPECT_EQ(ok.fault, "");
    EXPECT_EQ(ok.groups, (std::vector<std::pair<int, int>>{{3, 1}}));

    const struct {
        const char *what;
        std::string text;
    } broken[] = {
        {"header", "MSHX2\nGROUPS 1\nGEOM 3 1\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n0 1 2\n"},
        {"group count", "MSHX1\nGROUPS 2\nGEOM 3 1\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n0 1 2\n"},
        {"vertex count", "MSHX1\nGROUPS 1\nGEOM 4 1\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n0 1 2\n"},
        {"short vertex", "MSHX1\nGROUPS 1\nGEOM 3 1\n0 0 0 0 0\n1 0 0 0 0 1\n0 1 0 0 0 1\n0 1 2\n"},
        {"index", "MSHX1\nGROUPS 1\nGEOM 3 1\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n0 1 3\n"},
        {"winding", "MSHX1\nGROUPS 1\nGEOM 3 1\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n0 2 1\n"},
        {"trailing text", good + "0 1 2\n"},
    };
    for (const auto &b : broken) EXPECT_NE(parseMesh(b.text).fault, "") << b.what;
}

// Every mesh a rover loads, built through the stand-in host, against the
// groups its animations address on that mesh.
class RoverMeshes : public ::testing::TestWithParam<const char *> {};

TEST_P(RoverMeshes, EveryLoadedMeshExistsWithTheGroupsItsAnimationsMove) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    sim::World world;
    std::string error;
    OBJHANDLE h = world.createVesselFromLines("R", GetParam(), {}, &error);
    ASSERT_NE(h, nullptr) << error;
    const Vessel &v = *world.find(h);
    ASSERT_EQ(v.meshes.size(), 9u);

    std::vector<int> groupsNeeded(v.meshes.size(), 1);
    for (const auto &animation : v.animations)
        for (const auto &component : animation.components) {
            const MGROUP_TRANSFORM &t = *component->transform;
            ASSERT_LT(t.mesh, v.meshes.size());
            for (UINT i = 0; i < t.ngrp; ++i)
                groupsNeeded[t.mesh] = std::max(groupsNeeded[t.mesh], static_cast<int>(t.grp[i]) + 1);
        }
    EXPECT_GT(groupsNeeded[0], 60) << "the rig moves groups of the main mesh";

    for (size_t i = 0; i < v.meshes.size(); ++i) {
        const std::string &name = v.meshes[i].name;
        SCOPED_TRACE(name);
        MeshFile m = parseMesh(readFile(meshPath(name)));
        EXPECT_EQ(m.fault, "") << meshPath(name);
        EXPECT_GE(static_cast<int>(m.groups.size()), groupsNeeded[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, RoverMeshes, ::testing::Values("DUSTRIDER", "RIDERUMMU"));

TEST(SuitMeshes, EverySuitTheRoleTableNamesExists) {
    // Both spellings of the regolith suit: each deliverable names its own.
    for (const char *name : {"ummu/ummu", "ummu/ummup", "ummu/ummuSEC", "ummu/ummuVIP", "ummu/ummuSCI", "ummu/ummuMED",
                             "ummu/ummuTECH", "ummu/regolith9evab", "ummu/regolith9evaB"}) {
        MeshFile m = parseMesh(readFile(meshPath(name)));
        EXPECT_EQ(m.fault, "") << meshPath(name);
        EXPECT_GE(m.groups.size(), 1u) << name;
    }
}

}  // namespace
