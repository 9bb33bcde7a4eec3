// The drive steps run without a host, on an object with the rover's drive
// members and a SetAnimation that records what a step hands on, in order.
#include "vessel/drive.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct DriveState {
    double wheelPosition = 0, rudderLevel = 0, lastDriveForward = 0, lastDriveBackward = 0;
    double controlDrivePos = 0.5, controlRightSteerPos = 0.5, controlLeftSteerPos = 0.5;
    int tiltState = 0;
    double tiltPosition = 0, tiltRate = 0.25;
    unsigned animTilt = 0, animControlRight = 1, animControlLeft = 2, animWheelsRightFwd = 3,
             animWheelsLeftFwd = 4, animWheelsRightRev = 5, animWheelsLeftRev = 6;
    std::vector<std::pair<unsigned, double>> sets;
    bool SetAnimation(unsigned anim, double state) {
        sets.emplace_back(anim, state);
        return true;
    }
};

using Sets = std::vector<std::pair<unsigned, double>>;

TEST(DriveLogic, ForwardDriveHandsOnTheStateBeforeItsWrap) {
    DriveState s;
    s.wheelPosition = 0.95;
    const drive::StepInputs in{10.0, 1.0, 0.0};  // 0.1 a step
    drive::turnWheels(s, in);
    ASSERT_EQ(s.sets.size(), 2u);
    EXPECT_EQ(s.sets[0].first, 3u);
    EXPECT_EQ(s.sets[1].first, 4u);
    EXPECT_NEAR(s.sets[0].second, 1.05, 1e-12);  // past 1: wrapped at the next step
    s.sets.clear();
    drive::turnWheels(s, in);
    ASSERT_EQ(s.sets.size(), 2u);
    EXPECT_NEAR(s.sets[1].second, 0.1, 1e-12);  // wrapped to 0, then moved
    EXPECT_EQ(s.lastDriveForward, 1.0);
}

TEST(DriveLogic, SteeringHasTheLastWordOnTheControlParts) {
    DriveState s;
    s.controlDrivePos = 0.3;
    s.rudderLevel = -0.5;
    const drive::StepInputs in{3.0, 0.0, 0.0};
    drive::moveControlDrive(s, in);
    EXPECT_TRUE(s.sets.empty());  // the drive position waits while the rudder is off 0
    drive::moveControlSteer(s);
    EXPECT_EQ(s.controlDrivePos, 0.5);
    EXPECT_EQ(s.sets, (Sets{{1, 0.55}, {2, 0.45}}));
}

TEST(DriveLogic, TiltStopsOneStepAfterItsEnd) {
    DriveState s;
    s.tiltState = drive::toggledTiltState(s.tiltState);
    ASSERT_EQ(s.tiltState, 3);
    for (int i = 0; i < 4; ++i) drive::updateTilt(s, 1.0);
    EXPECT_EQ(s.tiltPosition, 1.0);
    EXPECT_EQ(s.tiltState, 3);
    drive::updateTilt(s, 1.0);
    EXPECT_EQ(s.tiltState, 1);
    EXPECT_EQ(s.sets.size(), 5u);  // the resting step still hands the position on
    EXPECT_EQ(drive::toggledTiltState(1), 2);
    EXPECT_EQ(drive::toggledTiltState(2), 3);
    EXPECT_EQ(drive::toggledTiltState(3), 2);
}

}  // namespace
