// The host simulator's vessel interface, as the module sees it.
//
// This is the one header through which module code reaches the host. Names,
// parameter order and types, default arguments and constness follow the
// host's published interface, so a build against the host's own headers
// swaps only this file. Every operation of VESSEL and VESSEL2 and every free
// function is defined in the host; only the value types and the transform
// classes are complete here.
//
// Two flavours of the host's declarations are served, chosen per build:
// the host's Windows SDK (the default) and its Linux port (ROVER_HOST_PORT
// defined to 1), which differs from the SDK in a few types. Module code is
// the same in both: where a name or type differs, it is spelled so that it
// compiles against either (see host/hosttypes.h).
#pragma once

#ifdef ROVER_HOST_SDK_HEADER
// Built against the host's own SDK (ROVER_HOST_SDK in the build): the SDK's
// declarations take the place of everything below.
#include ROVER_HOST_SDK_HEADER
#else

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- scalars

#ifndef ROVER_HOST_PORT
#define ROVER_HOST_PORT 0
#endif

// Built in Microsoft's C++ ABI (clang's msvc targets define _MSC_VER), the
// host's functions are imported by their mangled names, which spell the
// types: DWORD must then be the platform's own unsigned long, 32 bits on
// Windows. Elsewhere (64-bit Linux: unsigned long is 64 bits) it is the
// fixed-width type, 32 bits on every platform.
#if defined(_MSC_VER) && !ROVER_HOST_PORT
#define ROVER_HOST_MSVC_ABI 1
typedef unsigned long DWORD;
static_assert(sizeof(DWORD) == 4, "DWORD is 32 bits");
#else
#define ROVER_HOST_MSVC_ABI 0
typedef uint32_t DWORD;
#endif
typedef unsigned int UINT;
typedef uint16_t WORD;

struct HINSTANCE__;
typedef HINSTANCE__ *HINSTANCE;  // a loaded module's instance handle

// ---------------------------------------------------------------- handles

#if ROVER_HOST_PORT
class OrbiterObject;  // the port's own object class, never opened here
typedef OrbiterObject *OBJHANDLE;
#else
typedef void *OBJHANDLE;
#endif
typedef void *THRUSTER_HANDLE;
typedef void *THGROUP_HANDLE;
typedef void *PROPELLANT_HANDLE;
typedef void *DOCKHANDLE;
typedef void *ATTACHMENTHANDLE;
typedef void *MESHHANDLE;
typedef void *FILEHANDLE;
typedef void *VISHANDLE;
typedef void *ANIMATIONCOMPONENT_HANDLE;

// ---------------------------------------------------------------- vectors

typedef union {
    double data[3];
    struct {
        double x, y, z;
    };
} VECTOR3;

