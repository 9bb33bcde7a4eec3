/*
 * Converts a crew exchange record to a fixed 104-byte image and back, and moves that image to and
 * from disk as one block. writeFile encodes into a stack buffer before it calls the platform
 * layer; readFile fills such a buffer first and decodes it only when the full length came back.
 * Both directions take their positions from the same offset constants, so writer and reader stay
 * in step.
 */
#include "crew_exchange.h"

#include "../host/platform.h"

CrewExchangeRecord crewExchangeRecord;

namespace crew_exchange {

namespace {

// The fields lie end to end: two texts of 40 bytes, then six integers of 4 bytes, so the last one
// ends at 100 + 4 = kRecordBytes. A field moved or widened here must still fit that size, or
// encode writes past the buffer.
constexpr size_t kVesselNameOffset = 0;
constexpr size_t kMeshNameOffset = 40;
constexpr size_t kAgeOffset = 80;
constexpr size_t kPulseOffset = 84;
constexpr size_t kSpawnValueOffset = 88;
constexpr size_t kWeightOffset = 92;
constexpr size_t kReservedOffset = 96;
constexpr size_t kEjectedOffset = 100;

void putInt(unsigned char *out, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    // Lowest byte first: 300 is 0x12C and is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFFu);
}

int32_t getInt(const unsigned char *in) {
    uint32_t u = 0;
    // The cast comes before the shift because a plain byte promotes to signed int, where 0x80 or
    // more shifted by 24 would reach the sign bit.
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

void putText(unsigned char *out, const char (&field)[kTextFieldBytes]) {
    for (size_t i = 0; i < kTextFieldBytes; ++i) out[i] = static_cast<unsigned char>(field[i]);
}

void getText(const unsigned char *in, char (&field)[kTextFieldBytes]) {
    for (size_t i = 0; i < kTextFieldBytes; ++i) field[i] = static_cast<char>(in[i]);
    field[kTextFieldBytes - 1] = '\0';
}

}  // namespace

void encode(const CrewExchangeRecord &record, unsigned char (&bytes)[kRecordBytes]) {
    putText(bytes + kVesselNameOffset, record.vesselName);
    putText(bytes + kMeshNameOffset, record.meshName);
    putInt(bytes + kAgeOffset, record.age);
    putInt(bytes + kPulseOffset, record.pulse);
    putInt(bytes + kSpawnValueOffset, record.spawnValue);
    putInt(bytes + kWeightOffset, record.weight);
    putInt(bytes + kReservedOffset, record.reserved);
    putInt(bytes + kEjectedOffset, record.ejected);
}

void decode(const unsigned char (&bytes)[kRecordBytes], CrewExchangeRecord &record) {
    getText(bytes + kVesselNameOffset, record.vesselName);
    getText(bytes + kMeshNameOffset, record.meshName);
    record.age = getInt(bytes + kAgeOffset);
    record.pulse = getInt(bytes + kPulseOffset);
    record.spawnValue = getInt(bytes + kSpawnValueOffset);
    record.weight = getInt(bytes + kWeightOffset);
    record.reserved = getInt(bytes + kReservedOffset);
    record.ejected = getInt(bytes + kEjectedOffset);
}

bool writeFile(const char *hostPath, const CrewExchangeRecord &record) {
    unsigned char bytes[kRecordBytes];
    encode(record, bytes);
    return platform::writeHostFile(hostPath, bytes, sizeof bytes);
}

bool readFile(const char *hostPath, CrewExchangeRecord &record) {
    unsigned char bytes[kRecordBytes];
    if (platform::readHostFile(hostPath, bytes, sizeof bytes) != static_cast<long>(kRecordBytes))
        return false;
    decode(bytes, record);
    return true;
}

}  // namespace crew_exchange
