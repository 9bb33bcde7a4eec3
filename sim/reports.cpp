// The closing summary table, the trace and the picture.
#include "reports.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "script.h"

namespace simcli {

namespace {

// Turns the state of a simulated world into text and into the data kept for a picture. Two
// functions stand alone: one prints every vessel found as a table row, the other condenses plug-in
// report lines. The recorder gathers state over a run: each sample extends per-vessel tracks keyed
// by name and, with a trace file set, writes a CSV row. Events that name no present vessel are
// placed from those tracks, so sampling has to come before them. Crew calls keep time spans of who
// was aboard.
constexpr double kPi = 3.14159265358979323846;

double speedOf(const Vessel &v) {
    return std::sqrt(v.velocity.x * v.velocity.x + v.velocity.y * v.velocity.y + v.velocity.z * v.velocity.z);
}

double fuelOf(const Vessel &v) {
    double kg = 0;
    for (const auto &t : v.tanks) kg += t->mass;
    return kg;
}

// Who a vessel holds: a rover's crew (and who is on his way to it by
// transfer), or the member a crew vessel carries.
std::string crewColumn(sim::World &world, Vessel &v) {
    std::string crew;
    for (const CrewMember &m : roster(world, v.handle)) crew += (crew.empty() ? "" : ", ") + m.name;
    // The separators tell the two groups apart: two aboard and one on the way give "Ann, Bob;
    // arriving Cy". With nobody aboard, the first arrival gets no separator.
    for (const CrewMember &m : arriving(world, v.handle)) crew += (crew.empty() ? "" : "; ") + ("arriving " + m.name);
    CrewMember carried;
    // A carried member replaces whatever the roster loops collected, because this assigns instead
    // of appending.
    if (simcli::carried(world, v.handle, carried)) crew = "carries " + carried.withValues();
    else if (v.className.rfind("UMmu", 0) == 0) crew = "carries nobody";
    return crew.empty() ? "-" : crew;
}

}  // namespace

double headingOf(const Vessel &v) {
    // The third matrix column is the vessel's forward axis in the global frame, so its x and z
    // parts give the angle from +z toward +x. With m13 = -1 and m33 = 0, atan2 yields -90, which
    // becomes 270 below.
    double h = std::atan2(v.rotation.m13, v.rotation.m33) * 180.0 / kPi;
    return h < 0 ? h + 360.0 : h;
}

std::string summaryTable(sim::World &world) {
    std::ostringstream out;
    char line[256];
    std::snprintf(line, sizeof line, "%-22s %-10s %10s %10s %10s %8s %-8s %9s  %s\n", "vessel", "class", "x m", "y m",
                  "z m", "speed m/s", "status", "fuel kg", "crew");
    out << line;
    for (OBJHANDLE h : world.vessels()) {
        Vessel *v = world.find(h);
        if (v == nullptr) continue;
        // The column widths repeat those of the header row above; change both together or the
        // table goes out of line.
        std::snprintf(line, sizeof line, "%-22s %-10s %10.2f %10.2f %10.2f %8.2f %-8s %9.1f  ", v->name.c_str(),
                      v->className.c_str(), v->position.x, v->position.y, v->position.z, speedOf(*v),
                      v->landed ? "landed" : "moving", fuelOf(*v));
        // The crew text goes straight to the stream, so its length is not bound by the fixed
        // buffer.
        out << line << crewColumn(world, *v) << "\n";
    }
    return out.str();
}

// Works in two passes: the loop sorts lines into option calls, vessel lines and the rest, which is
// copied through in order; then one line per sound follows. Joining last lets a vessel line come
// after the option calls it belongs to. For example, options 5 and 6 with value 0 and option 3
// with value 2 on id 4 end as "sound id 4: switched off the sound options 5 6 (set to 0); set the
// sound options 3=2".
std::vector<std::string> foldPluginReports(const std::vector<std::string> &lines,
                                           const std::map<const void *, std::string> &vesselNames) {
    std::vector<std::string> out;
    struct Options {
        std::string off, set;  // "5 6 7", "3=2"
    };
    std::map<std::pair<std::string, int>, Options> options;  // (plug-in, id) -> its calls
    std::map<std::pair<std::string, int>, std::string> vessels;  // (plug-in, id) -> vessel name
    std::vector<std::pair<std::string, int>> order;
    for (const std::string &line : lines) {
        size_t at = line.find("SoundOption3(id ");
        int id = 0, option = 0, value = 0;
        // All three numbers must convert; a line that only resembles the call falls through to the
        // tests below.
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "SoundOption3(id %d, option %d, value %d)", &id, &option, &value) == 3) {
            auto key = std::make_pair(line.substr(0, at), id);
            // This test must precede the options[key] access below, which creates the entry;
            // otherwise no key would ever reach order.
            if (!options.count(key)) order.push_back(key);
            // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
            // about a text literal joined to a temporary string.
            std::string &text = value == 0 ? options[key].off : options[key].set;
            if (!text.empty()) text += ' ';
            text += std::to_string(option);
            if (value != 0) {
                text += '=';
                text += std::to_string(value);
            }
            continue;
        }
        void *vessel = nullptr;
        at = line.find("sound id ");
        // The pointer read back from the text serves only as a lookup key and is never
        // dereferenced, so the vessel may already be gone.
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "sound id %d: vessel %p", &id, &vessel) == 2) {
            auto name = vesselNames.find(vessel);
            vessels[{line.substr(0, at), id}] = name != vesselNames.end() ? name->second : "a vessel";
            continue;
        }
        out.push_back(line);
    }
    for (const auto &key : order) {
        const Options &o = options[key];
        auto vessel = vessels.find(key);
        std::string text = key.first + (vessel != vessels.end() ? vessel->second + ", " : std::string()) +
                           "sound id " + std::to_string(key.second) + ":";
        if (!o.off.empty()) text += " switched off the sound options " + o.off + " (set to 0)";
        if (!o.off.empty() && !o.set.empty()) text += ";";
        if (!o.set.empty()) text += " set the sound options " + o.set;
        out.push_back(text);
    }
    return out;
}

