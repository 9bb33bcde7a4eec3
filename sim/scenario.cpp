// Scenario files of the stand-in host: the handles the module reads and
// writes its block through, and the host's own default state lines.
//
// Default state lines, written by SaveDefaultState in this order and read by
// ParseScenarioLineEx in any order (keywords in any letter case; numbers in
// the shortest form that reads back exactly):
//
//   STATUS Landed          or  STATUS Orbiting (free flight); a body name after it is ignored
//   POS x y z              position, m, global frame (y up, the ground at y = 0)
//   VEL x y z              velocity, m/s, global frame
//   HEADING h              level attitude, degrees from +z toward +x   (when level)
//   AROT a b c             attitude, degrees: R = Rx(a) Ry(b) Rz(c)    (when not level)
//   VROT x y z             angular velocity, deg/s, vessel frame, the host's sign (only when turning)
//   PRPLEVEL i:l i:l ...   propellant level 0..1 of tank i             (when it has tanks)
//   DOCKINFO p:q,NAME ...  own port p docked to port q of vessel NAME  (only when docked)
//
// Positions, velocities and turn rates beyond the limits of world.h
// (kMaxCoordinate, kMaxSpeed, kMaxTurnRate) do not read. A line the default
// parser does not know is kept in the vessel's unparsedLines; the real host
// would ignore it.
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <unordered_map>

#include "internal.h"

