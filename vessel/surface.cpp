#include "surface.h"

namespace surface {

drive::StepInputs readInputs(const VESSEL &rover, THRUSTER_HANDLE thMain,
                             THRUSTER_HANDLE thRetro, double &rudderLevel) {
    drive::StepInputs in;
    in.airspeed = rover.GetAirspeed();
    rudderLevel = rover.GetControlSurfaceLevel(AIRCTRL_RUDDER);
    in.mainLevel = rover.GetThrusterLevel(thMain);
    in.retroLevel = rover.GetThrusterLevel(thRetro);
    return in;
}

double brakeForceZ(bool groundContact, double airspeed, double forwardAirspeed) {
    if (!groundContact || !(airspeed > kBrakeSpeed)) return 0.0;
    if (forwardAirspeed > 0.0) return -kBrakeForce;
    if (forwardAirspeed < 0.0) return kBrakeForce;
    return 0.0;
}

void applyBrake(const VESSEL &rover, const drive::StepInputs &in) {
    VECTOR3 local = _V(0, 0, 0);  // airspeed in the rover's own frame, z forward
    if (!rover.GetAirspeedVector(FRAME_LOCAL, local)) return;
    const double force = brakeForceZ(rover.GroundContact(), in.airspeed, local.z);
    if (force != 0.0) rover.AddForce(_V(0, 0, force), _V(0, 0, 0));
}

}  // namespace surface