// The header is written at once, so set the file before the first sample; null turns the rows off.
void Recorder::setTrace(std::FILE *trace) {
    trace_ = trace;
    if (trace_ != nullptr) std::fprintf(trace_, "%s\n", traceHeader());
}

const char *Recorder::traceHeader() {
    // These 14 names must stay in step with the row format in sample().
    return "time_s,vessel,class,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s,speed_m_s,heading_deg,landed,fuel_kg,empty_mass_kg";
}

void Recorder::sample(sim::World &world) {
    for (OBJHANDLE h : world.vessels()) {
        Vessel *v = world.find(h);
        if (v == nullptr) continue;
        if (trace_ != nullptr)
            std::fprintf(trace_, "%.3f,%s,%s,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.2f,%d,%.3f,%.3f\n", world.simTime(),
                         v->name.c_str(), v->className.c_str(), v->position.x, v->position.y, v->position.z,
                         v->velocity.x, v->velocity.y, v->velocity.z, speedOf(*v), headingOf(*v), v->landed ? 1 : 0,
                         fuelOf(*v), v->emptyMass);
        names_.try_emplace(h, v->name);
        // Keyed by name, not handle: a vessel that reappears under its old name continues its
        // earlier track.
        auto [it, added] = tracks_.try_emplace(v->name);
        Track &t = it->second;
        if (added) {
            order_.push_back(v->name);
            t.className = v->className;
        }
        // Keep a point every 5 cm of travel: enough for the picture.
        Point p{v->position.x, v->position.z};
        // Distance is measured from the last point kept, not the last sample, so slow creeping
        // still adds up to a new point. Height is ignored.
        if (t.points.empty() || std::hypot(p.x - t.points.back().x, p.z - t.points.back().z) > 0.05)
            t.points.push_back(p);
        // A speed sample at every change of 2 cm/s and every thousandth of
        // the run, with the one before a change, so that a step in the speed
        // stays a step.
        const SpeedSample now{world.simTime(), speedOf(*v)};
        // A planned run of 600 s keeps a sample at least every 0.6 s of sampled time; with a span
        // of 0 every sample is kept.
        if (t.speeds.empty() || std::fabs(now.speed - t.speeds.back().speed) > 0.02 ||
            now.time - t.speeds.back().time >= span_ / 1000) {
            // Say 0 m/s was kept at 0 s, skipped at 0.4 s, and 1 m/s arrives at 0.5 s: adding the
            // 0.4 s sample first prevents a false slope from 0 s. The time test avoids storing a
            // sample twice.
            if (!t.speeds.empty() && t.lastSpeed.time > t.speeds.back().time) t.speeds.push_back(t.lastSpeed);
            t.speeds.push_back(now);
        }
        t.lastSpeed = now;
        for (const auto &a : v->childPoints) {
            if (a->id != "UMmu") continue;
            // The box: pos = (xmin, xmax, ymin), dir = (ymax, zmin, zmax), vessel frame.
            const double xs[2] = {a->pos.x, a->pos.y}, zs[2] = {a->dir.y, a->dir.z};
            // The corners run around the rectangle, so joining them in order draws its outline
            // without crossing.
            const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                const double lx = xs[corner[k][0]], lz = zs[corner[k][1]];
                const MATRIX3 &r = v->rotation;
                t.box[k] = {v->position.x + r.m11 * lx + r.m13 * lz, v->position.z + r.m31 * lx + r.m33 * lz};
            }
            t.hasBox = true;
        }
    }
}