namespace sim {

struct ScenarioWriter::Impl {
    void *handle = nullptr;
    std::vector<std::string> lines;
};

struct ScenarioReader::Impl {
    void *handle = nullptr;
    std::vector<std::string> lines;
    size_t next = 0;
    std::vector<char> buffer;  // the line last handed out; the module may write into it
};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;

std::unordered_map<void *, ScenarioWriter::Impl *> &writers() {
    static std::unordered_map<void *, ScenarioWriter::Impl *> map;
    return map;
}
std::unordered_map<void *, ScenarioReader::Impl *> &readers() {
    static std::unordered_map<void *, ScenarioReader::Impl *> map;
    return map;
}
std::unordered_set<const void *> &statuses() {
    static std::unordered_set<const void *> set;
    return set;
}

std::vector<std::string> words(const std::string &s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool toNumber(const std::string &s, double &x) {
    const char *begin = s.c_str();
    const char *end = begin + s.size();
    auto r = std::from_chars(begin, end, x);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(x);
}

bool toInt(const std::string &s, int &x) {
    const char *begin = s.c_str();
    const char *end = begin + s.size();
    auto r = std::from_chars(begin, end, x);
    return r.ec == std::errc() && r.ptr == end;
}

// Three numbers after the keyword, exactly.
bool vector3(const std::vector<std::string> &w, VECTOR3 &v) {
    return w.size() == 4 && toNumber(w[1], v.x) && toNumber(w[2], v.y) && toNumber(w[3], v.z);
}

std::string vectorText(const VECTOR3 &v) {
    return formatNumber(v.x) + " " + formatNumber(v.y) + " " + formatNumber(v.z);
}

bool isLevel(const MATRIX3 &r) {
    return r.m22 == 1 && r.m12 == 0 && r.m21 == 0 && r.m23 == 0 && r.m32 == 0;
}

void put(ScenarioWriter::Impl *writer, const char *item, const std::string &value) {
    appendLine(writer, std::string("  ") + item + " " + value);
}

}  // namespace

// ---------------------------------------------------------------- text helpers

std::string trimLeft(const std::string &s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    return s.substr(i);
}

std::string trim(const std::string &s) {
    std::string t = trimLeft(s);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.pop_back();
    return t;
}

bool equalsIgnoreCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string formatNumber(double x) {
    if (x == 0) x = 0.0;  // no "-0" in the file
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

// ---------------------------------------------------------------- handles

ScenarioWriter::ScenarioWriter() : impl_(std::make_unique<Impl>()) {
    impl_->handle = newHandle();
    writers()[impl_->handle] = impl_.get();
}
ScenarioWriter::~ScenarioWriter() { writers().erase(impl_->handle); }
FILEHANDLE ScenarioWriter::handle() { return impl_->handle; }
const std::vector<std::string> &ScenarioWriter::lines() const { return impl_->lines; }

ScenarioReader::ScenarioReader(std::vector<std::string> lines) : impl_(std::make_unique<Impl>()) {
    impl_->handle = newHandle();
    impl_->lines = std::move(lines);
    readers()[impl_->handle] = impl_.get();
}
ScenarioReader::~ScenarioReader() { readers().erase(impl_->handle); }
FILEHANDLE ScenarioReader::handle() { return impl_->handle; }

ScenarioWriter::Impl *findWriter(FILEHANDLE h) {
    auto it = writers().find(h);
    return it != writers().end() ? it->second : nullptr;
}

ScenarioReader::Impl *findReader(FILEHANDLE h) {
    auto it = readers().find(h);
    return it != readers().end() ? it->second : nullptr;
}

void appendLine(ScenarioWriter::Impl *writer, std::string line) { writer->lines.push_back(std::move(line)); }

ScenarioStatusPtr makeScenarioStatus() {
    auto *s = new ScenarioStatus();
    statuses().insert(s);
    return ScenarioStatusPtr(s, [](ScenarioStatus *p) {
        statuses().erase(p);
        delete p;
    });
}

bool isRegisteredStatus(const void *status) { return status != nullptr && statuses().count(status) != 0; }

// ---------------------------------------------------------------- default lines

void writeDefaultState(World &world, Vessel &v, ScenarioWriter::Impl *writer) {
    put(writer, "STATUS", v.landed ? "Landed" : "Orbiting");
    put(writer, "POS", vectorText(v.position));
    put(writer, "VEL", vectorText(v.velocity));
    if (isLevel(v.rotation)) {
        double heading = std::atan2(v.rotation.m13, v.rotation.m33) * kDegPerRad;
        if (heading < 0) heading += 360.0;
        put(writer, "HEADING", formatNumber(heading));
    } else {
        put(writer, "AROT", vectorText(scale(anglesFromRotation(v.rotation), kDegPerRad)));
    }
    if (v.angularVelocity.x != 0 || v.angularVelocity.y != 0 || v.angularVelocity.z != 0)
        put(writer, "VROT", vectorText(scale(hostAngularVelocity(v.angularVelocity), kDegPerRad)));
    if (!v.tanks.empty()) {
        std::string levels;
        for (size_t i = 0; i < v.tanks.size(); ++i) {
            const auto &t = *v.tanks[i];
            double level = t.maxMass > 0 ? t.mass / t.maxMass : 0.0;
            if (!levels.empty()) levels += " ";
            levels += std::to_string(i) + ":" + formatNumber(level);
        }
        put(writer, "PRPLEVEL", levels);
    }
    std::string docks;
    for (size_t i = 0; i < v.docks.size(); ++i) {
        const auto &d = *v.docks[i];
        Vessel *other = world.find(d.docked);
        if (other == nullptr) continue;
        if (!docks.empty()) docks += " ";
        docks += std::to_string(i) + ":" + std::to_string(d.dockedPort) + "," + other->name;
    }
    if (!docks.empty()) put(writer, "DOCKINFO", docks);
}

namespace {

// Where a "p:q," dock entry starts at i (digits, colon, digits, comma), the
// length of "p:q,", else 0.
size_t dockEntryHead(const std::string &s, size_t i) {
    size_t j = i;
    auto digits = [&] {
        const size_t from = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        return j > from;
    };
    if (!digits() || j >= s.size() || s[j++] != ':' || !digits() || j >= s.size() || s[j++] != ',') return 0;
    return j - i;
}

// "DOCKINFO p:q,NAME p:q,NAME ...". A vessel name may hold spaces (block
// names are "Name:Class" lines), so an entry ends only where a space is
// followed by the next "p:q,".
bool dockLinks(const std::string &line, std::vector<ScenarioStatus::DockLink> &links) {
    const std::string t = trim(line);
    size_t at = t.find_first_of(" \t");
    if (at == std::string::npos) return false;
    const std::string rest = trim(t.substr(at));
    size_t start = 0;
    while (start < rest.size()) {
        const size_t head = dockEntryHead(rest, start);
        if (head == 0) return false;
        size_t end = start + head;
        while (end < rest.size() && !(rest[end] == ' ' && dockEntryHead(rest, end + 1) != 0)) ++end;
        const std::string entry = rest.substr(start, end - start);
        const size_t colon = entry.find(':'), comma = entry.find(',');
        int port = 0, otherPort = 0;
        const std::string name = entry.substr(comma + 1);
        if (!toInt(entry.substr(0, colon), port) || !toInt(entry.substr(colon + 1, comma - colon - 1), otherPort) ||
            name.empty())
            return false;
        links.push_back({static_cast<UINT>(port), static_cast<UINT>(otherPort), name});
        start = end + 1;
    }
    return !links.empty();
}

}  // namespace

bool parseDefaultLine(const std::string &line, ScenarioStatus &status, std::string *why) {
    std::vector<std::string> w = words(line);
    if (w.empty()) return false;
    const std::string &key = w[0];
    auto refused = [&](const std::string &reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    // Three numbers, each within limit (in the line's unit).
    auto vectorWithin = [&](double limit, const char *unit, VECTOR3 &v) {
        if (!vector3(w, v)) return refused("expected " + key + " with three finite numbers");
        for (double x : {v.x, v.y, v.z})
            if (std::fabs(x) > limit)
                return refused(key + " " + formatNumber(x) + " is out of range: -" + formatNumber(limit) + " to " +
                               formatNumber(limit) + " " + unit);
        return true;
    };
    VECTOR3 v;
    if (equalsIgnoreCase(key, "STATUS")) {
        if (w.size() < 2 || w.size() > 3) return refused("expected STATUS Landed or STATUS Orbiting");
        if (equalsIgnoreCase(w[1], "Landed")) status.landed = true;
        else if (equalsIgnoreCase(w[1], "Orbiting")) status.landed = false;
        else return refused("expected STATUS Landed or STATUS Orbiting");
        return true;
    }
    if (equalsIgnoreCase(key, "POS")) {
        if (!vectorWithin(kMaxCoordinate, "m", v)) return false;
        status.position = v;
        return true;
    }
    if (equalsIgnoreCase(key, "VEL")) {
        if (!vectorWithin(kMaxSpeed, "m/s", v)) return false;
        status.velocity = v;
        return true;
    }
    if (equalsIgnoreCase(key, "HEADING")) {
        double h;
        if (w.size() != 2 || !toNumber(w[1], h)) return refused("expected HEADING with one finite number of degrees");
        status.rotation = rotationFromAngles(_V(0, h / kDegPerRad, 0));
        return true;
    }
    if (equalsIgnoreCase(key, "AROT")) {
        if (!vector3(w, v)) return refused("expected AROT with three finite numbers of degrees");
        status.rotation = rotationFromAngles(scale(v, 1.0 / kDegPerRad));
        return true;
    }
    if (equalsIgnoreCase(key, "VROT")) {
        if (!vectorWithin(kMaxTurnRate, "deg/s", v)) return false;
        status.angularVelocity = hostAngularVelocity(scale(v, 1.0 / kDegPerRad));
        return true;
    }
    if (equalsIgnoreCase(key, "PRPLEVEL")) {
        if (w.size() < 2) return refused("expected PRPLEVEL TANK:LEVEL ...");
        std::map<int, double> levels;
        for (size_t i = 1; i < w.size(); ++i) {
            size_t colon = w[i].find(':');
            int index;
            double level;
            if (colon == std::string::npos || !toInt(w[i].substr(0, colon), index) ||
                !toNumber(w[i].substr(colon + 1), level) || index < 0 || level < 0 || level > 1)
                return refused("expected PRPLEVEL TANK:LEVEL ..., a tank number and a level from 0 to 1, not " +
                               shownText(w[i]));
            levels[index] = level;
        }
        for (auto &[i, l] : levels) status.propellantLevels[i] = l;
        return true;
    }
    if (equalsIgnoreCase(key, "DOCKINFO")) {
        std::vector<ScenarioStatus::DockLink> links;
        if (!dockLinks(line, links)) return refused("expected DOCKINFO PORT:PORT,NAME ...");
        status.docks.insert(status.docks.end(), links.begin(), links.end());
        return true;
    }
    return false;
}

}  // namespace sim

// ---------------------------------------------------------------- host functions

void oapiWriteScenario_string(FILEHANDLE scn, char *item, char *string) {
    sim::ScenarioWriter::Impl *writer = sim::findWriter(scn);
    if (writer == nullptr) return;
    std::string line = "  ";
    line += item != nullptr ? item : "";
    line += " ";
    line += string != nullptr ? string : "";
    sim::appendLine(writer, std::move(line));
}

bool oapiReadScenario_nextline(FILEHANDLE scn, char *&line) {
    sim::ScenarioReader::Impl *reader = sim::findReader(scn);
    if (reader == nullptr || reader->next >= reader->lines.size()) return false;
    std::string text = sim::trimLeft(reader->lines[reader->next]);
    if (sim::equalsIgnoreCase(sim::trim(text), "END")) return false;  // the block ends here, and stays ended
    ++reader->next;
    reader->buffer.assign(text.begin(), text.end());
    reader->buffer.push_back('\0');
    line = reader->buffer.data();
    return true;
}