inline VECTOR3 _V(double x, double y, double z) {
    VECTOR3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// Row-major 3x3 matrix; data[3] is m21.
typedef union {
    double data[9];
    struct {
        double m11, m12, m13, m21, m22, m23, m31, m32, m33;
    };
} MATRIX3;

typedef struct {
    VECTOR3 rpos;   // position relative to the reference body (m)
    VECTOR3 rvel;   // velocity relative to the reference body (m/s)
    VECTOR3 vrot;   // angular velocity (rad/s)
    VECTOR3 arot;   // orientation as three angles (rad)
    double fuel;    // fuel level, 0 to 1
    double eng_main;
    double eng_hovr;
    OBJHANDLE rbody;
    OBJHANDLE base;
    int port;
    int status;     // 0 free flight, 1 landed
    VECTOR3 vdata[10];
    double fdata[10];
    DWORD flag[10];
} VESSELSTATUS;

// A touchdown point with its own suspension and friction, for the list form
// of SetTouchdownPoints.
typedef struct {
    VECTOR3 pos;       // vessel frame (m)
    double stiffness;  // N/m
    double damping;    // N s/m
    double mu;         // friction coefficient across the vessel (and along it from the fourth point on)
    double mu_lng;     // friction coefficient along the vessel, first three points
} TOUCHDOWNVTX;

// ---------------------------------------------------------------- values

enum THGROUP_TYPE {
    THGROUP_MAIN = 0,
    THGROUP_RETRO = 1,
    THGROUP_HOVER = 2,
    THGROUP_ATT_YAWLEFT = 5,
    THGROUP_ATT_YAWRIGHT = 6
};

enum AIRCTRL_TYPE { AIRCTRL_ELEVATOR = 0, AIRCTRL_RUDDER = 1 };

enum REFFRAME { FRAME_GLOBAL = 0, FRAME_LOCAL = 1, FRAME_REFLOCAL = 2, FRAME_HORIZON = 3 };

const WORD MESHVIS_NEVER = 0;
// Manual control levels: which attitude mode, which input device.
const int MANCTRL_ATTMODE = 0;  // the vessel's current attitude mode
const int MANCTRL_ANYMODE = 4;
const int MANCTRL_KEYBOARD = 0;
const int MANCTRL_ANYDEVICE = 2;
const WORD MESHVIS_EXTERNAL = 1;
const WORD MESHVIS_COCKPIT = 2;
const WORD MESHVIS_ALWAYS = 3;

// Keyboard scan codes, of the type the key callback takes.
#if ROVER_HOST_PORT
#define ROVER_KEY_CODE_ int
#else
#define ROVER_KEY_CODE_ DWORD
#endif
const ROVER_KEY_CODE_ OAPI_KEY_ESCAPE = 0x01;
const ROVER_KEY_CODE_ OAPI_KEY_1 = 0x02;
const ROVER_KEY_CODE_ OAPI_KEY_2 = 0x03;
const ROVER_KEY_CODE_ OAPI_KEY_E = 0x12;
const ROVER_KEY_CODE_ OAPI_KEY_S = 0x1F;
const ROVER_KEY_CODE_ OAPI_KEY_D = 0x20;
const ROVER_KEY_CODE_ OAPI_KEY_G = 0x22;
const ROVER_KEY_CODE_ OAPI_KEY_C = 0x2E;
const ROVER_KEY_CODE_ OAPI_KEY_N = 0x31;
const ROVER_KEY_CODE_ OAPI_KEY_UP = 0xC8;
const ROVER_KEY_CODE_ OAPI_KEY_LEFT = 0xCB;
const ROVER_KEY_CODE_ OAPI_KEY_RIGHT = 0xCD;
const ROVER_KEY_CODE_ OAPI_KEY_DOWN = 0xD0;
#undef ROVER_KEY_CODE_

// ---------------------------------------------------------------- mesh group transforms

class MGROUP_TRANSFORM {
public:
    enum TYPE { NULLTRANSFORM, ROTATE, TRANSLATE, SCALE };
    MGROUP_TRANSFORM() : mesh(0), grp(0), ngrp(0) {}
    MGROUP_TRANSFORM(UINT _mesh, UINT *_grp, UINT _ngrp) : mesh(_mesh), grp(_grp), ngrp(_ngrp) {}
    virtual TYPE Type() const { return NULLTRANSFORM; }

    UINT mesh;  // mesh index
    UINT *grp;  // group numbers
    UINT ngrp;  // number of groups
};

class MGROUP_ROTATE : public MGROUP_TRANSFORM {
public:
    MGROUP_ROTATE(UINT _mesh, UINT *_grp, UINT _ngrp, const VECTOR3 &_ref, const VECTOR3 &_axis,
                  float _angle)
        : MGROUP_TRANSFORM(_mesh, _grp, _ngrp), ref(_ref), axis(_axis), angle(_angle) {}
    TYPE Type() const override { return ROTATE; }

    VECTOR3 ref;   // reference point of the rotation axis (m)
    VECTOR3 axis;  // axis direction
    float angle;   // rotation angle (rad)
};

// ---------------------------------------------------------------- vessel classes

#if !ROVER_HOST_PORT
// The Windows platform's headers rename GetClassName to its ANSI form, and the
// SDK's class declares it under that name; this header does the same.
#define GetClassName GetClassNameA
#endif

class Vessel;  // the host's own record of a vessel

// A vessel as the host exposes it. Every operation acts on the host's vessel.
class VESSEL {
public:
    VESSEL(OBJHANDLE hVessel, int fmodel = 1);

    int Version() const { return version; }

    // Physical set-up
    void SetSize(double size) const;
    void SetEmptyMass(double m) const;
    void SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const;
    void SetWingAspect(double aspect) const;
    void SetWingEffectiveness(double eff) const;
    void SetCrossSections(const VECTOR3 &cs) const;
    void SetRotDrag(const VECTOR3 &rd) const;
    void SetPitchMomentScale(double scale) const;
    // The host names this scale "bank" in its older call and "yaw" in its
    // current one: both set the same value, and the older one is logged as
    // obsolete. Module code calls SetYawMomentScale.
    void SetBankMomentScale(double scale) const;
    void SetYawMomentScale(double scale) const;
    void SetPMI(const VECTOR3 &pmi) const;
    void SetTrimScale(double scale) const;
    void SetCameraOffset(const VECTOR3 &co) const;
    void SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) const;
    void SetTouchdownPoints(const TOUCHDOWNVTX *tdvtx, int ntdvtx) const;
    void SetSurfaceFrictionCoeff(double mu_lng, double mu_lat) const;
    void EnableTransponder(bool enable) const;
    void EnableIDS(DOCKHANDLE hDock, bool bEnable) const;
#if ROVER_HOST_PORT
    bool SetIDSChannel(DOCKHANDLE hDock, int ch) const;
#else
    bool SetIDSChannel(DOCKHANDLE hDock, DWORD ch) const;
#endif
    int GetFlightModel() const;

    // Docking ports and attachment points
    DOCKHANDLE CreateDock(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const;
    ATTACHMENTHANDLE CreateAttachment(bool toparent, const VECTOR3 &pos, const VECTOR3 &dir,
                                      const VECTOR3 &rot, const char *id, bool loose = false) const;
    DOCKHANDLE GetDockHandle(UINT n) const;
    OBJHANDLE GetDockStatus(DOCKHANDLE hDock) const;
    UINT DockCount() const;
#if ROVER_HOST_PORT
    int AttachmentCount(bool toparent) const;
    ATTACHMENTHANDLE GetAttachmentHandle(bool toparent, int i) const;
#else
    DWORD AttachmentCount(bool toparent) const;
    ATTACHMENTHANDLE GetAttachmentHandle(bool toparent, DWORD i) const;
#endif
    const char *GetAttachmentId(ATTACHMENTHANDLE attachment) const;
    void GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3 &pos, VECTOR3 &dir,
                             VECTOR3 &rot) const;
    void SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3 &pos, const VECTOR3 &dir,
                             const VECTOR3 &rot) const;
    bool DelAttachment(ATTACHMENTHANDLE attachment) const;

    // Propellant and thrusters
    PROPELLANT_HANDLE CreatePropellantResource(double maxmass, double mass = -1.0,
                                               double efficiency = 1.0) const;
    THRUSTER_HANDLE CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0,
                                   PROPELLANT_HANDLE hp = NULL, double isp0 = 0.0,
                                   double isp_ref = 0.0, double p_ref = 101.4e3) const;
    THGROUP_HANDLE CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE thgt) const;
    double GetThrusterLevel(THRUSTER_HANDLE th) const;
    // The level the user's keys (and joystick) ask of a thruster group for
    // the coming step, 0 .. 1; the host adds it to the group's own level.
