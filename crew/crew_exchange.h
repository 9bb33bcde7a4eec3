// The crew exchange record: how a crew member's data crosses from one
// vessel to the next through a file.
//
// Before a crew vessel is created, the leaving side writes one record to
// "config\UMmutmp.cfg" (EVA, ejection; read by the new crew vessel) or to
// "config\UMmutmpT.cfg" (transfer; read and deleted by the receiving ship's
// arrival scan). A file holds exactly one record of 104 bytes, no header:
//
//   offset  width  field
//        0     40  vesselName   "UMmu_" + display name, spaces kept; NUL within the field
//       40     40  meshName     crew vessel mesh; NUL within the field
//       80      4  age          int32, little-endian, years
//       84      4  pulse        int32, beats per minute
//       88      4  spawnValue   int32
//       92      4  weight       int32, whole kilograms
//       96      4  reserved     int32, always 0
//      100      4  ejected      int32, 1 for an ejection, else 0
//
// The bytes are produced and read one by one, so the file's layout never
// depends on how the compiler lays out the struct. Texts hold at most 38
// characters; bytes after a text's terminator carry no meaning.
//
// One module-wide record is shared by every rover of the module: each write
// sets only the fields it names and keeps the others (a transfer keeps
// meshName), and the arrival scan reads a transfer file into it.
#pragma once

#include <cstddef>
#include <cstdint>

struct CrewExchangeRecord {
    char vesselName[40];
    char meshName[40];
    int32_t age;
    int32_t pulse;
    int32_t spawnValue;
    int32_t weight;
    int32_t reserved;
    int32_t ejected;
};

namespace crew_exchange {

constexpr size_t kRecordBytes = 104;
constexpr size_t kTextFieldBytes = 40;
constexpr size_t kMaxTextChars = 38;  // what a writer puts into a text field

// The record's bytes, in file order.
void encode(const CrewExchangeRecord &record, unsigned char (&bytes)[kRecordBytes]);

// The record from its bytes. A text field without a terminator is cut at
// the field's last byte, so no reader ever runs past it.
void decode(const unsigned char (&bytes)[kRecordBytes], CrewExchangeRecord &record);

// Writes the whole record to the host-style path (created or truncated).
// False when the file cannot be written.
bool writeFile(const char *hostPath, const CrewExchangeRecord &record);

// Reads one whole record from the host-style path into record. False, with
// record untouched, when the file cannot be opened or holds fewer than 104
// bytes: nothing is taken from a partial record.
bool readFile(const char *hostPath, CrewExchangeRecord &record);

}  // namespace crew_exchange

// Module-wide: zero when the module is loaded.
extern CrewExchangeRecord crewExchangeRecord;
