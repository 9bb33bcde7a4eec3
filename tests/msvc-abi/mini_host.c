/* A small host for the vessel modules built in Microsoft's ABI, run under
 * Wine: Orbiter.exe, the name the modules import the host interface from.
 *
 *   Orbiter.exe FOLDER MODULE.dll MAIN_MESH
 *
 * It is no simulator. It exports, under their Microsoft-ABI names, the host
 * functions a module imports, written here in C from the host's documented
 * interface, not from our headers: its 32-bit names are lines of the real
 * executable's export list (host/windows-exports-x86.txt), its 64-bit names
 * the same declarations in the 64-bit mangling. It records what the module asks of it
 * (sizes, masses, thrusters, meshes, attachment points, the debug line,
 * created vessels, files) with real effects where a later call reads them
 * back, and checks them. In FOLDER (made afresh) it lays out what a host's
 * working folder holds for the crew add-on: the presence file
 * Modules\UMmu.dll and the crew vessel class's Config\Vessels\UMmu.cfg.
 *
 * Then: the module is loaded with LoadLibrary; a rover is made (ovcInit),
 * its callbacks called through its table by slot number, as the host calls
 * them: set-up, creation, focus, visual, 300 steps with the main thrusters
 * firing and then coasting, keys, a save, a load into a second rover, and
 * an EVA of the loaded crew member; both rovers are ended (ovcExit: each
 * one's heap block freed) and the module unloaded. Exit code 0 when every check passed; each failure is
 * printed. Without a C++ standard library for this target, it is C over the
 * system's C runtime. */

#include <stddef.h>
#include <stdint.h>

/* ---------------------------------------------------------------- the C runtime and the system */

typedef struct _iobuf FILE;
/* run calls this on a rover's start address to learn whether the module's object is a block of the
   C runtime's heap and how large it is. */
size_t _msize(void *p);
/* One entry of the C runtime's walk of its own heap. */
typedef struct {
    int *_pentry; /* the block, as malloc gave it out */
    size_t _size;
    /* heapBlockInUse compares this with HEAP_USED_ENTRY; a block with another value here is on the
       heap's list but free. */
    int _useflag;
} HeapInfo;
/* HEAP_OK means the walk has delivered an entry and can go on, HEAP_END that it passed the last
   one. heapBlockInUse turns a walk that stops with another status into -1. */
enum { HEAP_OK = -2, HEAP_END = -5, HEAP_USED_ENTRY = 1 };
/* The entry is both cursor and result: a null _pentry starts the walk at the first block, and each
   call moves the same struct on to the next, so the caller must not clear it between calls. */
int _heapwalk(HeapInfo *entry);
void *memset(void *d, int c, size_t n);
void *memcpy(void *d, const void *s, size_t n);
size_t strlen(const char *s);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
char *strstr(const char *s, const char *t);
int printf(const char *format, ...);
/* The system runtime's function writes no terminator when the text fills the given size, and
   returns a negative number when the text is cut. The callers here therefore pass one byte less
   than they have and make sure that a zero stands at the end. */
int _snprintf(char *b, size_t n, const char *format, ...);
FILE *fopen(const char *path, const char *mode);
int fclose(FILE *f);
size_t fread(void *b, size_t size, size_t n, FILE *f);
size_t fwrite(const void *b, size_t size, size_t n, FILE *f);
int fflush(FILE *f);
void exit(int code);
/* Filled with zero by mainCRTStartup, which leaves the runtime's default handling of a failed
   malloc in place. */
typedef struct { int newmode; } StartupInfo;
int __getmainargs(int *argc, char ***argv, char ***env, int wildcards, StartupInfo *info);

#define WINAPI __stdcall
typedef void *HMODULE;
/* A placeholder type: run casts each address to InitFn, ExitFn or VersionFn before calling it,
   because the real signatures and calling conventions differ from this one. */
typedef int (WINAPI *FARPROC)(void);
HMODULE WINAPI LoadLibraryA(const char *name);
int WINAPI FreeLibrary(HMODULE module);
FARPROC WINAPI GetProcAddress(HMODULE module, const char *name);
int WINAPI CreateDirectoryA(const char *path, void *security);
int WINAPI SetCurrentDirectoryA(const char *path);
HMODULE WINAPI GetModuleHandleA(const char *name);
int WINAPI DeleteFileA(const char *path);

int _fltused = 0; /* referenced by code that uses floating point */

/* ---------------------------------------------------------------- the host's names */

#ifdef _M_IX86
#define MEMBER __thiscall /* member functions: this in ecx, callee pops */
/* One definition serves both targets: the preprocessor drops the name of the other one, so each
   HOST_FUNCTION carries both manglings and a changed parameter has to be changed in both. */
#define HOST_NAME(x86, x64) x86
#else
#define MEMBER
#define HOST_NAME(x86, x64) x64
#endif
/* A host function exported under its mangled name (32-bit, 64-bit). */
#define HOST_FUNCTION(ret, fn, params, x86, x64) \
    __declspec(dllexport) ret fn params __asm__(HOST_NAME(x86, x64)); \
    ret fn params

/* ---------------------------------------------------------------- the host's value types */

typedef struct { double x, y, z; } Vector3;
/* Nine doubles in a row; vGetRotationMatrix puts ones at 0, 4 and 8, the diagonal, for the
   identity. */
typedef struct { double m[9]; } Matrix3;
/* Shared by address with the module: vGetStatus clears sizeof this struct in the caller's memory
   and oCreateVessel reads rpos from the caller's. Size, field order and padding must therefore
   agree with the module's own declaration on both targets. */
typedef struct {
    Vector3 rpos, rvel, vrot, arot;
    double fuel, eng_main, eng_hovr;
    void *rbody, *base;
    int port, status;
    Vector3 vdata[10];
    double fdata[10];
    unsigned long flag[10];
} VesselStatus;

enum { FRAME_LOCAL = 1 };
/* These values arrive from the module as the type argument of vCreateThrusterGroup. MAIN decides
   which thrusters step fires; the others serve the checks on the groups. */
enum { THGROUP_MAIN = 0, THGROUP_RETRO = 1, THGROUP_ATT_YAWLEFT = 5, THGROUP_ATT_YAWRIGHT = 6 };
/* The codes that key passes to slot 20. run expects S, G and E to be taken (result 1) and Q to be
   left to the host (result 0). */
enum { KEY_ESCAPE = 0x01, KEY_E = 0x12, KEY_S = 0x1F, KEY_G = 0x22, KEY_Q = 0x10 };

/* ---------------------------------------------------------------- the host's records */

struct Record;
/* The VESSEL part of a vessel object, as the host's class lays it out. */
typedef struct {
    /* The link from the interface back to the host's record. The VESSEL functions that need the
       record follow it through rec without a test, so it must be set before the module makes such
       a call. */
    struct Record *vessel;
    short flightmodel;
    short version; /* 0 VESSEL, 1 VESSEL2 */
} VesselPart;

/* The address of an entry is the handle the module holds. step writes level, vGetThrusterLevel
   reads it back, and inMainGroup is set when the thruster is put in the main group. */
typedef struct { Vector3 pos, dir; double maxThrust, level; int inMainGroup; } Thruster;
typedef struct { int type, count; } ThrusterGroup;
typedef struct { double maxMass; } Propellant;
/* A deleted attachment keeps its place in the array. Moving the later entries down would make the
   handles already given out point at the wrong attachment. */
typedef struct { int toParent, deleted; Vector3 pos, dir, rot; char id[16]; } Attachment;
typedef struct { Vector3 pos; } Dock;
/* sets counts the calls of vSetAnimation, so that a check can tell an animation the module moved
   from one that still has its initial state. */
typedef struct { double state; int sets; } Animation;
typedef struct { char name[64]; } Mesh;

/* Sizes of the arrays in a Record. A creating function that finds its array full returns null, or
   (unsigned)-1 where it gives out an index, and changes nothing. */
enum { kMaxThrusters = 8, kMaxGroups = 8, kMaxAttachments = 8, kMaxAnimations = 16, kMaxMeshes = 16 };

/* The host's whole knowledge of one vessel. The address of a Record is the vessel handle, and
   docks, thrusters, tanks and attachments are handed out as addresses inside it, so a record must
   stay where it is while the module runs. */
typedef struct Record {
    VesselPart plain;   /* the VESSEL handed out for a vessel without a module */
    /* run stores this after ovcInit has returned; until then oGetVesselInterface gives the plain
       part for the vessel. */
    VesselPart *module; /* the module's vessel (ovcInit), or null */
    char name[64];
    char className[32];
    /* Cleared by oDeleteVessel. The record itself is kept, and liveRecord passes over it when
       vessels are counted or looked up by index. */
    int live;
    double size, emptyMass;        /* m, kg */
    Vector3 pos;                   /* m, the planet's frame (no rotation) */
    double speed;                  /* m/s along the rover's z */
    Vector3 touchdown[3];
    int transponder, ids;
    unsigned long idsChannel;
    Thruster thrusters[kMaxThrusters];
    int thrusterCount;
    ThrusterGroup groups[kMaxGroups];
    int groupCount;
    Propellant propellants[2];
    int propellantCount;
    Attachment attachments[kMaxAttachments];
    int attachmentCount;
    Dock docks[2];
    int dockCount;
    Animation animations[kMaxAnimations];
    /* animationComponents is one total over all animations of the vessel, not a number per
       animation. */
    int animationCount, animationComponents;
    Mesh *meshes[kMaxMeshes];
    unsigned short meshVisibility[kMaxMeshes];
    int meshCount;
    /* vAddForce adds to it and step clears it once it has been applied, so a force acts in one
       step and has to be given again for the next. */
    double forceZ;                 /* N, the sum of the forces along z of the last step */
    /* brakingForces counts the forces that point backwards (z below 0) while the vessel rolls
       forwards; run uses it to see that the rover brakes. */
    int forceCalls, brakingForces;
    int defaultStateSaves;
    /* Holds the last line given to vParseScenarioLineEx, cut to 63 characters; parsedLines counts
       them. */
    char parsedLine[64];
    int parsedLines;
} Record;

enum { kMaxRecords = 8 };
/* Filled from the front by newRecord and not reused: recordCount does not go down, so the limit
   covers the vessels made in the whole run, deleted ones included. */
static Record records[kMaxRecords];
static int recordCount;
static Record *focus;
static double simStep = 0.02; /* s */
/* The module writes here through the pointer from oDebugString, and run compares the text after
   the key and EVA steps. */
static char debugLine[256];
static void *initLibModule;
static int initLibCalls;
static char date2IntText[32];
/* Shared by the vessels: a Record holds pointers into this table, and a mesh asked for twice by
   the same name is one entry. */
static Mesh meshes[32];
static int meshCount;
static int vessel2Constructions;
static void *vessel2This;
static int baseCalls[28];
/* Set by slot just before each call through a table and left standing afterwards; baseCalled
   compares it with its own number. */
static int callingSlot = -1;  /* the slot the host is calling through */
static int wrongSlotCalls;
static char wrongSlotCall[96];
static Record *deletedRecord;
/* The result of the latest oCreateVessel, null when the record table was full. run looks here for
   the crew vessel that the EVA makes. */
static Record *createdRecord;
/* A fixed start value, so that each run of the program hands the module the same sequence from
   oRand. */
static unsigned randState = 12345;
static int planet; /* its address is the reference body's handle */

/* Decides the exit code in main, so a check that fails anywhere makes the program fail even when
   the run goes on to its end. */
