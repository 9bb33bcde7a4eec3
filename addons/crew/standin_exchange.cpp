// The crew vessel's member from an exchange record a rover has just
// written: "UMmu_" + display name reads "config\UMmutmp.cfg" and takes the
// member only when the record names this very vessel; "UMmuT" + a ship's
// name reads "config\UMmutmpT.cfg" to know whom it carries, and leaves the
// file to that ship (the rover gives such a vessel its "U-Mm" point itself).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "standin_vessel.h"

namespace fs = std::filesystem;

namespace crew_standin {
namespace {

constexpr const char kEvaFile[] = "config\\UMmutmp.cfg";
constexpr const char kTransferFile[] = "config\\UMmutmpT.cfg";
constexpr size_t kPrefixChars = 5;
constexpr size_t kTextField = 40;    // bytes of each text field
constexpr size_t kRecordBytes = 104;

// What an exchange record holds, read from its bytes.
struct Record {
    std::string vesselName, mesh;
    int32_t age = 0, pulse = 0, weight = 0, ejected = 0;
};

// A path of the host's style ("config\UMmutmp.cfg") under the working
// directory, each component matched exactly first and then without regard
// to letter case.
fs::path hostPath(const std::string &path) {
    fs::path out = ".";
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        fs::path exact = out / part;
        std::error_code ec;
        if (fs::exists(exact, ec)) {
            out = exact;
            continue;
        }
        fs::path found;
        for (const auto &entry : fs::directory_iterator(out, ec)) {
            std::string n = entry.path().filename().string();
            if (n.size() == part.size() &&
                std::equal(n.begin(), n.end(), part.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                found = entry.path();
                break;
            }
        }
        out = found.empty() ? exact : found;
    }
    return out;
}

int32_t littleEndian(const unsigned char *b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// A text field, up to its terminator (or the field's end).
std::string field(const unsigned char *b) {
    size_t n = 0;
    while (n < kTextField && b[n] != 0) ++n;
    return std::string(reinterpret_cast<const char *>(b), n);
}

// Record layout: vesselName 0..39, meshName 40..79, then int32 age 80,
// pulse 84, spawn value 88, weight 92, reserved 96, ejected 100. False when
// the file holds no whole record.
bool readRecord(const char *file, Record &r) {
    std::ifstream in(hostPath(file), std::ios::binary);
    unsigned char b[kRecordBytes];
    if (!in.read(reinterpret_cast<char *>(b), sizeof b)) return false;
    r.vesselName = field(b);
    r.mesh = field(b + 40);
    r.age = littleEndian(b + 80);
    r.pulse = littleEndian(b + 84);
    r.weight = littleEndian(b + 92);
    r.ejected = littleEndian(b + 100);
    return true;
}

// The member a record names: its vessel name without the prefix.
Member memberOf(const Record &r) {
    Member m;
    m.known = true;
    m.name = startsWith(r.vesselName, kEvaPrefix) ? r.vesselName.substr(kPrefixChars) : r.vesselName;
    m.mesh = r.mesh;
    m.age = r.age;
    m.pulse = r.pulse;
    m.weight = r.weight;
    m.ejected = r.ejected;
    return m;
}

}  // namespace

void CrewVessel::takeMemberFromExchangeFile() {
    const std::string name = GetName();
    Record record;
    if (startsWith(name, kEvaPrefix)) {
        if (!readRecord(kEvaFile, record)) {
            carriesNobody("no crew exchange record could be read");
            return;
        }
        std::string recordName = record.vesselName;
        for (char &c : recordName)
            if (c == ' ') c = '_';
        if (recordName != name) {
            carriesNobody("the crew exchange record names " + recordName);
            return;
        }
        takeMember(memberOf(record));
    } else if (startsWith(name, kTransferPrefix)) {
        if (!readRecord(kTransferFile, record)) {
            carriesNobody("no transfer record could be read");
            return;
        }
        Member m = memberOf(record);
        m.mesh.clear();  // a transfer record carries no mesh of its own
        takeMember(m);
    } else {
        carriesNobody("its name is no crew vessel's");
    }
}

}  // namespace crew_standin