#if ROVER_HOST_PORT
    double GetManualControlLevel(THGROUP_TYPE thgt, int mode = MANCTRL_ATTMODE,
                                 int device = MANCTRL_ANYDEVICE) const;
#else
    double GetManualControlLevel(THGROUP_TYPE thgt, DWORD mode = MANCTRL_ATTMODE,
                                 DWORD device = MANCTRL_ANYDEVICE) const;
#endif

    // Meshes and animations
    UINT AddMesh(MESHHANDLE hMesh, const VECTOR3 *ofs = 0) const;
    void SetMeshVisibilityMode(UINT idx, WORD mode) const;
    UINT CreateAnimation(double initial_state) const;
    ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(UINT anim, double state0, double state1,
                                                    MGROUP_TRANSFORM *trans,
                                                    ANIMATIONCOMPONENT_HANDLE parent = NULL) const;
    bool SetAnimation(UINT anim, double state) const;

    // Scenario state
    void SaveDefaultState(FILEHANDLE scn) const;
    void ParseScenarioLineEx(char *line, void *status) const;

    // Motion and forces
    bool GroundContact() const;
    double GetAirspeed() const;
    bool GetAirspeedVector(REFFRAME frame, VECTOR3 &v) const;
    // The older form of GetAirspeedVector(FRAME_HORIZON, v), logged as
    // obsolete by the host; module code calls the current one.
    bool GetHorizonAirspeedVector(VECTOR3 &v) const;
    double GetControlSurfaceLevel(AIRCTRL_TYPE type) const;
    // The vessel's weight (N, its own frame): which way is down.
    bool GetWeightVector(VECTOR3 &G) const;
    void AddForce(const VECTOR3 &F, const VECTOR3 &r) const;

    // Identity, state and frames