static int failures;
/* A failed check is counted and printed, and execution continues; where later code depends on the
   result, run tests it again and returns. The message arguments are evaluated only on failure. The
   condition's text goes through %s, so a percent sign in it does no harm, and do/while makes the
   macro one statement. */
#define CHECK(cond, ...)                                    \
    do {                                                    \
        if (!(cond)) {                                      \
            ++failures;                                     \
            printf("FAIL line %d: %s: ", __LINE__, #cond); \
            printf(__VA_ARGS__);                            \
            printf("\n");                                   \
        }                                                   \
    } while (0)

/* Copies as much as fits and terminates it; a null source gives an empty text. With size 4 and
   "abcdef", n stops at 3, since 3 + 1 is not below 4, and the result is "abc". */
static void copyText(char *to, size_t size, const char *from) {
    size_t n = 0;
    /* With no room there is no place for the terminator either, so nothing is written. */
    if (size == 0) return;
    while (from != NULL && from[n] != '\0' && n + 1 < size) {
        to[n] = from[n];
        ++n;
    }
    to[n] = '\0';
}

/* Takes the next free record, or gives null when the table is full. The name and the class name
   are copied, so the caller's texts may go away after the call. */
static Record *newRecord(const char *name, const char *className, Vector3 pos) {
    Record *r;
    if (recordCount >= kMaxRecords) return NULL;
    r = &records[recordCount++];
    /* Zero is the starting state the other functions build on: no module, counts of 0, thruster
       levels of 0, attachments not deleted, mesh visibility 0. */
    memset(r, 0, sizeof *r);
    /* The plain part points back at its own record, so that rec works for a vessel without a
       module just as for one whose part vessel2Construct has filled in. */
    r->plain.vessel = r;
    r->plain.flightmodel = 1;
    r->plain.version = 0;
    copyText(r->name, sizeof r->name, name);
    copyText(r->className, sizeof r->className, className);
    r->pos = pos;
    r->live = 1;
    return r;
}

/* Leads from either kind of part, the record's own or the one inside the module's object, to the
   same Record. That is why a VESSEL function need not know which of the two it was called on. */
static Record *rec(const VesselPart *self) { return self->vessel; }

/* ---------------------------------------------------------------- VESSEL */

HOST_FUNCTION(void MEMBER, vSetSize, (const VesselPart *self, double size), "?SetSize@VESSEL@@QBEXN@Z",
              "?SetSize@VESSEL@@QEBAXN@Z") { rec(self)->size = size; }
/* The mass stored here is read back by oGetEmptyMass, gives the weight in vGetWeightVector and
   divides the forces in step. */
HOST_FUNCTION(void MEMBER, vSetEmptyMass, (const VesselPart *self, double m), "?SetEmptyMass@VESSEL@@QBEXN@Z",
              "?SetEmptyMass@VESSEL@@QEBAXN@Z") { rec(self)->emptyMass = m; }
/* Setters with an empty body exist so that the module's imports resolve. Their parameter lists
   still matter: in the 32-bit build the called function removes the arguments from the stack, so a
   wrong list would leave the caller's stack displaced. */
HOST_FUNCTION(void MEMBER, vSetCW, (const VesselPart *self, double a, double b, double c, double d),
              "?SetCW@VESSEL@@QBEXNNNN@Z", "?SetCW@VESSEL@@QEBAXNNNN@Z") {
    (void)self, (void)a, (void)b, (void)c, (void)d;
}
HOST_FUNCTION(void MEMBER, vSetWingAspect, (const VesselPart *self, double v), "?SetWingAspect@VESSEL@@QBEXN@Z",
              "?SetWingAspect@VESSEL@@QEBAXN@Z") { (void)self, (void)v; }
HOST_FUNCTION(void MEMBER, vSetWingEffectiveness, (const VesselPart *self, double v),
              "?SetWingEffectiveness@VESSEL@@QBEXN@Z", "?SetWingEffectiveness@VESSEL@@QEBAXN@Z") {
    (void)self, (void)v;
}
HOST_FUNCTION(void MEMBER, vSetCrossSections, (const VesselPart *self, const Vector3 *v),
              "?SetCrossSections@VESSEL@@QBEXABTVECTOR3@@@Z", "?SetCrossSections@VESSEL@@QEBAXAEBTVECTOR3@@@Z") {
    (void)self, (void)v;
}
HOST_FUNCTION(void MEMBER, vSetRotDrag, (const VesselPart *self, const Vector3 *v),
              "?SetRotDrag@VESSEL@@QBEXABTVECTOR3@@@Z", "?SetRotDrag@VESSEL@@QEBAXAEBTVECTOR3@@@Z") {
    (void)self, (void)v;
}
HOST_FUNCTION(void MEMBER, vSetPitchMomentScale, (const VesselPart *self, double v),
              "?SetPitchMomentScale@VESSEL@@QBEXN@Z", "?SetPitchMomentScale@VESSEL@@QEBAXN@Z") {
    (void)self, (void)v;
}
HOST_FUNCTION(void MEMBER, vSetYawMomentScale, (const VesselPart *self, double v),
              "?SetYawMomentScale@VESSEL@@QBEXN@Z", "?SetYawMomentScale@VESSEL@@QEBAXN@Z") {
    (void)self, (void)v;
}
HOST_FUNCTION(void MEMBER, vSetPMI, (const VesselPart *self, const Vector3 *v), "?SetPMI@VESSEL@@QBEXABTVECTOR3@@@Z",
              "?SetPMI@VESSEL@@QEBAXAEBTVECTOR3@@@Z") { (void)self, (void)v; }
HOST_FUNCTION(void MEMBER, vSetTrimScale, (const VesselPart *self, double v), "?SetTrimScale@VESSEL@@QBEXN@Z",
              "?SetTrimScale@VESSEL@@QEBAXN@Z") { (void)self, (void)v; }
HOST_FUNCTION(void MEMBER, vSetCameraOffset, (const VesselPart *self, const Vector3 *v),
              "?SetCameraOffset@VESSEL@@QBEXABTVECTOR3@@@Z", "?SetCameraOffset@VESSEL@@QEBAXAEBTVECTOR3@@@Z") {
    (void)self, (void)v;
}
/* In the mangled name a digit stands for a parameter type given earlier: the "00" after the first
   vector reference says that the second and third parameters have the same type. */
HOST_FUNCTION(void MEMBER, vSetTouchdownPoints,
              (const VesselPart *self, const Vector3 *a, const Vector3 *b, const Vector3 *c),
              "?SetTouchdownPoints@VESSEL@@QBEXABTVECTOR3@@00@Z", "?SetTouchdownPoints@VESSEL@@QEBAXAEBTVECTOR3@@00@Z") {
    /* The vectors are copied, so the caller's may be temporaries that end with the call. */
    rec(self)->touchdown[0] = *a;
    rec(self)->touchdown[1] = *b;
    rec(self)->touchdown[2] = *c;
}
HOST_FUNCTION(void MEMBER, vEnableTransponder, (const VesselPart *self, _Bool on),
              "?EnableTransponder@VESSEL@@QBEX_N@Z", "?EnableTransponder@VESSEL@@QEBAX_N@Z") {
    rec(self)->transponder = on;
}
/* Counts as enabled only with a real dock handle, so the check on ids in run also shows that the
   module created its dock first and passed on the handle it got. */
HOST_FUNCTION(void MEMBER, vEnableIDS, (const VesselPart *self, void *dock, _Bool on), "?EnableIDS@VESSEL@@QBEXPAX_N@Z",
              "?EnableIDS@VESSEL@@QEBAXPEAX_N@Z") { rec(self)->ids = dock != NULL && on; }
HOST_FUNCTION(_Bool MEMBER, vSetIDSChannel, (const VesselPart *self, void *dock, unsigned long ch),
              "?SetIDSChannel@VESSEL@@QBE_NPAXK@Z", "?SetIDSChannel@VESSEL@@QEBA_NPEAXK@Z") {
    if (dock == NULL) return 0;
    rec(self)->idsChannel = ch;
    return 1;
}
/* Answers from the part, not the record: it is the flight model that the module handed to
   vessel2Construct. */
HOST_FUNCTION(int MEMBER, vGetFlightModel, (const VesselPart *self), "?GetFlightModel@VESSEL@@QBEHXZ",
              "?GetFlightModel@VESSEL@@QEBAHXZ") { return self->flightmodel; }

HOST_FUNCTION(void *MEMBER, vCreateDock, (const VesselPart *self, const Vector3 *pos, const Vector3 *dir, const Vector3 *rot),
              "?CreateDock@VESSEL@@QBEPAXABTVECTOR3@@00@Z", "?CreateDock@VESSEL@@QEBAPEAXAEBTVECTOR3@@00@Z") {
    Record *r = rec(self);
    (void)dir, (void)rot;
    if (r->dockCount >= 2) return NULL;
    r->docks[r->dockCount].pos = *pos;
    /* The handle is the entry at the old count; the increment takes effect after the address is
       formed. The other creating functions return their entries in the same way. */
    return &r->docks[r->dockCount++];
}
/* In the mangled name, type 0 is _N (bool), 1 the vector reference and 2 the text pointer,
   numbered in order of first use. So "_N, vector, 1, 1, PBD, 0" reads as bool, three vectors, a
   text and a bool, which is the parameter list below. */
HOST_FUNCTION(void *MEMBER, vCreateAttachment,
              (const VesselPart *self, _Bool toParent, const Vector3 *pos, const Vector3 *dir, const Vector3 *rot,
               const char *id, _Bool loose),
              "?CreateAttachment@VESSEL@@QBEPAX_NABTVECTOR3@@11PBD0@Z",
              "?CreateAttachment@VESSEL@@QEBAPEAX_NAEBTVECTOR3@@11PEBD0@Z") {
    Record *r = rec(self);
    Attachment *a;
    (void)loose;
    /* Deleted attachments still count towards the limit, because their entries are not reused. */
    if (r->attachmentCount >= kMaxAttachments) return NULL;
    a = &r->attachments[r->attachmentCount++];
    a->toParent = toParent;
    a->pos = *pos;
    a->dir = *dir;
    a->rot = *rot;
    copyText(a->id, sizeof a->id, id);
    return a;
}
/* The comparison is made unsigned against the number of docks, so an index past the end gives null
   rather than an address outside the array. */
HOST_FUNCTION(void *MEMBER, vGetDockHandle, (const VesselPart *self, unsigned n), "?GetDockHandle@VESSEL@@QBEPAXI@Z",
              "?GetDockHandle@VESSEL@@QEBAPEAXI@Z") {
    return n < (unsigned)rec(self)->dockCount ? &rec(self)->docks[n] : NULL;
}
HOST_FUNCTION(void *MEMBER, vGetDockStatus, (const VesselPart *self, void *dock), "?GetDockStatus@VESSEL@@QBEPAXPAX@Z",
              "?GetDockStatus@VESSEL@@QEBAPEAXPEAX@Z") {
    (void)self, (void)dock;
    return NULL; /* nothing docks here */
}
HOST_FUNCTION(unsigned MEMBER, vDockCount, (const VesselPart *self), "?DockCount@VESSEL@@QBEIXZ",
              "?DockCount@VESSEL@@QEBAIXZ") { return (unsigned)rec(self)->dockCount; }

/* Finds the n-th attachment of one direction, skipping deleted ones and those of the other
   direction. After the rover's set-up entry 0 points to a parent and entry 1 to a child, so
   toParent 0 with n 0 skips entry 0 and returns entry 1. A deletion moves the later indices down
   by one. */
static Attachment *nthAttachment(Record *r, int toParent, unsigned long n) {
    int i;
    for (i = 0; i < r->attachmentCount; ++i) {
        Attachment *a = &r->attachments[i];
        if (a->deleted || a->toParent != toParent) continue;
        /* Tests n before lowering it: n matching entries are passed over and the next one is
           returned. */
        if (n-- == 0) return a;
    }
    return NULL;
}
HOST_FUNCTION(unsigned long MEMBER, vAttachmentCount, (const VesselPart *self, _Bool toParent),
              "?AttachmentCount@VESSEL@@QBEK_N@Z", "?AttachmentCount@VESSEL@@QEBAK_N@Z") {
    /* Counts by asking for the next index until none is found, so the count and
       vGetAttachmentHandle cannot disagree about which attachments exist. */
    unsigned long n = 0;
    while (nthAttachment(rec(self), toParent, n) != NULL) ++n;
    return n;
}
HOST_FUNCTION(void *MEMBER, vGetAttachmentHandle, (const VesselPart *self, _Bool toParent, unsigned long i),
              "?GetAttachmentHandle@VESSEL@@QBEPAX_NK@Z", "?GetAttachmentHandle@VESSEL@@QEBAPEAX_NK@Z") {
    return nthAttachment(rec(self), toParent, i);
}
HOST_FUNCTION(const char *MEMBER, vGetAttachmentId, (const VesselPart *self, void *a),
              "?GetAttachmentId@VESSEL@@QBEPBDPAX@Z", "?GetAttachmentId@VESSEL@@QEBAPEBDPEAX@Z") {
    (void)self;
    return a != NULL ? ((Attachment *)a)->id : NULL;
}
/* Takes a handle that vCreateAttachment or vGetAttachmentHandle gave out; unlike vGetAttachmentId,
   it does not accept null. */
HOST_FUNCTION(void MEMBER, vGetAttachmentParams, (const VesselPart *self, void *a, Vector3 *pos, Vector3 *dir, Vector3 *rot),
              "?GetAttachmentParams@VESSEL@@QBEXPAXAATVECTOR3@@11@Z",
              "?GetAttachmentParams@VESSEL@@QEBAXPEAXAEATVECTOR3@@11@Z") {
    const Attachment *at = a;
    (void)self;
    *pos = at->pos;
    *dir = at->dir;
    *rot = at->rot;
}
HOST_FUNCTION(void MEMBER, vSetAttachmentParams,
              (const VesselPart *self, void *a, const Vector3 *pos, const Vector3 *dir, const Vector3 *rot),
              "?SetAttachmentParams@VESSEL@@QBEXPAXABTVECTOR3@@11@Z",
              "?SetAttachmentParams@VESSEL@@QEBAXPEAXAEBTVECTOR3@@11@Z") {
    Attachment *at = a;
    (void)self;
    at->pos = *pos;
    at->dir = *dir;
    at->rot = *rot;
}
/* Marks the entry and leaves its data in place. The other handles stay valid, and nthAttachment no
   longer finds this one. */
HOST_FUNCTION(_Bool MEMBER, vDelAttachment, (const VesselPart *self, void *a), "?DelAttachment@VESSEL@@QBE_NPAX@Z",
              "?DelAttachment@VESSEL@@QEBA_NPEAX@Z") {
    (void)self;
    if (a == NULL) return 0;
    ((Attachment *)a)->deleted = 1;
    return 1;
}

/* Keeps the tank's capacity for the check in run. Fuel is not used up here: step computes thrust
   without looking at a tank. */
HOST_FUNCTION(void *MEMBER, vCreatePropellantResource, (const VesselPart *self, double maxMass, double mass, double eff),
              "?CreatePropellantResource@VESSEL@@QBEPAXNNN@Z", "?CreatePropellantResource@VESSEL@@QEBAPEAXNNN@Z") {
    Record *r = rec(self);
    (void)mass, (void)eff;
    if (r->propellantCount >= 2) return NULL;
    r->propellants[r->propellantCount].maxMass = maxMass;
    return &r->propellants[r->propellantCount++];
}
/* Position, direction and maximum thrust are kept; the tank and the specific impulses have no
   effect. The level starts at 0 from newRecord's clearing. */
HOST_FUNCTION(void *MEMBER, vCreateThruster,
              (const VesselPart *self, const Vector3 *pos, const Vector3 *dir, double maxThrust, void *tank, double isp,
               double ispRef, double pRef),
              "?CreateThruster@VESSEL@@QBEPAXABTVECTOR3@@0NPAXNNN@Z",
              "?CreateThruster@VESSEL@@QEBAPEAXAEBTVECTOR3@@0NPEAXNNN@Z") {
    Record *r = rec(self);
    Thruster *t;
    (void)tank, (void)isp, (void)ispRef, (void)pRef;
    if (r->thrusterCount >= kMaxThrusters) return NULL;
    t = &r->thrusters[r->thrusterCount++];
    t->pos = *pos;
    t->dir = *dir;
    t->maxThrust = maxThrust;
    return t;
}
/* th is an array of n thruster handles. The group's type and size are recorded, and for the main
   group the thrusters are also marked, which is what makes step fire them. */
HOST_FUNCTION(void *MEMBER, vCreateThrusterGroup, (const VesselPart *self, void **th, int n, int type),
              "?CreateThrusterGroup@VESSEL@@QBEPAXPAPAXHW4THGROUP_TYPE@@@Z",
              "?CreateThrusterGroup@VESSEL@@QEBAPEAXPEAPEAXHW4THGROUP_TYPE@@@Z") {
    Record *r = rec(self);
    int i;
    /* Tested before the loop, so that a refused group leaves no thruster marked. */
    if (r->groupCount >= kMaxGroups) return NULL;
    r->groups[r->groupCount].type = type;
    r->groups[r->groupCount].count = n;
    for (i = 0; i < n; ++i)
        if (type == THGROUP_MAIN) ((Thruster *)th[i])->inMainGroup = 1;
    return &r->groups[r->groupCount++];
}
HOST_FUNCTION(double MEMBER, vGetManualControlLevel, (const VesselPart *self, int thgt, unsigned long mode, unsigned long device),
              "?GetManualControlLevel@VESSEL@@QBENW4THGROUP_TYPE@@KK@Z",
              "?GetManualControlLevel@VESSEL@@QEBANW4THGROUP_TYPE@@KK@Z") {
    (void)self, (void)thgt, (void)mode, (void)device;
    return 0.0; /* no keyboard here */
}
/* step sets the levels between its two callbacks: in the pre-step callback the module reads the
   level of the step before, in the post-step callback that of the current one. */
HOST_FUNCTION(double MEMBER, vGetThrusterLevel, (const VesselPart *self, void *th), "?GetThrusterLevel@VESSEL@@QBENPAX@Z",
              "?GetThrusterLevel@VESSEL@@QEBANPEAX@Z") {
    (void)self;
    return th != NULL ? ((Thruster *)th)->level : 0.0;
}

/* Returns the index that vSetMeshVisibilityMode expects. The (unsigned)-1 given when the table is
   full is above any meshCount, so that function ignores it. */
HOST_FUNCTION(unsigned MEMBER, vAddMesh, (const VesselPart *self, void *mesh, const Vector3 *ofs),
              "?AddMesh@VESSEL@@QBEIPAXPBTVECTOR3@@@Z", "?AddMesh@VESSEL@@QEBAIPEAXPEBTVECTOR3@@@Z") {
    Record *r = rec(self);
    (void)ofs;
    if (r->meshCount >= kMaxMeshes) return (unsigned)-1;
    r->meshes[r->meshCount] = mesh;
    return (unsigned)r->meshCount++;
}
HOST_FUNCTION(void MEMBER, vSetMeshVisibilityMode, (const VesselPart *self, unsigned idx, unsigned short mode),
              "?SetMeshVisibilityMode@VESSEL@@QBEXIG@Z", "?SetMeshVisibilityMode@VESSEL@@QEBAXIG@Z") {
    if (idx < (unsigned)rec(self)->meshCount) rec(self)->meshVisibility[idx] = mode;
}
/* Sets the initial state without raising sets. Indices run upwards from 0 in order of creation,
   and run relies on that order to tell the tilt from the wheels. */
HOST_FUNCTION(unsigned MEMBER, vCreateAnimation, (const VesselPart *self, double initial),
              "?CreateAnimation@VESSEL@@QBEIN@Z", "?CreateAnimation@VESSEL@@QEBAIN@Z") {
    Record *r = rec(self);
    if (r->animationCount >= kMaxAnimations) return (unsigned)-1;
    r->animations[r->animationCount].state = initial;
    return (unsigned)r->animationCount++;
}
HOST_FUNCTION(void *MEMBER, vAddAnimationComponent,
              (const VesselPart *self, unsigned anim, double s0, double s1, void *transform, void *parent),
              "?AddAnimationComponent@VESSEL@@QBEPAXINNPAVMGROUP_TRANSFORM@@PAX@Z",
              "?AddAnimationComponent@VESSEL@@QEBAPEAXINNPEAVMGROUP_TRANSFORM@@PEAX@Z") {
    Record *r = rec(self);
    (void)s0, (void)s1, (void)parent;
    /* A component needs an animation that already exists and a transform. A refused one is not
       counted. */
    if (anim >= (unsigned)r->animationCount || transform == NULL) return NULL;
    ++r->animationComponents;
    /* The components of one animation share a handle, the address of that animation, as nothing
       here needs to tell them apart. */
    return &r->animations[anim];
}
/* An unknown index, such as the (unsigned)-1 of a failed vCreateAnimation, is refused with 0 and
   changes nothing. */
HOST_FUNCTION(_Bool MEMBER, vSetAnimation, (const VesselPart *self, unsigned anim, double state),
              "?SetAnimation@VESSEL@@QBE_NIN@Z", "?SetAnimation@VESSEL@@QEBA_NIN@Z") {
    Record *r = rec(self);
    if (anim >= (unsigned)r->animationCount) return 0;
    r->animations[anim].state = state;
    ++r->animations[anim].sets;
    return 1;
}

/* Scenario files: a save is a text buffer, a load a list of lines. */
typedef struct { char text[2048]; size_t used; } SaveFile;
/* next is the reading position. oReadScenario_nextline moves it on through whoever reads, so the
   module's reading continues where the last read stopped. */
typedef struct { char lines[8][128]; int count, next; } LoadFile;

/* Adds one line "  item value" to the save: "STATUS" and "Landed Moon" give "  STATUS Landed Moon"
   and a line end. run strips the two leading spaces again before loading. */
static void appendSave(SaveFile *f, const char *a, const char *b) {
    int n = _snprintf(f->text + f->used, sizeof f->text - f->used - 1, "  %s %s\n", a, b);
    /* When the line does not fit, _snprintf gives a negative number, used stays as it was, and the
       zero written next cuts the partial line off again. */
    if (n > 0) f->used += (size_t)n;
    f->text[f->used] = '\0';
}
HOST_FUNCTION(void MEMBER, vSaveDefaultState, (const VesselPart *self, void *scn), "?SaveDefaultState@VESSEL@@QBEXPAX@Z",
              "?SaveDefaultState@VESSEL@@QEBAXPEAX@Z") {
    /* run expects exactly one call for a save, which shows that the module's own save callback
       also has the host write its default state. */
    ++rec(self)->defaultStateSaves;
    appendSave(scn, "STATUS", "Landed Moon");
}
HOST_FUNCTION(void MEMBER, vParseScenarioLineEx, (const VesselPart *self, char *line, void *status),
              "?ParseScenarioLineEx@VESSEL@@QBEXPADPAX@Z", "?ParseScenarioLineEx@VESSEL@@QEBAXPEADPEAX@Z") {
    (void)status;
    /* The copy is needed because the line lies in the buffer of the load file, which the module
       can write to. */
    copyText(rec(self)->parsedLine, sizeof rec(self)->parsedLine, line);
    ++rec(self)->parsedLines;
}

HOST_FUNCTION(_Bool MEMBER, vGroundContact, (const VesselPart *self), "?GroundContact@VESSEL@@QBE_NXZ",
              "?GroundContact@VESSEL@@QEBA_NXZ") { (void)self; return 1; }
HOST_FUNCTION(double MEMBER, vGetAirspeed, (const VesselPart *self), "?GetAirspeed@VESSEL@@QBENXZ",
              "?GetAirspeed@VESSEL@@QEBANXZ") {
    /* The size of the speed, without its sign; a vessel rolling backwards gives the same value as
       one rolling forwards. vGetAirspeedVector keeps the sign in z. */
    double v = rec(self)->speed;
    return v < 0 ? -v : v;
}
HOST_FUNCTION(_Bool MEMBER, vGetAirspeedVector, (const VesselPart *self, int frame, Vector3 *v),
              "?GetAirspeedVector@VESSEL@@QBE_NW4REFFRAME@@AATVECTOR3@@@Z",
              "?GetAirspeedVector@VESSEL@@QEBA_NW4REFFRAME@@AEATVECTOR3@@@Z") {
    v->x = 0, v->y = 0, v->z = rec(self)->speed; /* no rotation: every frame agrees */
    (void)frame;
    return 1;
}
HOST_FUNCTION(_Bool MEMBER, vGetWeightVector, (const VesselPart *self, Vector3 *g),
              "?GetWeightVector@VESSEL@@QBE_NAATVECTOR3@@@Z", "?GetWeightVector@VESSEL@@QEBA_NAEATVECTOR3@@@Z") {
    g->x = 0, g->z = 0;
    /* Uses the current mass, so the weight follows the crew: 174 kg gives -281.88 N, and 100 kg
       gives -162 N. */
    g->y = -rec(self)->emptyMass * 1.62; /* N: level on the Moon */
    return 1;
}
HOST_FUNCTION(double MEMBER, vGetControlSurfaceLevel, (const VesselPart *self, int type),
              "?GetControlSurfaceLevel@VESSEL@@QBENW4AIRCTRL_TYPE@@@Z",
              "?GetControlSurfaceLevel@VESSEL@@QEBANW4AIRCTRL_TYPE@@@Z") {
    (void)self, (void)type;
    return 0.0;
}
HOST_FUNCTION(void MEMBER, vAddForce, (const VesselPart *self, const Vector3 *f, const Vector3 *r),
              "?AddForce@VESSEL@@QBEXABTVECTOR3@@0@Z", "?AddForce@VESSEL@@QEBAXAEBTVECTOR3@@0@Z") {
    /* The point where the force acts and its x and y parts are dropped, as the vessels here move
       along z without turning. */
    Record *rc = rec(self);
    (void)r;
    rc->forceZ += f->z;
    ++rc->forceCalls;
    /* The speed compared is that of the last completed step, since step updates it after the
       pre-step callback. */
    if (rc->speed > 0 && f->z < 0) ++rc->brakingForces;
}

/* The same address that ovcInit received, so the module can compare it with handles from
   oGetFocusObject or oGetVesselByIndex. */
HOST_FUNCTION(void *MEMBER, vGetHandle, (const VesselPart *self), "?GetHandle@VESSEL@@QBEQAXXZ",
              "?GetHandle@VESSEL@@QEBAQEAXXZ") { return rec(self); }
HOST_FUNCTION(char *MEMBER, vGetName, (const VesselPart *self), "?GetName@VESSEL@@QBEPADXZ",
              "?GetName@VESSEL@@QEBAPEADXZ") { return rec(self)->name; }
HOST_FUNCTION(char *MEMBER, vGetClassNameA, (const VesselPart *self), "?GetClassNameA@VESSEL@@QBEPADXZ",
              "?GetClassNameA@VESSEL@@QEBAPEADXZ") { return rec(self)->className; }
HOST_FUNCTION(void MEMBER, vGetStatus, (const VesselPart *self, VesselStatus *s), "?GetStatus@VESSEL@@QBEXAAUVESSELSTATUS@@@Z",
              "?GetStatus@VESSEL@@QEBAXAEAUVESSELSTATUS@@@Z") {
    /* The fields not set below are given as zero; the velocities therefore read as zero even while
       the vessel is moving. */
    memset(s, 0, sizeof *s);
    s->rpos = rec(self)->pos;
    s->rbody = &planet;
    s->status = 1;
}
HOST_FUNCTION(void MEMBER, vGetRotationMatrix, (const VesselPart *self, Matrix3 *m),
              "?GetRotationMatrix@VESSEL@@QBEXAATMATRIX3@@@Z", "?GetRotationMatrix@VESSEL@@QEBAXAEATMATRIX3@@@Z") {
    (void)self;
    memset(m, 0, sizeof *m);
    /* The identity, in agreement with vGlobalRot, which copies its vector, and with vLocal2Rel and
       vGlobal2Local, which only shift. A rotation added to one of them would have to be added to
       all. */
    m->m[0] = m->m[4] = m->m[8] = 1.0;
}
HOST_FUNCTION(void MEMBER, vSetRotationMatrix, (const VesselPart *self, const Matrix3 *m),
              "?SetRotationMatrix@VESSEL@@QBEXABTMATRIX3@@@Z", "?SetRotationMatrix@VESSEL@@QEBAXAEBTMATRIX3@@@Z") {
    (void)self, (void)m;
}
HOST_FUNCTION(void MEMBER, vGetAngularVel, (const VesselPart *self, Vector3 *w), "?GetAngularVel@VESSEL@@QBEXAATVECTOR3@@@Z",
              "?GetAngularVel@VESSEL@@QEBAXAEATVECTOR3@@@Z") {
    (void)self;
    w->x = w->y = w->z = 0.0;
}
HOST_FUNCTION(void MEMBER, vGlobalRot, (const VesselPart *self, const Vector3 *local, Vector3 *global),
              "?GlobalRot@VESSEL@@QBEXABTVECTOR3@@AAT2@@Z", "?GlobalRot@VESSEL@@QEBAXAEBTVECTOR3@@AEAT2@@Z") {
    (void)self;
    *global = *local;
}
HOST_FUNCTION(void MEMBER, vLocal2Rel, (const VesselPart *self, const Vector3 *local, Vector3 *rel),
              "?Local2Rel@VESSEL@@QBEXABTVECTOR3@@AAT2@@Z", "?Local2Rel@VESSEL@@QEBAXAEBTVECTOR3@@AEAT2@@Z") {
    /* The reverse of vGlobal2Local: for a rover at x 1000 the local x 2 becomes 1002, and
       vGlobal2Local turns 1002 back into 2. */
    rel->x = rec(self)->pos.x + local->x;
    rel->y = rec(self)->pos.y + local->y;
    rel->z = rec(self)->pos.z + local->z;
}
HOST_FUNCTION(void MEMBER, vGlobal2Local, (const VesselPart *self, const Vector3 *global, Vector3 *local),
              "?Global2Local@VESSEL@@QBEXABTVECTOR3@@AAT2@@Z", "?Global2Local@VESSEL@@QEBAXAEBTVECTOR3@@AEAT2@@Z") {
    local->x = global->x - rec(self)->pos.x;
    local->y = global->y - rec(self)->pos.y;
    local->z = global->z - rec(self)->pos.z;
}

/* ---------------------------------------------------------------- VESSEL2 */

/* The host's base behaviour of each callback: counted, checked to be
 * reached through its own slot, and the documented default result. */
static void baseCalled(int i) {
    /* Reached from the b functions below. The count tells run which slots the module left to the
       host, and the comparison catches a table whose entries stand in another order than the
       host's. */
    ++baseCalls[i];
    if (callingSlot != i) {
        /* Counts the calls and keeps the text of the last one; run reports both at its end. The
           text's last byte stays zero, as the buffer is static and one byte less is given. */
        ++wrongSlotCalls;
        _snprintf(wrongSlotCall, sizeof wrongSlotCall - 1, "slot %d reached the base callback of slot %d",
                  callingSlot, i);
    }
}
#define BASE(i) baseCalled(i)
/* The number of a callback stands in three places that must agree: the function's name, the
   argument of BASE and the position in baseTable. If one of them were off, baseCalled would report
   a wrong slot for a correct module. */
HOST_FUNCTION(void MEMBER, b0, (void *o, void *cfg), "?clbkSetClassCaps@VESSEL2@@UAEXPAX@Z",
              "?clbkSetClassCaps@VESSEL2@@UEAAXPEAX@Z") { (void)o, (void)cfg; BASE(0); }
HOST_FUNCTION(void MEMBER, b1, (void *o, void *scn), "?clbkSaveState@VESSEL2@@UAEXPAX@Z",
              "?clbkSaveState@VESSEL2@@UEAAXPEAX@Z") { (void)o, (void)scn; BASE(1); }
HOST_FUNCTION(void MEMBER, b2, (void *o, void *scn, void *s), "?clbkLoadStateEx@VESSEL2@@UAEXPAX0@Z",
              "?clbkLoadStateEx@VESSEL2@@UEAAXPEAX0@Z") { (void)o, (void)scn, (void)s; BASE(2); }
HOST_FUNCTION(void MEMBER, b3, (void *o, const void *s), "?clbkSetStateEx@VESSEL2@@UAEXPBX@Z",
              "?clbkSetStateEx@VESSEL2@@UEAAXPEBX@Z") { (void)o, (void)s; BASE(3); }
HOST_FUNCTION(void MEMBER, b4, (void *o), "?clbkPostCreation@VESSEL2@@UAEXXZ", "?clbkPostCreation@VESSEL2@@UEAAXXZ") {
    (void)o;
    BASE(4);
}
HOST_FUNCTION(void MEMBER, b5, (void *o, _Bool f, void *n, void *p), "?clbkFocusChanged@VESSEL2@@UAEX_NPAX1@Z",
              "?clbkFocusChanged@VESSEL2@@UEAAX_NPEAX1@Z") { (void)o, (void)f, (void)n, (void)p; BASE(5); }
HOST_FUNCTION(void MEMBER, b6, (void *o, double t, double dt, double mjd), "?clbkPreStep@VESSEL2@@UAEXNNN@Z",
              "?clbkPreStep@VESSEL2@@UEAAXNNN@Z") { (void)o, (void)t, (void)dt, (void)mjd; BASE(6); }
HOST_FUNCTION(void MEMBER, b7, (void *o, double t, double dt, double mjd), "?clbkPostStep@VESSEL2@@UAEXNNN@Z",
              "?clbkPostStep@VESSEL2@@UEAAXNNN@Z") { (void)o, (void)t, (void)dt, (void)mjd; BASE(7); }
HOST_FUNCTION(_Bool MEMBER, b8, (void *o, double t, double et, const char *type, const char *e),
              "?clbkPlaybackEvent@VESSEL2@@UAE_NNNPBD0@Z", "?clbkPlaybackEvent@VESSEL2@@UEAA_NNNPEBD0@Z") {
    (void)o, (void)t, (void)et, (void)type, (void)e;
    BASE(8);
    return 0;
}
HOST_FUNCTION(void MEMBER, b9, (void *o, void *vis, int n), "?clbkVisualCreated@VESSEL2@@UAEXPAXH@Z",
              "?clbkVisualCreated@VESSEL2@@UEAAXPEAXH@Z") { (void)o, (void)vis, (void)n; BASE(9); }
HOST_FUNCTION(void MEMBER, b10, (void *o, void *vis, int n), "?clbkVisualDestroyed@VESSEL2@@UAEXPAXH@Z",
              "?clbkVisualDestroyed@VESSEL2@@UEAAXPEAXH@Z") { (void)o, (void)vis, (void)n; BASE(10); }
HOST_FUNCTION(void MEMBER, b11, (void *o, int mode, const void *hps, void *dc),
              "?clbkDrawHUD@VESSEL2@@UAEXHPBUHUDPAINTSPEC@@PAUHDC__@@@Z",
              "?clbkDrawHUD@VESSEL2@@UEAAXHPEBUHUDPAINTSPEC@@PEAUHDC__@@@Z") {
    (void)o, (void)mode, (void)hps, (void)dc;
    BASE(11);
}
HOST_FUNCTION(void MEMBER, b12, (void *o, int mode), "?clbkRCSMode@VESSEL2@@UAEXH@Z", "?clbkRCSMode@VESSEL2@@UEAAXH@Z") {
    (void)o, (void)mode;
    BASE(12);
}
HOST_FUNCTION(void MEMBER, b13, (void *o, unsigned long mode), "?clbkADCtrlMode@VESSEL2@@UAEXK@Z",
              "?clbkADCtrlMode@VESSEL2@@UEAAXK@Z") { (void)o, (void)mode; BASE(13); }
HOST_FUNCTION(void MEMBER, b14, (void *o, int mode), "?clbkHUDMode@VESSEL2@@UAEXH@Z", "?clbkHUDMode@VESSEL2@@UEAAXH@Z") {
    (void)o, (void)mode;
    BASE(14);
}
HOST_FUNCTION(void MEMBER, b15, (void *o, int mfd, int mode), "?clbkMFDMode@VESSEL2@@UAEXHH@Z",
              "?clbkMFDMode@VESSEL2@@UEAAXHH@Z") { (void)o, (void)mfd, (void)mode; BASE(15); }
HOST_FUNCTION(void MEMBER, b16, (void *o, int mode, _Bool active), "?clbkNavMode@VESSEL2@@UAEXH_N@Z",
              "?clbkNavMode@VESSEL2@@UEAAXH_N@Z") { (void)o, (void)mode, (void)active; BASE(16); }
HOST_FUNCTION(void MEMBER, b17, (void *o, int dock, void *mate), "?clbkDockEvent@VESSEL2@@UAEXHPAX@Z",
              "?clbkDockEvent@VESSEL2@@UEAAXHPEAX@Z") { (void)o, (void)dock, (void)mate; BASE(17); }
HOST_FUNCTION(void MEMBER, b18, (void *o, double t), "?clbkAnimate@VESSEL2@@UAEXN@Z", "?clbkAnimate@VESSEL2@@UEAAXN@Z") {
    (void)o, (void)t;
    BASE(18);
}
HOST_FUNCTION(int MEMBER, b19, (void *o, char *k), "?clbkConsumeDirectKey@VESSEL2@@UAEHPAD@Z",
              "?clbkConsumeDirectKey@VESSEL2@@UEAAHPEAD@Z") { (void)o, (void)k; BASE(19); return 0; }
/* The result 0 leaves the key to the host. In the 300 steps, run expects this function not to be
   reached at all, so the 0 for key Q there has to come from the module's own callback. */
HOST_FUNCTION(int MEMBER, b20, (void *o, unsigned long key, _Bool down, char *k),
              "?clbkConsumeBufferedKey@VESSEL2@@UAEHK_NPAD@Z", "?clbkConsumeBufferedKey@VESSEL2@@UEAAHK_NPEAD@Z") {
    (void)o, (void)key, (void)down, (void)k;
    BASE(20);
    return 0;
}
HOST_FUNCTION(_Bool MEMBER, b21, (void *o), "?clbkLoadGenericCockpit@VESSEL2@@UAE_NXZ",
              "?clbkLoadGenericCockpit@VESSEL2@@UEAA_NXZ") { (void)o; BASE(21); return 0; }
HOST_FUNCTION(_Bool MEMBER, b22, (void *o, int id), "?clbkLoadPanel@VESSEL2@@UAE_NH@Z",
              "?clbkLoadPanel@VESSEL2@@UEAA_NH@Z") { (void)o, (void)id; BASE(22); return 0; }
HOST_FUNCTION(_Bool MEMBER, b23, (void *o, int id, int e, int x, int y), "?clbkPanelMouseEvent@VESSEL2@@UAE_NHHHH@Z",
              "?clbkPanelMouseEvent@VESSEL2@@UEAA_NHHHH@Z") { (void)o, (void)id, (void)e, (void)x, (void)y; BASE(23); return 0; }
HOST_FUNCTION(_Bool MEMBER, b24, (void *o, int id, int e, void *s), "?clbkPanelRedrawEvent@VESSEL2@@UAE_NHHPAX@Z",
              "?clbkPanelRedrawEvent@VESSEL2@@UEAA_NHHPEAX@Z") { (void)o, (void)id, (void)e, (void)s; BASE(24); return 0; }
HOST_FUNCTION(_Bool MEMBER, b25, (void *o, int id), "?clbkLoadVC@VESSEL2@@UAE_NH@Z", "?clbkLoadVC@VESSEL2@@UEAA_NH@Z") {
    (void)o, (void)id;
    BASE(25);
    return 0;
}
HOST_FUNCTION(_Bool MEMBER, b26, (void *o, int id, int e, Vector3 *p), "?clbkVCMouseEvent@VESSEL2@@UAE_NHHAATVECTOR3@@@Z",
              "?clbkVCMouseEvent@VESSEL2@@UEAA_NHHAEATVECTOR3@@@Z") { (void)o, (void)id, (void)e, (void)p; BASE(26); return 0; }
HOST_FUNCTION(_Bool MEMBER, b27, (void *o, int id, int e, void *s), "?clbkVCRedrawEvent@VESSEL2@@UAE_NHHPAX@Z",
              "?clbkVCRedrawEvent@VESSEL2@@UEAA_NHHPEAX@Z") { (void)o, (void)id, (void)e, (void)s; BASE(27); return 0; }

/* The base class's own table, in the host's slot order. */
static void *const baseTable[28] = {
    (void *)b0,  (void *)b1,  (void *)b2,  (void *)b3,  (void *)b4,  (void *)b5,  (void *)b6,
    (void *)b7,  (void *)b8,  (void *)b9,  (void *)b10, (void *)b11, (void *)b12, (void *)b13,
    (void *)b14, (void *)b15, (void *)b16, (void *)b17, (void *)b18, (void *)b19, (void *)b20,
    (void *)b21, (void *)b22, (void *)b23, (void *)b24, (void *)b25, (void *)b26, (void *)b27,
};

/* A VESSEL2 object: the table pointer first (VESSEL has none), then VESSEL. */
typedef struct { void *const *table; VesselPart part; } Vessel2Object;

/* The module's object is built on this: ovcInit leads to it with memory from the module and the
   handle the host passed in. As is usual for constructors in this ABI, it returns the object's
   address. */
HOST_FUNCTION(void *MEMBER, vessel2Construct, (Vessel2Object *self, void *handle, int fmodel),
              "??0VESSEL2@@QAE@PAXH@Z", "??0VESSEL2@@QEAA@PEAXH@Z") {
    /* The count and the address are kept for run, which checks that one object was made and that
       it begins where the returned VESSEL part says it does. */
    ++vessel2Constructions;
    vessel2This = self;
    /* The derived constructor replaces this table with its own once this function has returned.
       run checks for that: an object that still had baseTable would have no overrides. */
    self->table = baseTable;
    /* Set here because the rest of the module's constructor already calls VESSEL functions, for
       example to create the seven animations, and these reach the record through this pointer. */
    self->part.vessel = handle;
    self->part.flightmodel = (short)fmodel;
    self->part.version = 1;
    return self;
}

/* ---------------------------------------------------------------- free functions */

HOST_FUNCTION(VesselPart *, oGetVesselInterface, (void *h), "?oapiGetVesselInterface@@YAPAVVESSEL@@PAX@Z",
              "?oapiGetVesselInterface@@YAPEAVVESSEL@@PEAX@Z") {
    Record *r = h;
    /* Three cases: no handle gives null, a vessel with a module gives the part inside the module's
       object, and another vessel, such as one made by oCreateVessel, gives the record's plain
       part. */
    return r == NULL ? NULL : r->module != NULL ? r->module : &r->plain;
}
/* Takes a handle that is not null; it is read directly as a Record. */
HOST_FUNCTION(double, oGetEmptyMass, (void *h), "?oapiGetEmptyMass@@YANPAX@Z", "?oapiGetEmptyMass@@YANPEAX@Z") {
    return ((Record *)h)->emptyMass;
}
HOST_FUNCTION(void, oSetEmptyMass, (void *h, double m), "?oapiSetEmptyMass@@YAXPAXN@Z", "?oapiSetEmptyMass@@YAXPEAXN@Z") {
    ((Record *)h)->emptyMass = m;
}
HOST_FUNCTION(void *, oCreateVessel, (const char *name, const char *className, const VesselStatus *s),
              "?oapiCreateVessel@@YAPAXPBD0ABUVESSELSTATUS@@@Z", "?oapiCreateVessel@@YAPEAXPEBD0AEBUVESSELSTATUS@@@Z") {
    /* Of the status the position alone is used. No class file is read and no module is started, so
       the new vessel has just its plain part. */
    createdRecord = newRecord(name, className, s->rpos);
    return createdRecord;
}
HOST_FUNCTION(_Bool, oDeleteVessel, (void *h, void *camera), "?oapiDeleteVessel@@YA_NPAX0@Z",
              "?oapiDeleteVessel@@YA_NPEAX0@Z") {
    (void)camera;
    if (h == NULL) return 0;
    ((Record *)h)->live = 0;
    /* The record is no longer live but its memory stays, so a handle the module still holds can be
       read. ovcExit is not called from here. */
    deletedRecord = h;
    return 1;
}
HOST_FUNCTION(void *, oSetFocusObject, (void *h), "?oapiSetFocusObject@@YAPAXPAX@Z", "?oapiSetFocusObject@@YAPEAXPEAX@Z") {
    /* Gives back the vessel that had the focus before, and does not call the focus callback of
       either vessel; run does that itself where it is wanted. */
    Record *old = focus;
    focus = h;
    return old;
}
HOST_FUNCTION(void *, oGetFocusObject, (void), "?oapiGetFocusObject@@YAPAXXZ", "?oapiGetFocusObject@@YAPEAXXZ") {
    return focus;
}
/* The index counts live records only. With records 0, 1 and 2 and record 1 deleted, index 1 gives
   record 2. An index that is too high or below zero gives null. */
static Record *liveRecord(int index) {
    int i;
    for (i = 0; i < recordCount; ++i)
        if (records[i].live && index-- == 0) return &records[i];
    return NULL;
}
HOST_FUNCTION(unsigned long, oGetVesselCount, (void), "?oapiGetVesselCount@@YAKXZ", "?oapiGetVesselCount@@YAKXZ") {
    /* Counts with the lookup that oGetVesselByIndex uses, so the indices from 0 to the count less
       one are exactly those that give a vessel. */
    unsigned long n = 0;
    while (liveRecord((int)n) != NULL) ++n;
    return n;
}
HOST_FUNCTION(void *, oGetVesselByIndex, (int i), "?oapiGetVesselByIndex@@YAPAXH@Z", "?oapiGetVesselByIndex@@YAPEAXH@Z") {
    return liveRecord(i);
}
HOST_FUNCTION(void, oGetObjectName, (void *h, char *name, int n), "?oapiGetObjectName@@YAXPAXPADH@Z",
              "?oapiGetObjectName@@YAXPEAXPEADH@Z") {
    if (n > 0) copyText(name, (size_t)n, ((Record *)h)->name);
}
HOST_FUNCTION(void, oGetGlobalPos, (void *h, Vector3 *pos), "?oapiGetGlobalPos@@YAXPAXPATVECTOR3@@@Z",
              "?oapiGetGlobalPos@@YAXPEAXPEATVECTOR3@@@Z") { *pos = ((Record *)h)->pos; }
/* The same value that step passes to the callbacks, so a module gets one step length whichever way
   it asks. */
HOST_FUNCTION(double, oGetSimStep, (void), "?oapiGetSimStep@@YANXZ", "?oapiGetSimStep@@YANXZ") { return simStep; }
HOST_FUNCTION(double, oRand, (void), "?oapiRand@@YANXZ", "?oapiRand@@YANXZ") {
    /* A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits. The
       upper 24 bits divided by 2 to the 24th give a value from 0 up to but not including 1. From
       12345 the next state is 3554416254, and the result about 0.8276. */
    randState = randState * 1103515245u + 12345u;
    return (double)(randState >> 8) / 16777216.0;
}
HOST_FUNCTION(void *, oLoadMeshGlobal, (const char *name), "?oapiLoadMeshGlobal@@YAQAXPBD@Z",
              "?oapiLoadMeshGlobal@@YAQEAXPEBD@Z") {
    /* No file is opened: the name alone makes a mesh. A name seen before returns the existing
       entry, so both rovers share their meshes, and run can check which file the module asked for. */
    int i;
    for (i = 0; i < meshCount; ++i)
        if (strcmp(meshes[i].name, name) == 0) return &meshes[i];
    if (meshCount >= 32) return NULL;
    copyText(meshes[meshCount].name, sizeof meshes[meshCount].name, name);
    return &meshes[meshCount++];
}
HOST_FUNCTION(void, oWriteScenario_string, (void *scn, char *item, char *value),
              "?oapiWriteScenario_string@@YAXPAXPAD1@Z", "?oapiWriteScenario_string@@YAXPEAXPEAD1@Z") {
    /* Goes into the same buffer as the host's default state, so the save holds the module's and
       the host's lines in the order in which they were written. */
    appendSave(scn, item, value);
}
HOST_FUNCTION(_Bool, oReadScenario_nextline, (void *scn, char **line), "?oapiReadScenario_nextline@@YA_NPAXAAPAD@Z",
              "?oapiReadScenario_nextline@@YA_NPEAXAEAPEAD@Z") {
    LoadFile *f = scn;
    /* At the end of the lines the result is 0 and the caller's pointer is left as it was. */
    if (f->next >= f->count) return 0;
    *line = f->lines[f->next++];
    return 1;
}
HOST_FUNCTION(char *, oDebugString, (void), "?oapiDebugString@@YAPADXZ", "?oapiDebugString@@YAPEADXZ") {
    /* The buffer itself, not a copy: what the module writes through the pointer is what run sees. */
    return debugLine;
}
HOST_FUNCTION(void, hInitLib, (void *module), "?InitLib@@YAXPAUHINSTANCE__@@@Z", "?InitLib@@YAXPEAUHINSTANCE__@@@Z") {
    /* Called from within LoadLibraryA, so run can compare this with the handle as soon as the load
       has returned. */
    initLibModule = module;
    ++initLibCalls;
}
/* "Mmm dd yyyy" as yymmdd. */
HOST_FUNCTION(int, hDate2Int, (char *date), "?Date2Int@@YAHPAD@Z", "?Date2Int@@YAHPEAD@Z") {
    /* The month names joined, three letters each: month i starts at 3 * i, so "Apr" at 9 is i = 3
       and month 4. */
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int month = 0, i;
    /* Copied before the length test, so that a text that is too short can still be shown by the
       check in run. */
    copyText(date2IntText, sizeof date2IntText, date);
    /* The year's last digit is read at index 10, so fewer than 11 characters cannot be used. */
    if (strlen(date) < 11) return 0;
    for (i = 0; i < 12; ++i)
        if (strncmp(months + 3 * i, date, 3) == 0) month = i + 1;
    /* For "Apr 25 2006", indices 9 and 10 give the year 06, so 60000; the month adds 400 and the
       day, from indices 4 and 5, adds 25: 60425. */
    return ((date[9] - '0') * 10 + (date[10] - '0')) * 10000 + month * 100 + (date[4] - '0') * 10 + (date[5] - '0');
}

/* ---------------------------------------------------------------- calling the module */

typedef void *(*InitFn)(void *, int);
/* The module's exports are plain C functions, called without MEMBER; the callbacks in the table
   use the member convention and the types below. */
typedef void (*ExitFn)(void *);
typedef int (*VersionFn)(void);

/* The VESSEL2 object around a VESSEL the module gave, and its table's slots. */
static Vessel2Object *object(VesselPart *v) { return (Vessel2Object *)((char *)v - offsetof(Vessel2Object, part)); }
/* Notes the number before it reads the table, so that baseCalled can check the call that follows.
   It must be used for each call: an address kept from earlier would be compared with the number of
   a later slot. */
static void *slot(VesselPart *v, int i) {
    callingSlot = i;
    return (void *)object(v)->table[i];
}

/* These types must match the callbacks exactly. In the 32-bit build the callee removes its own
   arguments, so a call with a wrong list would upset the stack of the caller. */
typedef void(MEMBER *VoidHandleFn)(void *, void *);
typedef void(MEMBER *LoadStateFn)(void *, void *, void *);
typedef void(MEMBER *VoidFn)(void *);
typedef void(MEMBER *FocusFn)(void *, _Bool, void *, void *);
typedef void(MEMBER *StepFn)(void *, double, double, double);
typedef void(MEMBER *VisualFn)(void *, void *, int);
typedef int(MEMBER *KeyFn)(void *, unsigned long, _Bool, char *);
typedef void(MEMBER *IntFn)(void *, int);
typedef void(MEMBER *UlongFn)(void *, unsigned long);
typedef void(MEMBER *IntIntFn)(void *, int, int);
typedef void(MEMBER *IntBoolFn)(void *, int, _Bool);
typedef void(MEMBER *IntHandleFn)(void *, int, void *);
typedef void(MEMBER *DoubleFn)(void *, double);
typedef void(MEMBER *ConstHandleFn)(void *, const void *);
typedef void(MEMBER *HudFn)(void *, int, const void *, void *);
typedef _Bool(MEMBER *PlaybackFn)(void *, double, double, const char *, const char *);
typedef int(MEMBER *DirectKeyFn)(void *, char *);
typedef _Bool(MEMBER *BoolFn)(void *);
typedef _Bool(MEMBER *BoolIntFn)(void *, int);
typedef _Bool(MEMBER *MouseFn)(void *, int, int, int, int);
typedef _Bool(MEMBER *RedrawFn)(void *, int, int, void *);
typedef _Bool(MEMBER *VcMouseFn)(void *, int, int, Vector3 *);

/* Positions in baseTable, and at the same time the nine callbacks that run expects the rover to
   override. */
enum {
    kSetClassCaps = 0, kSaveState = 1, kLoadStateEx = 2, kPostCreation = 4, kFocusChanged = 5, kPreStep = 6,
    kPostStep = 7, kVisualCreated = 9, kConsumeBufferedKey = 20
};

/* Runs on through the whole program for both rovers: after the 300 steps of the first it stands at
   about 6 s, and the second continues from there. */
static double simTime;
/* One step of the host for one vessel: pre-step callback, thruster levels, motion, then post-step
   callback. The module sees the old time in the first callback and the new one in the second. */
static void step(Record *r, double mainLevel) {
    int i;
    /* The mass of 1 stands in for a vessel whose mass is still zero, which would otherwise be a
       division by zero below. */
    double mass = r->emptyMass > 0 ? r->emptyMass : 1.0, thrust = 0.0;
    ((StepFn)slot(r->module, kPreStep))(object(r->module), simTime, simStep, 51544.5);
    for (i = 0; i < r->thrusterCount; ++i) {
        Thruster *t = &r->thrusters[i];
        t->level = t->inMainGroup ? mainLevel : 0.0;
        /* The part of the thrust along z: a thruster that points backwards counts negative, one
           across the rover adds nothing. */
        thrust += t->level * t->maxThrust * t->dir.z;
    }
    /* The forces the module added in the last step act with the thrust. */
    r->speed += (thrust + r->forceZ) / mass * simStep;
    /* Uses the speed just computed. One 750 N thruster along z on 174 kg, with no other force,
       adds about 0.086 m/s in a step of 0.02 s and so moves the rover by about 0.0017 m in the
       first. */
    r->pos.z += r->speed * simStep;
    /* Cleared before the post-step callback, not after it, so that forces the module adds there
       are kept for the next step. */
    r->forceZ = 0.0;
    simTime += simStep;
    ((StepFn)slot(r->module, kPostStep))(object(r->module), simTime, simStep, 51544.5);
}
/* Sends a key going down, with no other key held, and returns the callback's answer: 1 when the
   module took the key, 0 when it did not. */
static int key(Record *r, unsigned long code) {
    char keys[256];
    memset(keys, 0, sizeof keys);
    return ((KeyFn)slot(r->module, kConsumeBufferedKey))(object(r->module), code, 1, keys);
}

/* Every slot of a rover's table, each with its own parameters, as the
 * host calls them. The callbacks the rover leaves to the host must reach
 * the base behaviour of their own slot (baseCalled checks). */
static void callEverySlot(VesselPart *v) {
    void *o = object(v);
    char keys[256];
    Vector3 p = {0, 0, 0};
    static SaveFile save;
    /* Has no lines, so a callback that reads the scenario gets the end at once. */
    static LoadFile empty;
    memset(keys, 0, sizeof keys);
    ((VoidHandleFn)slot(v, 0))(o, NULL);
    ((VoidHandleFn)slot(v, 1))(o, &save);
    ((LoadStateFn)slot(v, 2))(o, &empty, NULL);
    ((ConstHandleFn)slot(v, 3))(o, NULL);
    ((VoidFn)slot(v, 4))(o);
    ((FocusFn)slot(v, 5))(o, 0, NULL, v->vessel);
    ((StepFn)slot(v, 6))(o, 1.0, simStep, 51544.5);
    ((StepFn)slot(v, 7))(o, 1.0, simStep, 51544.5);
    ((PlaybackFn)slot(v, 8))(o, 1.0, 0.5, "type", "event");
    ((VisualFn)slot(v, 9))(o, NULL, 1);
    ((VisualFn)slot(v, 10))(o, NULL, 0);
    ((HudFn)slot(v, 11))(o, 1, NULL, NULL);
    ((IntFn)slot(v, 12))(o, 1);
    ((UlongFn)slot(v, 13))(o, 1ul);
    ((IntFn)slot(v, 14))(o, 1);
    ((IntIntFn)slot(v, 15))(o, 0, 1);
    ((IntBoolFn)slot(v, 16))(o, 1, 1);
    ((IntHandleFn)slot(v, 17))(o, 0, NULL);
    ((DoubleFn)slot(v, 18))(o, 1.0);
    ((DirectKeyFn)slot(v, 19))(o, keys);
    ((KeyFn)slot(v, 20))(o, KEY_Q, 1, keys);
    ((BoolFn)slot(v, 21))(o);
    ((BoolIntFn)slot(v, 22))(o, 0);
    ((MouseFn)slot(v, 23))(o, 0, 1, 2, 3);
    ((RedrawFn)slot(v, 24))(o, 0, 1, NULL);
    ((BoolIntFn)slot(v, 25))(o, 0);
    ((VcMouseFn)slot(v, 26))(o, 0, 1, &p);
    ((RedrawFn)slot(v, 27))(o, 0, 1, NULL);
}

/* What Windows's loader does and Wine's does not (Wine binds a missing name
 * to a stub that fails when called): every name the module imports from
 * Orbiter.exe must be one this executable exports. Read from the module's
 * import table; returns the number of missing names. */
static unsigned read32(const unsigned char *p) {
    /* Put together byte by byte, lowest first, so the address need not be aligned: 78 56 34 12
       gives 0x12345678. */
    return (unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}
/* Walks the import table of the loaded module. The handle is the address at which the image lies,
   so the offsets found in its headers can be added to it directly. */
static int missingHostImports(HMODULE module) {
    const unsigned char *base = (const unsigned char *)module;
    /* The four bytes at 0x3C give the position of the PE header; the optional header follows its
       4-byte signature and the 20-byte file header, hence the 24. */
    const unsigned char *nt = base + read32(base + 0x3C);
    const unsigned char *optional = nt + 24;
    /* The format's mark is 0x20B for 64-bit images, stored low byte first. */
    const int pe32plus = optional[0] == 0x0B && optional[1] == 0x02;
    /* The data directories begin at 112 in the 64-bit header and at 96 in the 32-bit one. The
       import table is the second entry of 8 bytes each, so 120 and 104. */
    const unsigned importRva = read32(optional + (pe32plus ? 120 : 104));
    const unsigned char *d;
    int missing = 0;
    /* Each import descriptor is 20 bytes long, with the library's name at offset 12; one without a
       name ends the list. An import table at offset 0 means that there is none. */
    for (d = base + importRva; importRva != 0 && read32(d + 12) != 0; d += 20) {
        const char *dll = (const char *)base + read32(d + 12);
        /* The first field leads to the list of names. The parallel list that the calls go through
           has been overwritten with addresses by the loader and can no longer be read as names. */
        const unsigned char *thunk = base + read32(d);
        if (strcmp(dll, "Orbiter.exe") != 0) continue;
        for (;; thunk += pe32plus ? 8 : 4) {
            /* An entry is 8 bytes wide in a 64-bit image and 4 in a 32-bit one; the upper half
               counts as 0 for the latter, so the test for the end below works for both. */
            unsigned low = read32(thunk), high = pe32plus ? read32(thunk + 4) : 0;
            const char *name;
            if (low == 0 && high == 0) break;
            /* The top bit of the entry marks an import by number, which has no name to look up. It
               lies in the upper half for 64-bit images. */
            if (pe32plus ? (high & 0x80000000u) != 0 : (low & 0x80000000u) != 0) continue; /* by ordinal */
            /* Skips the two-byte hint that stands before the name. */
            name = (const char *)base + low + 2;
            /* A null module name means this executable itself, so the lookup is made in the
               exports that HOST_FUNCTION creates. */
            if (GetProcAddress(GetModuleHandleA(NULL), name) == NULL) {
                ++missing;
                printf("the module imports %s, which Orbiter.exe does not export\n", name);
            }
        }
    }
    return missing;
}

/* Whether a block in use in the C runtime's heap starts at p, by the
 * runtime's own walk of that heap: 1 or 0, or -1 when the walk fails. A
 * delete that frees nothing leaves it in use. */
static int heapBlockInUse(const void *p) {
    /* The pointer is compared as an address and not followed, so run may ask about a block that
       has already been freed. */
    HeapInfo entry;
    int status, inUse = 0;
    memset(&entry, 0, sizeof entry);
    /* Goes on to the end after a match, because the last status tells whether the walk was sound;
       a result from a broken walk is given as -1. */
    while ((status = _heapwalk(&entry)) == HEAP_OK)
        if ((const void *)entry._pentry == p && entry._useflag == HEAP_USED_ENTRY) inUse = 1;
    return status == HEAP_END ? inUse : -1;
}

/* Binary mode keeps the line ends as they are given. The result is that of fclose, which writes
   out what is still buffered, so a failure at that point is noticed. */
static int writeFile(const char *path, const char *text) {
    FILE *f = fopen(path, "wb");
    if (f == NULL) return 0;
    fwrite(text, 1, strlen(text), f);
    return fclose(f) == 0;
}
/* Reads at most size - 1 bytes and terminates them, so the result can be searched as text. It
   returns -1 when the file cannot be opened and 0 when it is empty. */
static long readFile(const char *path, char *buffer, size_t size) {
    FILE *f = fopen(path, "rb");
    size_t n;
    if (f == NULL) return -1;
    n = fread(buffer, 1, size - 1, f);
    buffer[n] = '\0';
    fclose(f);
    return (long)n;
}

/* Replaces the first "from" in text with "to" (same buffer, bounded). */
static void replaceText(char *text, size_t size, const char *from, const char *to) {
    char out[128];
    char *at = strstr(text, from);
    /* A line without the wanted text stays as it is, so run can pass the lines of the save through
       without sorting them first. */
    if (at == NULL) return;
    *at = '\0';
    /* Joins the part before the match, the new text and the part after it. The result is built in
       a second buffer because the parts still lie in the first. */
    _snprintf(out, sizeof out - 1, "%s%s%s", text, to, at + strlen(from));
    out[sizeof out - 1] = '\0';
    copyText(text, size, out);
}

/* The whole scenario, in an order where later parts use what earlier ones left behind. Each early
   return follows a failed CHECK, so the failure is already counted and main need not look at the
   result. */
static int run(const char *folder, const char *modulePath, const char *mainMesh) {
    HMODULE module;
    InitFn ovcInit;
    ExitFn ovcExit;
    VersionFn version;
    Record *a, *b;
    VesselPart *va, *vb;
    static SaveFile save; /* static: a small stack frame, without probes */
    static LoadFile load;
    char text[512];
    char *line, *next;
    int i, overridden, wheelsTurned = 0;
    double startStates[kMaxAnimations];
    size_t blockSize;
    /* The second rover is put 1000 m away, so that the position of the crew vessel shows which
       rover it came from. */
    const Vector3 origin = {0, 0, 0}, away = {1000.0, 0, 0};

    /* The working folder: the crew add-on's presence file and class. */
    CreateDirectoryA(folder, NULL);
    /* The file names from here on are relative, so this has to come before they are used. */
    CHECK(SetCurrentDirectoryA(folder), "cannot enter %s", folder);
    /* Each call makes one level, so Config comes before the folder inside it. The results are not
       looked at, as a folder that already exists also gives a failure; a missing one shows in the
       file checks that follow. */
    CreateDirectoryA("Modules", NULL);
    CreateDirectoryA("Config", NULL);
    CreateDirectoryA("Config\\Vessels", NULL);
    CHECK(writeFile("Modules\\UMmu.dll", "the crew add-on's presence file\n"), "presence file");
    CHECK(writeFile("Config\\Vessels\\UMmu.cfg", "ClassName = UMmu\nModule = UMmu\n"), "crew class file");
    DeleteFileA("Config\\UMmutmp.cfg"); /* an earlier run's EVA record */

    /* Loading: the entry point registers the module with InitLib. */
    module = LoadLibraryA(modulePath);
    CHECK(module != NULL, "LoadLibrary(%s) failed", modulePath);
    if (module == NULL) return 1;
    /* Done before a function of the module is asked for, so that a missing import is reported by
       name instead of ending in a failing stub. */
    i = missingHostImports(module);
    CHECK(i == 0, "%d host imports are missing: Windows would not load the module", i);
    if (i != 0) return 1;
    CHECK(initLibCalls == 1 && initLibModule == module, "InitLib called %d times, with %p (module %p)", initLibCalls,
          initLibModule, (void *)module);
    ovcInit = (InitFn)GetProcAddress(module, "ovcInit");
    ovcExit = (ExitFn)GetProcAddress(module, "ovcExit");
    version = (VersionFn)GetProcAddress(module, "GetModuleVersion");
    CHECK(ovcInit != NULL && ovcExit != NULL && version != NULL, "an export is missing");
    if (ovcInit == NULL || ovcExit == NULL || version == NULL) return 1;
    /* The number that hDate2Int makes of the date checked in the next line, so the two checks
       together cover the way from the module's date to its version. */
    CHECK(version() == 60425, "GetModuleVersion gave %d", version());
    CHECK(strcmp(date2IntText, "Apr 25 2006") == 0, "Date2Int was given \"%s\"", date2IntText);

    /* A rover: made by the module, its VESSEL2 part by the host. */
    a = newRecord("Rider-1", "DUSTRIDER", origin);
    /* Set before ovcInit, so the rover already has the focus if its constructor asks. */
    focus = a;
    /* The record's address is the handle and 1 the flight model. Inside the call the module
       reaches vessel2Construct and its constructor, and the result points at the VESSEL part, not
       at the start of the object. */
    va = ovcInit(a, 1);
    CHECK(va != NULL, "ovcInit gave null");
    if (va == NULL) return 1;
    a->module = va;
    /* Equal addresses show that the part lies directly behind the table pointer, the layout that
       object and slot depend on for the calls that follow. */
    CHECK(vessel2Constructions == 1 && vessel2This == object(va), "VESSEL2 constructed %d times, at %p, not %p",
          vessel2Constructions, vessel2This, (void *)object(va));
    CHECK(va->vessel == a && va->flightmodel == 1 && va->version == 1, "VESSEL part: %p %d %d", (void *)va->vessel,
          va->flightmodel, va->version);
    CHECK(object(va)->table != baseTable, "the rover's table is the base class's");
    /* The module's new: a block of the C runtime's heap, which its delete frees. */
    blockSize = _msize(object(va));
    /* _msize gives (size_t)-1 for a failure. The bounds are wide: they ask for a block of a
       believable size that starts at the object, not for an exact one. */
    CHECK(blockSize != (size_t)-1 && blockSize >= 1000 && blockSize < 1000000,
          "the rover is no heap block of the C runtime's size (%lu)", (unsigned long)blockSize);
    /* The seven are one tilt, two controls and four wheel sets. They exist before the set-up
       callback is called, so they come from the constructor. */
    CHECK(a->animationCount == 7 && a->animationComponents >= 7, "the constructor made %d animations, %d components",
          a->animationCount, a->animationComponents);

    /* Set-up. */
    ((VoidHandleFn)slot(va, kSetClassCaps))(object(va), NULL);
    /* Compared exactly, as the module's constant passes through without arithmetic. */
    CHECK(a->size == 2.3, "size %g", a->size);
    CHECK(a->emptyMass == 100.0 + 74.0, "empty mass %g kg: the rover's 100 kg and its captain's 74", a->emptyMass);
    CHECK(a->thrusterCount == 6, "%d thrusters", a->thrusterCount);
    for (i = 0; i < a->thrusterCount; ++i) CHECK(a->thrusters[i].maxThrust == 750.0, "thruster %d: %g N", i, a->thrusters[i].maxThrust);
    CHECK(a->groupCount == 4 && a->groups[0].type == THGROUP_MAIN && a->groups[1].type == THGROUP_RETRO &&
              a->groups[2].type == THGROUP_ATT_YAWLEFT && a->groups[2].count == 2 &&
              a->groups[3].type == THGROUP_ATT_YAWRIGHT && a->groups[3].count == 2,
          "thruster groups: %d", a->groupCount);
    CHECK(a->propellantCount == 1 && a->propellants[0].maxMass == 10.0, "propellant");
    CHECK(a->meshCount == 9 && a->meshes[0] != NULL && strcmp(a->meshes[0]->name, mainMesh) == 0 &&
              a->meshVisibility[0] == 3 && a->meshVisibility[8] == 0,
          "meshes: %d, the first %s", a->meshCount, a->meshCount > 0 && a->meshes[0] ? a->meshes[0]->name : "-");
    CHECK(a->dockCount == 1 && a->ids && a->idsChannel == 8 && a->transponder, "dock, IDS channel %lu",
          a->idsChannel);
    CHECK(a->attachmentCount == 2 && strcmp(a->attachments[0].id, "RID1") == 0 && a->attachments[0].toParent &&
              strcmp(a->attachments[1].id, "UMmu") == 0 && !a->attachments[1].toParent,
          "attachment points: %d", a->attachmentCount);
    CHECK(a->touchdown[0].z == 1.0 && a->touchdown[1].x == -1.6, "touchdown points");
    /* The base functions alone raise these counts, so a zero after the call means that the
       module's own callback ran. */
    CHECK(baseCalls[kSetClassCaps] == 0, "slot 0 reached the base class");

    ((VoidFn)slot(va, kPostCreation))(object(va));
    ((FocusFn)slot(va, kFocusChanged))(object(va), 1, a, NULL);
    ((VisualFn)slot(va, kVisualCreated))(object(va), a, 1);
    CHECK(baseCalls[kPostCreation] == 0 && baseCalls[kFocusChanged] == 0 && baseCalls[kVisualCreated] == 0,
          "an override of slot 4, 5 or 9 was not called");

    /* 300 steps: 150 with the main thrusters, then coasting; keys between.
     * The animations, in the order the rover makes them: the tilt, the two
     * controls, the four wheel sets. */
    for (i = 0; i < kMaxAnimations; ++i) startStates[i] = a->animations[i].state;
    /* At 0.02 s a step this is 3 s of thrust and 3 s of coasting. */
    for (i = 0; i < 300; ++i) {
        step(a, i < 150 ? 1.0 : 0.0);
        if (i == 60) {
            CHECK(key(a, KEY_S) == 1, "key S not taken");
            CHECK(key(a, KEY_Q) == 0, "key Q taken");
        }
        /* Looked at one step after key S was sent, so that the module has had a full step in which
           to write its text. */
        if (i == 61)
            CHECK(strcmp(debugLine, "1 souls aboard ship Rider-1, 0 seats available") == 0, "debug line \"%s\"",
                  debugLine);
        if (i == 100) CHECK(key(a, KEY_G) == 1, "key G not taken");
        /* Entries 3 and 4 are the first two wheel sets, after the tilt at 0 and the controls at 1
           and 2. They are compared in each step because a turning wheel may be back at its
           starting state when the steps are over. */
        if (a->animations[3].state != startStates[3] || a->animations[4].state != startStates[4]) wheelsTurned = 1;
    }
    CHECK(baseCalls[kPreStep] == 0 && baseCalls[kPostStep] == 0 && baseCalls[kConsumeBufferedKey] == 0,
          "steps: base PreStep %d, base PostStep %d, base key %d", baseCalls[kPreStep], baseCalls[kPostStep],
          baseCalls[kConsumeBufferedKey]);
    CHECK(a->pos.z > 1.0, "the rover did not move: %g m", a->pos.z);
    CHECK(wheelsTurned, "the wheels never turned");
    /* Counted over the whole run, from forces against the direction of travel that the module gave
       through vAddForce. */
    CHECK(a->brakingForces > 0, "the rover never braked while coasting");
    CHECK(a->animations[0].sets > 0 && a->animations[0].state != startStates[0], "the tilt did not move (%g)",
          a->animations[0].state);

    /* Save. */
    memset(&save, 0, sizeof save);
    ((VoidHandleFn)slot(va, kSaveState))(object(va), &save);
    CHECK(a->defaultStateSaves == 1, "default state saved %d times", a->defaultStateSaves);
    /* The save writes the captain's name with an underscore for the space; the same form is
       replaced in the lines for the second rover. */
    CHECK(strstr(save.text, "  UMMUCREW ") != NULL && strstr(save.text, "Amos_Trell") != NULL, "saved:\n%s", save.text);

    /* Load into a second rover: the saved lines, its captain renamed, and
     * one line for the host's own parser. */
    b = newRecord("Rider-2", "DUSTRIDER", away);
    vb = ovcInit(b, 1);
    CHECK(vb != NULL, "second ovcInit gave null");
    if (vb == NULL) return 1;
    b->module = vb;
    ((VoidHandleFn)slot(vb, kSetClassCaps))(object(vb), NULL);
    memset(&load, 0, sizeof load);
    /* Splits the save into lines in its own buffer, which is not needed afterwards. At most seven
       are taken, as the eighth place is kept for the host's line; a last piece without a line end
       is left out. */
    for (line = save.text; *line != '\0' && load.count < 7; line = next) {
        next = strstr(line, "\n");
        if (next == NULL) break;
        *next++ = '\0';
        while (*line == ' ') ++line;
        copyText(load.lines[load.count], sizeof load.lines[0], line);
        /* With another name than the first rover's captain, the later checks can tell that the
           crew came from the loaded lines and not from the module's defaults. */
        replaceText(load.lines[load.count], sizeof load.lines[0], "Amos_Trell", "Zed_Quill");
        ++load.count;
    }
    copyText(load.lines[load.count++], sizeof load.lines[0], "HOSTLINE 1");
    ((LoadStateFn)slot(vb, kLoadStateEx))(object(vb), &load, NULL);
    /* Two lines should reach the host's parser: the STATUS line that vSaveDefaultState wrote and
       the one added above. The module has to deal with its crew lines itself. */
    CHECK(b->parsedLines == 2 && strcmp(b->parsedLine, "HOSTLINE 1") == 0, "the host parsed %d lines, the last \"%s\"",
          b->parsedLines, b->parsedLine);
    /* 100 kg of rover and one member of 74 kg: loading replaces the crew from the set-up and does
       not add to it. */
    CHECK(b->emptyMass == 174.0, "loaded rover's empty mass %g", b->emptyMass);

    /* EVA of the loaded member, through the crew add-on's presence file. */
    oSetFocusObject(b);
    CHECK(key(b, KEY_E) == 1, "key E not taken");
    /* Gives the module a step after the key, before the results of the EVA are checked. */
    step(b, 0.0);
    /* The crew vessel: "UMmu_" and the member's role and name, spaces as "_". */
    CHECK(createdRecord != NULL && strcmp(createdRecord->name, "UMmu_Capt-Zed_Quill") == 0 &&
              strcmp(createdRecord->className, "UMmu") == 0,
          "created vessel: %s; debug line \"%s\"", createdRecord ? createdRecord->name : "none", debugLine);
    CHECK(strcmp(debugLine, "EVA OK - Zed Quill left the ship") == 0, "debug line \"%s\"", debugLine);
    /* The member's 74 kg have left with him: 174 - 74 = 100. */
    CHECK(b->emptyMass == 100.0, "empty mass after the EVA %g", b->emptyMass);
    if (createdRecord != NULL) {
        /* Within 10 m of the second rover at x 1000. step moves vessels along z only, so the
           rover's own x has not changed. */
        CHECK(createdRecord->pos.x > 990.0 && createdRecord->pos.x < 1010.0, "crew vessel at x %g m",
              createdRecord->pos.x);
    }
    /* The same file that was deleted at the start, since Windows does not distinguish case in file
       names; finding it now shows that this run wrote it. */
    CHECK(readFile("config\\UMmutmp.cfg", text, sizeof text) > 0 && strstr(text, "Zed") != NULL,
          "the EVA's exchange file is missing or does not name the member");

    /* Every slot once: the rover overrides 9 of the host's 28 callbacks
     * (set-up, save, load, creation, focus, step start, step end, visual,
     * keys); the other 19 reach the host's base behaviour, each through its
     * own slot. */
    memset(baseCalls, 0, sizeof baseCalls);
    callEverySlot(va);
    /* A slot whose base function was not reached counts as overridden. This needs the counts
       cleared just before, and an override that passed its call on to the base would not be
       counted. */
    for (i = 0, overridden = 0; i < 28; ++i) overridden += baseCalls[i] == 0;
    CHECK(overridden == 9, "%d slots did not reach the base class", overridden);
    /* Not cleared before the last round, so it covers each call through slot since the program
       started. */
    CHECK(wrongSlotCalls == 0, "%d calls reached another slot's base callback: %s", wrongSlotCalls, wrongSlotCall);

    /* The end: the module deletes what it made, then is unloaded. Each
     * rover's block is in use in the C runtime's heap until its ovcExit,
     * and free after it. */
    CHECK(heapBlockInUse(object(va)) == 1 && heapBlockInUse(object(vb)) == 1,
          "the heap's walk does not find the rovers' blocks in use before ovcExit (%d, %d)",
          heapBlockInUse(object(va)), heapBlockInUse(object(vb)));
    /* Given the pointer that ovcInit returned, the VESSEL part; the module finds its own object
       from it. After this, va may serve as an address only. */
    ovcExit(va);
    i = heapBlockInUse(object(va));
    CHECK(i == 0, "the first rover's block is %s after its ovcExit", i < 0 ? "not walked" : "still in use");
    ovcExit(vb);
    i = heapBlockInUse(object(vb));
    CHECK(i == 0, "the second rover's block is %s after its ovcExit", i < 0 ? "not walked" : "still in use");
    /* Comes last, as the rovers' tables and callbacks lie in the module's image and are gone once
       it is unloaded. */
    CHECK(FreeLibrary(module), "FreeLibrary failed");
    return 0;
}

/* Exit code 2 stands for a wrong call, 1 for failed checks and 0 for success. */
int main(int argc, char **argv) {
    if (argc != 4) {
        printf("usage: Orbiter.exe FOLDER MODULE.dll MAIN_MESH\n");
        return 2;
    }
    /* The result can be left aside: what went wrong has been counted in failures. */
    run(argv[1], argv[2], argv[3]);
    printf("%s: %d checks failed\n", argv[2], failures);
    return failures == 0 ? 0 : 1;
}

/* The program's entry point: no C runtime start-up objects here. */
void mainCRTStartup(void) {
    int argc = 0;
    char **argv = NULL, **env = NULL;
    StartupInfo info = {0};
    /* The runtime's own start-up code would normally do this: it splits the command line into argc
       and argv. The 0 leaves wildcards in the arguments unexpanded. */
    __getmainargs(&argc, &argv, &env, 0, &info);
    int code = main(argc, argv);
    fflush(NULL);
    /* Ends the process with main's result; there is no start-up code for this function to return
       to. */
    exit(code);
}
