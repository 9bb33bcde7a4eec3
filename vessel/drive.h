// The rover's drive animation: wheels that roll with its speed, two control
// parts that follow thrust and rudder, and the tilting part.
//
// The steps here are plain logic over the rover's drive members. They are
// templates over the rover type so that a test can run them on a small
// object with the same member names and a recording SetAnimation, without a
// host; the rover runs them on itself. Each step reads only what it is given
// and the members it names.
//
// Wheel and control parts move by fixed amounts per simulation step (not
// scaled by its length); only the tilting part moves at a rate per second.
// Every comparison with a constant is exact, as the drive members are only
// ever set to those constants or moved by the fixed amounts below.
#pragma once

namespace drive {

// What a step reads from the host before the drive steps run.
struct StepInputs {
    double airspeed;    // m/s, magnitude
    double mainLevel;   // level of the main (forward) thruster, 0 .. 1
    double retroLevel;  // level of the retro (backward) thruster, 0 .. 1
};

constexpr double kWheelMinSpeed = 0.15;      // m/s; at or below it no wheel rolls by drive
constexpr double kWheelSpeedCap = 55.0;      // m/s; faster counts as this
constexpr double kWheelTurnThreshold = 0.15; // rudder level beyond which the wheels turn it
constexpr double kTurnExtra = 0.01;          // wheel state per step added while turning
constexpr double kDriveStepChange = 0.01;    // control state per step while driving
constexpr double kSteerStepChange = 0.05;    // control state per step while steering
constexpr double kNeutral = 0.5;             // control parts at rest
constexpr double kDriveForwardLimit = 0.25;  // control state at full forward drive
constexpr double kDriveBackwardLimit = 0.75; // control state at full backward drive

// Tilting part states.
constexpr int kTiltAtZero = 0;
constexpr int kTiltAtOne = 1;
constexpr int kTiltToZero = 2;
constexpr int kTiltToOne = 3;

namespace detail {

inline double atLeast(double value, double limit) { return value < limit ? limit : value; }
inline double atMost(double value, double limit) { return value > limit ? limit : value; }

template <class Rover>
void showWheels(Rover &r, unsigned right, unsigned left) {
    r.SetAnimation(right, r.wheelPosition);
    r.SetAnimation(left, r.wheelPosition);
}

template <class Rover>
void showDrivePosition(Rover &r) {
    r.SetAnimation(r.animControlRight, r.controlDrivePos);
    r.SetAnimation(r.animControlLeft, r.controlDrivePos);
}

template <class Rover>
void showSteerPositions(Rover &r) {
    r.SetAnimation(r.animControlRight, r.controlRightSteerPos);
    r.SetAnimation(r.animControlLeft, r.controlLeftSteerPos);
}

// Wheel state per step at this speed: a hundredth of the capped speed.
inline double wheelStep(double airspeed) { return atMost(airspeed, kWheelSpeedCap) / 100.0; }

// Rolling forward or backward: the wrap comes before the change, so the
// state handed on may pass 1 (or 0) by one step's change until the next step.
template <class Rover>
void rollForward(Rover &r, double change) {
    if (r.wheelPosition > 1.0) r.wheelPosition = 0.0;
    r.wheelPosition += change;
}

template <class Rover>
void rollBackward(Rover &r, double change) {
    if (r.wheelPosition < 0.0) r.wheelPosition = 1.0;
    r.wheelPosition -= change;
}

// Turning on the spot or while moving: one side rolls backward. Standing
// still, the wheels rest at state 1.
template <class Rover>
void rollForTurn(Rover &r, double airspeed) {
    rollBackward(r, wheelStep(airspeed) + kTurnExtra);
    if (airspeed == 0.0) r.wheelPosition = 1.0;
}

}  // namespace detail

// Wheels: powered forward and backward drive straight ahead, coasting in the
// last powered direction, and turning beyond the rudder threshold.
template <class Rover>
void turnWheels(Rover &r, const StepInputs &in) {
    using namespace detail;
    const double v = in.airspeed;
    const double change = wheelStep(v);
    const bool straight = r.rudderLevel == 0.0;

    if (in.mainLevel > 0.0 && straight) {
        if (r.wheelPosition > 1.0) r.wheelPosition = 0.0;
        if (v > kWheelMinSpeed) {
            r.wheelPosition += change;
            showWheels(r, r.animWheelsRightFwd, r.animWheelsLeftFwd);
            r.lastDriveForward = 1.0;
            r.lastDriveBackward = 0.0;
        }
    }
    if (in.retroLevel > 0.0 && straight) {
        if (r.wheelPosition < 0.0) r.wheelPosition = 1.0;
        if (v > kWheelMinSpeed) {
            r.wheelPosition -= change;
            showWheels(r, r.animWheelsRightFwd, r.animWheelsLeftFwd);
            r.lastDriveForward = 0.0;
            r.lastDriveBackward = 1.0;
        }
    }
    if (in.mainLevel == 0.0 && in.retroLevel == 0.0 && v > kWheelMinSpeed && straight) {
        if (r.lastDriveForward == 0.0 && r.lastDriveBackward == 1.0) {
            rollBackward(r, change);
            showWheels(r, r.animWheelsRightFwd, r.animWheelsLeftFwd);
        }
        if (r.lastDriveForward == 1.0 && r.lastDriveBackward == 0.0) {
            rollForward(r, change);
            showWheels(r, r.animWheelsRightFwd, r.animWheelsLeftFwd);
        }
    }
    if (r.rudderLevel < -kWheelTurnThreshold) {
        rollForTurn(r, v);
        showWheels(r, r.animWheelsRightRev, r.animWheelsLeftFwd);
    }
    if (r.rudderLevel > kWheelTurnThreshold) {
        rollForTurn(r, v);
        showWheels(r, r.animWheelsRightFwd, r.animWheelsLeftRev);
    }
}

// Control parts, drive position: both lean with the thrust straight ahead
// and come back to neutral when it stops. The returns look at one thruster
// only, so a reversed drive comes back twice as fast.
template <class Rover>
void moveControlDrive(Rover &r, const StepInputs &in) {
    using namespace detail;
    if (r.rudderLevel != 0.0) return;  // every sub-step drives straight ahead only
    if (in.mainLevel > 0.0) {
        r.controlDrivePos = atLeast(r.controlDrivePos - kDriveStepChange, kDriveForwardLimit);
        showDrivePosition(r);
    }
    if (in.mainLevel == 0.0 && r.controlDrivePos < kNeutral) {
        r.controlDrivePos = atMost(r.controlDrivePos + kDriveStepChange, kNeutral);
        showDrivePosition(r);
    }
    if (in.mainLevel == 0.0 && in.retroLevel == 0.0 && r.controlDrivePos == kNeutral) {
        r.controlDrivePos = kNeutral;
        showDrivePosition(r);
    }
    if (in.retroLevel > 0.0) {
        r.controlDrivePos = atMost(r.controlDrivePos + kDriveStepChange, kDriveBackwardLimit);
        showDrivePosition(r);
    }
    if (in.retroLevel == 0.0 && r.controlDrivePos > kNeutral) {
        r.controlDrivePos = atLeast(r.controlDrivePos - kDriveStepChange, kNeutral);
        showDrivePosition(r);
    }
}

// Control parts, steering: they part with any rudder level other than 0 and
// come back together when it is 0.
template <class Rover>
void moveControlSteer(Rover &r) {
    using namespace detail;
    if (r.rudderLevel > 0.0) {
        r.controlDrivePos = kNeutral;
        r.controlRightSteerPos = atLeast(r.controlRightSteerPos - kSteerStepChange, 0.0);
        r.controlLeftSteerPos = atMost(r.controlLeftSteerPos + kSteerStepChange, 1.0);
        showSteerPositions(r);
    }
    if (r.rudderLevel == 0.0 && r.controlRightSteerPos < kNeutral) {
        r.controlRightSteerPos = atMost(r.controlRightSteerPos + kSteerStepChange, kNeutral);
        r.controlLeftSteerPos = atLeast(r.controlLeftSteerPos - kSteerStepChange, kNeutral);
        showSteerPositions(r);
    }
    if (r.rudderLevel < 0.0) {
        r.controlDrivePos = kNeutral;
        r.controlRightSteerPos = atMost(r.controlRightSteerPos + kSteerStepChange, 1.0);
        r.controlLeftSteerPos = atLeast(r.controlLeftSteerPos - kSteerStepChange, 0.0);
        showSteerPositions(r);
    }
    if (r.rudderLevel == 0.0 && r.controlRightSteerPos > kNeutral) {
        r.controlRightSteerPos = atLeast(r.controlRightSteerPos - kSteerStepChange, kNeutral);
        r.controlLeftSteerPos = atMost(r.controlLeftSteerPos + kSteerStepChange, kNeutral);
        showSteerPositions(r);
    }
}

// Tilting part: moves at tiltRate per second of simulation time; a motion
// ends one step after the position has reached its end.
template <class Rover>
void updateTilt(Rover &r, double stepLength) {
    if (r.tiltState < kTiltToZero) return;  // at rest
    const double change = r.tiltRate * stepLength;
    if (r.tiltState == kTiltToZero) {
        if (r.tiltPosition > 0.0)
            r.tiltPosition = detail::atLeast(r.tiltPosition - change, 0.0);
        else
            r.tiltState = kTiltAtZero;
    } else {
        if (r.tiltPosition < 1.0)
            r.tiltPosition = detail::atMost(r.tiltPosition + change, 1.0);
        else
            r.tiltState = kTiltAtOne;
    }
    r.SetAnimation(r.animTilt, r.tiltPosition);
}

// Key G: at rest at 0 or on the way there, go to 1; otherwise go to 0, from
// wherever the part is.
inline int toggledTiltState(int state) {
    return (state == kTiltAtZero || state == kTiltToZero) ? kTiltToOne : kTiltToZero;
}

}  // namespace drive