#if ROVER_HOST_MSVC_ABI
    // The host returns this handle const. That const does nothing to a
    // returned value, and compilers warn about it, but Microsoft's ABI spells
    // it in the mangled name, so there it is declared.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wignored-qualifiers"
    const OBJHANDLE GetHandle() const;
#pragma clang diagnostic pop
#else
    OBJHANDLE GetHandle() const;
#endif
    char *GetName() const;
    // Module code calls it GetClassName(): the name of both hosts' own headers.
#if ROVER_HOST_PORT
    char *GetClassName() const;
#else
    char *GetClassNameA() const;
#endif
    void GetStatus(VESSELSTATUS &status) const;
    void DefSetState(const VESSELSTATUS *status) const;
    void GetRotationMatrix(MATRIX3 &R) const;
    void SetRotationMatrix(const MATRIX3 &R) const;
    void GetAngularVel(VECTOR3 &avel) const;
    void GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const;
    void Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const;
    void Global2Local(const VECTOR3 &global, VECTOR3 &local) const;

protected:
    Vessel *vessel;    // the host's record of this vessel
    short flightmodel;
    short version;     // 0 for VESSEL, 1 for VESSEL2
};

// Types only the callbacks name; the module never opens them.
typedef void *SURFHANDLE;        // a drawing surface
struct HUDPAINTSPEC;             // the head-up display's layout
#if ROVER_HOST_PORT
namespace oapi {
class Sketchpad;                 // the port's drawing surface for the HUD
}
#else
struct HDC__;
typedef HDC__ *HDC;              // a device context
#endif

// A vessel with callbacks. The host calls them through the table these
// declarations build, so all of the host's callbacks are declared here, in
// the host's slot order, with its parameter types: a missing or moved one
// would send the host into the wrong function. Each default is the host's
// base behaviour, defined in the host.
class VESSEL2 : public VESSEL {
public:
    VESSEL2(OBJHANDLE hVessel, int fmodel = 1);

    virtual void clbkSetClassCaps(FILEHANDLE cfg);                        //  1
    virtual void clbkSaveState(FILEHANDLE scn);                           //  2
    virtual void clbkLoadStateEx(FILEHANDLE scn, void *status);           //  3
    virtual void clbkSetStateEx(const void *status);                      //  4
    virtual void clbkPostCreation();                                      //  5
    virtual void clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel,
                                  OBJHANDLE hOldVessel);                  //  6
    virtual void clbkPreStep(double simt, double simdt, double mjd);      //  7
    virtual void clbkPostStep(double simt, double simdt, double mjd);     //  8
    virtual bool clbkPlaybackEvent(double simt, double event_t, const char *event_type,
                                   const char *event);                    //  9
    virtual void clbkVisualCreated(VISHANDLE vis, int refcount);          // 10
    virtual void clbkVisualDestroyed(VISHANDLE vis, int refcount);        // 11
#if ROVER_HOST_PORT
    virtual void clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, oapi::Sketchpad *skp);  // 12
#else
    virtual void clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, HDC hDC); // 12
