// The animation rig as the host records it.
#include <array>
#include <cmath>

#include "rover_fixture.h"

namespace rovertest {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The position of a row is its identity: kAnimations and TransformSet both index by it. Moving a
// row means renumbering kAnimations, and adding one means resizing TransformSet as well. The name
// only labels failures.
struct TransformRow {
    const char *name;
    std::vector<UINT> groups;
    VECTOR3 ref;
    float angle;  // rad
};

// Works in double and narrows once at the end, so the result can be compared exactly with a float
// angle: degrees(30) is 30 * pi / 180, about 0.5235988.
float degrees(double deg) { return static_cast<float>(deg * kPi / 180.0); }

// The forward and reverse rows of a wheel turn the same mesh group, for example rows 3 and 9 both
// hold group 53, yet they stay separate rows because each needs its own transform object.
const TransformRow kTransforms[] = {
    {"tilt", {25}, _V(-0.532, 0.23, -1.038), degrees(-38)},                  // 0
    {"control left", {41, 63}, _V(-0.105, 0.111, 0.621), degrees(30)},       // 1
    {"control right", {40, 62}, _V(0.105, 0.111, 0.621), degrees(30)},       // 2
    // One full turn, exactly, in single precision.
    {"left front fwd", {53}, _V(-5.0, -0.576, 0.399), static_cast<float>(2 * kPi)},    // 3
    {"left middle fwd", {51}, _V(-5.0, -0.576, -0.157), static_cast<float>(2 * kPi)},  // 4
    {"left rear fwd", {49}, _V(-5.0, -0.576, -0.701), static_cast<float>(2 * kPi)},    // 5
    {"right front fwd", {43}, _V(5.0, -0.576, 0.399), static_cast<float>(2 * kPi)},    // 6
    {"right middle fwd", {45}, _V(5.0, -0.576, -0.157), static_cast<float>(2 * kPi)},  // 7
    {"right rear fwd", {47}, _V(5.0, -0.576, -0.701), static_cast<float>(2 * kPi)},    // 8
    {"left front rev", {53}, _V(5.0, -0.576, 0.399), static_cast<float>(-2 * kPi)},    // 9
    {"left middle rev", {51}, _V(-5.0, -0.576, -0.157), static_cast<float>(-2 * kPi)}, // 10
    {"left rear rev", {49}, _V(-5.0, -0.576, -0.701), static_cast<float>(-2 * kPi)},   // 11
    {"right front rev", {43}, _V(-5.0, -0.576, 0.399), static_cast<float>(-2 * kPi)},  // 12
    {"right middle rev", {45}, _V(-5.0, -0.576, -0.157), static_cast<float>(-2 * kPi)},// 13
    {"right rear rev", {47}, _V(-5.0, -0.576, -0.701), static_cast<float>(-2 * kPi)},  // 14
};

struct AnimationRow {
    const char *name;
    // A pointer to member lets one loop read a different id member of the rover for each row.
    UINT Rover::*id;
    std::vector<int> transforms;  // rows of kTransforms, in the order added
};

// In the order the rig creates them.
const AnimationRow kAnimations[] = {
    {"tilt", &Rover::animTilt, {0}},
    {"control right", &Rover::animControlRight, {2}},
    {"control left", &Rover::animControlLeft, {1}},
    {"wheels right fwd", &Rover::animWheelsRightFwd, {6, 7, 8}},
    {"wheels left fwd", &Rover::animWheelsLeftFwd, {3, 4, 5}},
    {"wheels right rev", &Rover::animWheelsRightRev, {12, 13, 14}},
    {"wheels left rev", &Rover::animWheelsLeftRev, {9, 10, 11}},
};

using TransformSet = std::array<MGROUP_TRANSFORM *, 15>;

// Checks one rover's seven animations against the tables and gathers the
// transform objects behind each table row.
void checkAnimations(const Vessel &v, const Rover &r, TransformSet &seen) {
    seen = {};
    EXPECT_EQ(v.animations.size(), 7u);
    for (size_t k = 0; k < std::size(kAnimations); ++k) {
        const AnimationRow &a = kAnimations[k];
        SCOPED_TRACE(a.name);
        const UINT id = r.*a.id;
        EXPECT_EQ(id, k) << "ids are stored as the host returns them, in creation order";
        // The mismatch above is not fatal, so this keeps a bad id from indexing past the record
        // while the remaining rows are still checked.
        if (id >= v.animations.size()) continue;
        const Vessel::Animation &anim = v.animations[id];
        EXPECT_EQ(anim.initialState, 0.0);
        EXPECT_EQ(anim.state, 0.0);
        // Fatal, because the loop below indexes components by the table's length. The return
        // leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
        // well.
        ASSERT_EQ(anim.components.size(), a.transforms.size());
        for (size_t c = 0; c < a.transforms.size(); ++c) {
            const Vessel::AnimationComponent &comp = *anim.components[c];
            const TransformRow &t = kTransforms[a.transforms[c]];
            SCOPED_TRACE(t.name);
            EXPECT_EQ(comp.state0, 0.0);
            EXPECT_EQ(comp.state1, 1.0);
            EXPECT_EQ(comp.parent, nullptr);
            ASSERT_NE(comp.transform, nullptr);
            // The static_cast below is valid only for a rotation, so the type has to be settled
            // first.
            ASSERT_EQ(comp.transform->Type(), MGROUP_TRANSFORM::ROTATE);
            const auto *rot = static_cast<const MGROUP_ROTATE *>(comp.transform);
            EXPECT_EQ(rot->mesh, 0u);
            EXPECT_EQ(std::vector<UINT>(rot->grp, rot->grp + rot->ngrp), t.groups);
            EXPECT_EQ(rot->ref.x, t.ref.x);
            EXPECT_EQ(rot->ref.y, t.ref.y);
            EXPECT_EQ(rot->ref.z, t.ref.z);
            EXPECT_EQ(rot->axis.x, 1.0);
            EXPECT_EQ(rot->axis.y, 0.0);
            EXPECT_EQ(rot->axis.z, 0.0);
            EXPECT_EQ(rot->angle, t.angle);
            // Stored under the table row, not the creation order, so control right lands in slot 2
            // although it is the second animation made.
            seen[a.transforms[c]] = comp.transform;
        }
    }
}

// Each table row belongs to exactly one animation (3 * 1 + 4 * 3 = 15), so a full pass fills every
// slot, and the pairwise loop makes 105 comparisons to catch an object used for two rows.
TEST(AnimationRig, SevenAnimationsOverFifteenTransforms) {
    RoverSim sim;
    OBJHANDLE h = sim.create("R1");
    TransformSet seen;
    ASSERT_NO_FATAL_FAILURE(checkAnimations(sim.record(h), sim.rover(h), seen));
    // Fifteen distinct objects.
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

TEST(AnimationRig, SecondRoverReusesTheTransformsAndGetsItsOwnAnimations) {
    RoverSim sim;
    OBJHANDLE first = sim.create("R1");
    TransformSet shared;
    ASSERT_NO_FATAL_FAILURE(checkAnimations(sim.record(first), sim.rover(first), shared));

    // Mark every transform: building one again would overwrite its mark.
    constexpr UINT kMark = 0xC0FFEEu;
    // The mesh field serves as the mark because checkAnimations has already confirmed it was 0 on
    // each of these objects.
    for (MGROUP_TRANSFORM *t : shared) t->mesh = kMark;

    OBJHANDLE second = sim.create("R2");
    const Vessel &v2 = sim.record(second);
    ASSERT_EQ(v2.animations.size(), 7u);
    for (const AnimationRow &a : kAnimations) {
        const UINT id = sim.rover(second).*a.id;
        ASSERT_LT(id, v2.animations.size()) << a.name;
        const auto &components = v2.animations[id].components;
        ASSERT_EQ(components.size(), a.transforms.size()) << a.name;
        for (size_t c = 0; c < a.transforms.size(); ++c) {
            // The same address alone would not show a rebuild in place; the mark on the next line
            // does.
            EXPECT_EQ(components[c]->transform, shared[a.transforms[c]]) << a.name << " " << c;
            EXPECT_EQ(components[c]->transform->mesh, kMark) << a.name << " " << c;
        }
    }
    // The first rover's animations are its own and still complete.
    EXPECT_EQ(sim.record(first).animations.size(), 7u);
    // Puts back the mesh index that checkAnimations expects, so the marks do not reach a later
    // check of the same objects.
    for (MGROUP_TRANSFORM *t : shared) t->mesh = 0;
}

}  // namespace
}  // namespace rovertest