void Recorder::event(sim::World &world, const sim::LogEntry &entry) {
    // Place the event at the vessel it names (the longest name that fits).
    const Vessel *at = nullptr;
    // Taking the longest match keeps an event about "Rover 2" from landing on "Rover".
    for (OBJHANDLE h : world.vessels()) {
        const Vessel *v = world.find(h);
        if (v != nullptr && entry.text.find(v->name) != std::string::npos && (at == nullptr || v->name.size() > at->name.size()))
            at = v;
    }
    // No present vessel is named, so fall back to the last kept point of a recorded track, as for
    // a vessel since removed. Without a match there either, the event is dropped.
    if (at == nullptr) {
        for (const auto &[name, track] : tracks_)
            if (!track.points.empty() && entry.text.find(name) != std::string::npos)
                events_.push_back({entry.simt, track.points.back().x, track.points.back().z, entry.text});
        return;
    }
    events_.push_back({entry.simt, at->position.x, at->position.z, entry.text});
}

// Each call passes the complete state, not a change: a vessel or member absent from the map counts
// as having left. Someone aboard at 10 s, gone at 40 s and back at 60 s gets two spans, 10 to 40
// and 60 to open.
void Recorder::crew(double simt, const std::map<std::string, std::set<std::string>> &aboard) {
    for (CrewSpan &span : crew_) {
        // Zero counts as closed too, since a span can end at time 0; only negative means open.
        if (span.to >= 0) continue;
        auto names = aboard.find(span.vessel);
        if (names == aboard.end() || !names->second.count(span.member)) span.to = simt;
    }
    for (const auto &entry : aboard) {
        const std::string &vessel = entry.first;
        for (const std::string &member : entry.second) {
            // An open span for the same vessel and member means nothing changed, so repeated calls
            // add no duplicates.
            const bool open = std::any_of(crew_.begin(), crew_.end(), [&](const CrewSpan &span) {
                return span.to < 0 && span.vessel == vessel && span.member == member;
            });
            if (!open) crew_.push_back({vessel, member, simt, -1});
        }
    }
}

}  // namespace simcli