#endif
    virtual void clbkRCSMode(int mode);                                   // 13
#if ROVER_HOST_PORT
    virtual void clbkADCtrlMode(int mode);                                // 14
#else
    virtual void clbkADCtrlMode(DWORD mode);                              // 14
#endif
    virtual void clbkHUDMode(int mode);                                   // 15
    virtual void clbkMFDMode(int mfd, int mode);                          // 16
    virtual void clbkNavMode(int mode, bool active);                      // 17
    virtual void clbkDockEvent(int dock, OBJHANDLE mate);                 // 18
    virtual void clbkAnimate(double simt);                                // 19
    virtual int clbkConsumeDirectKey(char *kstate);                       // 20
#if ROVER_HOST_PORT
    virtual int clbkConsumeBufferedKey(int key, bool down, char *kstate);    // 21
#else
    virtual int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate);  // 21
#endif
    virtual bool clbkLoadGenericCockpit();                                // 22
    virtual bool clbkLoadPanel(int id);                                   // 23
    virtual bool clbkPanelMouseEvent(int id, int event, int mx, int my);  // 24
    virtual bool clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf);  // 25
    virtual bool clbkLoadVC(int id);                                      // 26
    virtual bool clbkVCMouseEvent(int id, int event, VECTOR3 &p);         // 27
    virtual bool clbkVCRedrawEvent(int id, int event, SURFHANDLE surf);   // 28
};

// ---------------------------------------------------------------- free functions

VESSEL *oapiGetVesselInterface(OBJHANDLE hVessel);
double oapiGetEmptyMass(OBJHANDLE hVessel);
void oapiSetEmptyMass(OBJHANDLE hVessel, double mass);
OBJHANDLE oapiCreateVessel(const char *name, const char *classname, const VESSELSTATUS &status);
bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget = 0);
OBJHANDLE oapiSetFocusObject(OBJHANDLE hVessel);
OBJHANDLE oapiGetFocusObject();
#if ROVER_HOST_PORT
int oapiGetVesselCount();
#else
DWORD oapiGetVesselCount();
#endif
OBJHANDLE oapiGetVesselByIndex(int index);
void oapiGetObjectName(OBJHANDLE hObj, char *name, int n);
void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3 *pos);
double oapiGetSimTime();
double oapiGetSimStep();
double oapiRand();
#if ROVER_HOST_MSVC_ABI
// Returned const, for the same reason as VESSEL::GetHandle.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wignored-qualifiers"
const MESHHANDLE oapiLoadMeshGlobal(const char *fname);
#pragma clang diagnostic pop
#else
MESHHANDLE oapiLoadMeshGlobal(const char *fname);
#endif
#if ROVER_HOST_PORT
void oapiWriteScenario_string(FILEHANDLE scn, const char *item, const char *string);
#else
void oapiWriteScenario_string(FILEHANDLE scn, char *item, char *string);
#endif
bool oapiReadScenario_nextline(FILEHANDLE scn, char *&line);
char *oapiDebugString();
// Appends a line to the host's log.
#if ROVER_HOST_PORT
void oapiWriteLog(const char *line);
#else
void oapiWriteLog(char *line);
#endif

#if ROVER_HOST_PORT
// On-screen notes: texts the port draws over its view in every frame, in a
// box given in fractions of the view (0 .. 1, from the top left corner). The
// port has no other text a module can show a player: it draws no debug line.
typedef void *NOTEHANDLE;
NOTEHANDLE oapiCreateAnnotation(bool exclusive, double size, const VECTOR3 &col);
bool oapiDelAnnotation(NOTEHANDLE hNote);
void oapiAnnotationSetPos(NOTEHANDLE hNote, double x1, double y1, double x2, double y2);
void oapiAnnotationSetText(NOTEHANDLE hNote, const char *note);
#endif

#if ROVER_HOST_PORT
void InitLib(void *hModule);
int Date2Int(const char *date);
#else
void InitLib(HINSTANCE hModule);
int Date2Int(char *date);
#endif

#endif  // ROVER_HOST_SDK_HEADER
